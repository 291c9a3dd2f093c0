// Error-diffusion kernels on one 28800-dot line: the two-neighbour families
// (variable and equal weights) and the halftone-file methods (two and four
// levels). Counters report dot decisions per second over every plane done.
// QVR7M_BENCH_KERNEL=avx2 or scalar runs the two-neighbour families on the
// AVX2 or the portable kernel instead of the default (planes in pairs on the
// portable one, whole rows on the AVX2 one), for side-by-side figures from
// one build.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "pipeline/halftone/error_diffusion_equal.h"
#include "pipeline/halftone/error_diffusion_variable.h"
#include "pipeline/halftone/halftone_file_diffusion.h"

namespace {

constexpr int kDots = 28800;

const bool kKernelPicked = [] {
  const char* kernel = std::getenv("QVR7M_BENCH_KERNEL");
  if (kernel && std::string_view(kernel) == "avx2" && !qvr::useErrdiffKernel(qvr::ErrdiffKernel::Avx2)) {
    std::fprintf(stderr, "no AVX2 kernel on this processor\n");
  }
  if (kernel && std::string_view(kernel) == "scalar") qvr::useErrdiffKernel(qvr::ErrdiffKernel::Scalar);
  return true;
}();

// A line of planes with a smooth ramp and some noise, as photos give.
struct Line {
  Line(int planes, int pixels) : in(planes, std::vector<uint16_t>(pixels)), out(planes, std::vector<uint8_t>(pixels)) {
    std::mt19937 rng(1);
    for (int p = 0; p < planes; ++p) {
      for (int x = 0; x < pixels; ++x) {
        const int ramp = static_cast<int>((static_cast<int64_t>(x) * 65280) / pixels);
        const int v = ramp + static_cast<int>(rng() % 4096) - 2048;
        in[p][x] = static_cast<uint16_t>(v < 0 ? 0 : v > 65280 ? 65280 : v);
      }
      inPtr.push_back(in[p].data());
      outPtr.push_back(out[p].data());
    }
  }
  std::vector<std::vector<uint16_t>> in;
  std::vector<std::vector<uint8_t>> out;
  std::vector<uint16_t*> inPtr;
  std::vector<uint8_t*> outPtr;
};

// Args: planes in the range (1 or 2), double/hi-res (0 or 1).
template <bool Variable>
void TwoNeighbour(benchmark::State& state) {
  const int planes = static_cast<int>(state.range(0));
  const bool dbl = state.range(1) != 0;
  const int pixels = dbl ? kDots / 2 : kDots;
  void* h =
      Variable ? OpenErrdiff_Variable(pixels, dbl, 5, 0, nullptr) : OpenErrdiff_Halden(pixels, dbl, 5, 0, nullptr);
  Line line(5, pixels);
  for (auto _ : state) {
    if (Variable) {
      WriteErrdiff_From2_Variable_InFF00(h, line.inPtr.data(), line.outPtr.data(), pixels, kDots / 8, 0, planes - 1);
    } else {
      WriteErrdiff_From2_Halden_InFF00(h, line.inPtr.data(), line.outPtr.data(), pixels, kDots / 8, 0, planes - 1);
    }
    benchmark::DoNotOptimize(line.out[0].data());
  }
  state.counters["dots/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kDots * planes, benchmark::Counter::kIsRate);
  Variable ? CloseErrdiff_Variable(h) : CloseErrdiff_Halden(h);
}

// Args: planes in the range (1 or 2), hi-res (0 or 1).
template <bool FourLevel>
void HalftoneFile(benchmark::State& state) {
  const int planes = static_cast<int>(state.range(0));
  const bool hiRes = state.range(1) != 0;
  const int pixels = hiRes ? kDots / 2 : kDots;
  setenv("QVR7M_DRIVER_DIR", QVR7M_BINARY_DIR "/driver/", 1);
  void* h = FourLevel ? OpenErrdiff_BH13v4(0, nullptr, {3, 0}, hiRes, 1, pixels, 4)
                      : OpenErrdiff_BH13v2(0, nullptr, {3, 0}, hiRes, 1, pixels, 4);
  if (!h) {
    state.SkipWithError("halftoner did not open (driver folder?)");
    return;
  }
  Line line(5, pixels);
  for (auto _ : state) {
    if (FourLevel) {
      WriteErrdiff_From_BH13v4_InFF00(h, line.inPtr.data(), line.outPtr.data(), pixels, 0, 0, planes - 1);
    } else {
      WriteErrdiff_From_BH13v2_InFF00(h, line.inPtr.data(), line.outPtr.data(), pixels, 0, 0, planes - 1);
    }
    benchmark::DoNotOptimize(line.out[0].data());
  }
  state.counters["dots/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kDots * planes, benchmark::Counter::kIsRate);
  CloseErrdiff_BH13v4(h);
}

// A white-and-colour row on one core: the five planes of a 28800-dot line in
// the halftone stage's ranges (K-Y, C-M, white), by dispatcher type. The
// counter sums the dots of all five planes.
void WhiteAndColourRow(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  setenv("QVR7M_DRIVER_DIR", QVR7M_BINARY_DIR "/driver/", 1);
  void* h = nullptr;
  switch (type) {
    case 1:
      h = OpenErrdiff_Halden(kDots, 0, 5, 0, nullptr);
      break;
    case 2:
      h = OpenErrdiff_BH13v2(0, nullptr, {3, 0}, 0, 1, kDots, 4);
      break;
    case 3:
    case 5:
      h = OpenErrdiff_BH13v4(0, nullptr, {3, 0}, 0, 1, kDots, 4);
      break;
    default:
      h = OpenErrdiff_Variable(kDots, 0, 5, 0, nullptr);
      break;
  }
  if (!h) {
    state.SkipWithError("halftoner did not open (driver folder?)");
    return;
  }
  auto* write = type == 1   ? WriteErrdiff_From2_Halden_InFF00
                : type == 2 ? WriteErrdiff_From_BH13v2_InFF00
                : type == 3 ? WriteErrdiff_From_BH13v4_InFF00
                : type == 5 ? WriteErrdiff_From_BH13v4v2_InFF00
                            : WriteErrdiff_From2_Variable_InFF00;
  Line line(5, kDots);
  for (auto _ : state) {
    for (auto [first, last] : {std::pair{0, 1}, std::pair{2, 3}, std::pair{4, 4}}) {
      write(h, line.inPtr.data(), line.outPtr.data(), kDots, kDots / 4, first, last);
    }
    benchmark::DoNotOptimize(line.out[0].data());
  }
  state.counters["dots/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kDots * 5, benchmark::Counter::kIsRate);
  if (type == 1) {
    CloseErrdiff_Halden(h);
  } else if (type == 2) {
    CloseErrdiff_BH13v2(h);
  } else if (type == 3 || type == 5) {
    CloseErrdiff_BH13v4(h);
  } else {
    CloseErrdiff_Variable(h);
  }
}

// The same row as the halftone stage's band path hands it over: each range's
// offsets drawn first, then all five planes of a band's lines in one call
// (whole-row kernel calls on the AVX2 kernel, the ranges in pairs on the
// portable one). Args: type (1 or 6), lines per band, double (0 or 1: two
// dots per pixel, as the filter's 1212-dpi pages take). The counter sums the
// dots of all five planes of every line.
void WhiteAndColourRowJoined(benchmark::State& state) {
  const bool equal = state.range(0) == 1;
  const int count = static_cast<int>(state.range(1));
  const bool dbl = state.range(2) != 0;
  const int pixels = dbl ? kDots / 2 : kDots;
  auto* h = qvr::openErrdiff(pixels, dbl, 5);
  const auto weights = equal ? qvr::ErrdiffWeights::Equal : qvr::ErrdiffWeights::Variable;
  Line line(5, pixels);
  const std::vector<qvr::HalftoneLine> rows(count, {line.inPtr.data(), line.outPtr.data(), pixels, kDots / 8});
  const std::pair<int, int> ranges[] = {{0, 1}, {2, 3}, {4, 4}};
  std::vector<uint16_t> offsets[3];
  qvr::ErrdiffRangeLines joined[3];
  for (int g = 0; g < 3; ++g) {
    offsets[g].resize(static_cast<size_t>(count) * (ranges[g].second - ranges[g].first + 1));
    joined[g] = {ranges[g].first, ranges[g].second, offsets[g].data()};
  }
  for (auto _ : state) {
    for (int g = 0; g < 3; ++g) qvr::errdiffStartLines(h, ranges[g].first, ranges[g].second, count, offsets[g].data());
    qvr::errdiffRowLines(weights, h, joined, 3, rows.data(), count);
    benchmark::DoNotOptimize(line.out[0].data());
  }
  state.counters["dots/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kDots * 5 * count, benchmark::Counter::kIsRate);
  qvr::closeErrdiff(h);
}

void Shapes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"planes", "double"})->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1});
}

BENCHMARK(TwoNeighbour<true>)->Name("Variable")->Apply(Shapes);
BENCHMARK(TwoNeighbour<false>)->Name("Equal")->Apply(Shapes);
BENCHMARK(HalftoneFile<false>)->Name("BH13v2")->Apply(Shapes);
BENCHMARK(HalftoneFile<true>)->Name("BH13v4")->Apply(Shapes);
BENCHMARK(WhiteAndColourRow)->ArgName("type")->Arg(1)->Arg(2)->Arg(3)->Arg(5)->Arg(6);
BENCHMARK(WhiteAndColourRowJoined)->ArgNames({"type", "lines", "double"})->ArgsProduct({{1, 6}, {1, 8}, {0, 1}});

}  // namespace
