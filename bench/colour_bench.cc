// Colour conversion of a band: 600 rows of 9600 RGB pixels to calibrated
// 16-bit ink planes with white (lookup table, calibration, white amount and
// limits, ink limit), on one thread and on the band stage's four, on a
// photo-like and on a flat band. Rates count pixels per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pipeline/base/layer_plan.h"
#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour/colour_match.h"
#include "qvr7m_lines.h"
#include "qvr7m_option.h"

namespace {

constexpr int kWidth = 9600;
constexpr int kRows = 600;
constexpr int kInks = 5;
constexpr int kColours = 4;

std::string driverFolder() {
  return std::string(QVR7M_BINARY_DIR) + "/driver/";
}

template <std::size_t N>
void setPath(char (&field)[N], const std::string& name) {
  const std::string path = driverFolder() + name;
  std::memset(field, 0, N);
  std::memcpy(field, path.data(), path.size() < N ? path.size() : N - 1);
}

// A garment white-and-colour job at 1200 dpi with the files the resource
// selection picks for it, and the white limits of its layer plan.
struct Job {
  OUTPUT_INFO output{};
  PRINT_INFO print{};
};

Job whiteColourJob() {
  _QVR7M_OPTION o{};
  o.copies = 1;
  o.pageSize = 1;
  o.inkMode = 2;
  o.resolution = 1;
  o.inkVolume = 10;
  o.highlight = 5;
  o.mask = 3;
  o.minWhite = 1;
  Job job;
  job.print = QVR7m_OptionToPrintInfo(o);
  job.output = QVR7m_OptionToOutputInfo(1, o);
  qvr::LayerPlan plan;
  qvr::selectLayerPlan(job.print, job.output, plan);
  job.output.inkLimit = 180;
  job.output.blackFactor = 1.0f;
  setPath(job.output.lutPath, "QVR7mN_HR_WCMYK.zel");
  setPath(job.output.calibrationPath, "QVR7mN_HR_WCMYK.zec");
  setPath(job.output.contrastPath, "QVR7mN.zeia");
  return job;
}

// Smooth gradients over the band with a fine texture and pixel noise, so
// that neighbouring pixels differ as in a scanned photo.
std::vector<uint8_t> photoBand() {
  std::vector<uint8_t> band(3 * static_cast<size_t>(kWidth) * kRows);
  uint32_t seed = 12345;
  auto noise = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> 30) - 2;  // -2 .. 1, a clean photo's grain
  };
  auto clamp = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  for (int y = 0; y < kRows; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &band[3 * (static_cast<size_t>(y) * kWidth + x)];
      const double u = x / 9600.0, v = y / 600.0;
      const double texture = 18 * std::sin(x * 0.05) * std::cos(y * 0.07);
      p[0] = clamp(128 + 110 * std::sin(6.3 * u + 1.3 * v) + texture + noise());
      p[1] = clamp(120 + 100 * std::sin(4.1 * u - 2.2 * v + 1.0) + texture + noise());
      p[2] = clamp(110 + 105 * std::cos(5.3 * u + 3.1 * v) - texture + noise());
    }
  }
  return band;
}

std::vector<uint8_t> flatBand() {
  std::vector<uint8_t> band(3 * static_cast<size_t>(kWidth) * kRows);
  for (size_t i = 0; i < band.size(); i += 3) {
    band[i] = 200;
    band[i + 1] = 120;
    band[i + 2] = 60;
  }
  return band;
}

size_t distinctColours(const std::vector<uint8_t>& band) {
  std::vector<bool> seen(1u << 24);
  size_t count = 0;
  for (size_t i = 0; i < band.size(); i += 3) {
    const uint32_t c = band[i] << 16 | band[i + 1] << 8 | band[i + 2];
    if (!seen[c]) {
      seen[c] = true;
      ++count;
    }
  }
  return count;
}

// Converts rows [first, last) of the band with the given thread slot.
void convertRows(ZE_RGB8TOCMYK16_PARAM* toInk, ZE_COLORMATCH_PARAM* match, std::vector<uint8_t>& band,
                 _LINE_ORDERING_DATA* lines, int first, int last, int slot) {
  for (int y = first; y < last; ++y) {
    uint8_t* row = &band[3 * static_cast<size_t>(y) * kWidth];
    ZESetRGBData_ForTransColor(match, row, slot);
    ZE_RGB8toCMYK16(toInk, row, nullptr, nullptr, kWidth, lines + y, 0, y, 0, match, slot);
  }
}

// One band per iteration; threads = 1 is the single-thread figure, 4 the
// band stage's split into row quarters.
void convertBand(benchmark::State& state, std::vector<uint8_t> band, int threads) {
  setenv("QVR7M_DRIVER_DIR", driverFolder().c_str(), 1);
  // QVR7M_BENCH_COLOUR=steps runs the colour match step by step instead of in
  // one pass, scalar the lookup and the colour match on the portable kernels,
  // for side-by-side figures.
  const std::string variant = std::getenv("QVR7M_BENCH_COLOUR") ? std::getenv("QVR7M_BENCH_COLOUR") : "";
  qvr::useOneColourPass(variant != "steps");
  qvr::useLutKernel(variant == "scalar" ? qvr::LutKernel::Scalar : qvr::LutKernel::Auto);
  qvr::useColourKernel(variant == "scalar" ? qvr::ColourKernel::Scalar : qvr::ColourKernel::Auto);
  const Job job = whiteColourJob();
  int32_t err = 0;
  ZE_COLORMATCH_PARAM* match = OpenZEColorMatchParam(job.output, kColours, kWidth, 0, &err, 0);
  ZE_RGB8TOCMYK16_PARAM* toInk = OpenZE_RGB8toCMYK16Param(job.output, job.print, kInks, &err);
  _LINE_ORDERING_DATA* lines = ZEAlloc_N_LineOrderingData(kRows, kWidth, kInks, kColours, 1);
  if (!qvr::liveHandle(match) || !qvr::liveHandle(toInk) || lines == nullptr) {
    state.SkipWithError("cannot open the colour stages on the generated driver folder");
    return;
  }
  state.counters["colours"] = static_cast<double>(distinctColours(band));
  // The first band of a job also touches fresh pages; it is timed on its own,
  // the loop times later bands.
  const auto start = std::chrono::steady_clock::now();
  convertRows(toInk, match, band, lines, 0, kRows, 0);
  state.counters["first band ms"] =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  for (auto _ : state) {
    if (threads == 1) {
      convertRows(toInk, match, band, lines, 0, kRows, 0);
    } else {
      const int q1 = kRows / 4, h2 = kRows / 2, q3 = 3 * kRows / 4;
      std::thread w1(convertRows, toInk, match, std::ref(band), lines, q3, kRows, 3);
      std::thread w2(convertRows, toInk, match, std::ref(band), lines, h2, q3, 2);
      std::thread w3(convertRows, toInk, match, std::ref(band), lines, q1, h2, 1);
      convertRows(toInk, match, band, lines, 0, q1, 0);
      w3.join();
      w2.join();
      w1.join();
    }
    benchmark::DoNotOptimize(lines[kRows - 1].data16[kInks - 1][kWidth - 1]);
    benchmark::ClobberMemory();
  }
  const double pixels = static_cast<double>(kWidth) * kRows;
  state.counters["Mpx/s"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  ZEFree_N_LineOrderingData(lines, kRows);
  CloseZE_RGB8toCMYK16Param(toInk);
  CloseZEColorMatchParam(match);
}

void BM_ColourBandPhoto(benchmark::State& state) {
  convertBand(state, photoBand(), static_cast<int>(state.range(0)));
}
void BM_ColourBandFlat(benchmark::State& state) {
  convertBand(state, flatBand(), static_cast<int>(state.range(0)));
}

// Single-thread rates are per CPU second (the machine may be shared); the
// four-thread rates per wall-clock second.
BENCHMARK(BM_ColourBandPhoto)->ArgName("threads")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourBandFlat)->ArgName("threads")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourBandPhoto)->ArgName("threads")->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColourBandFlat)->ArgName("threads")->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
