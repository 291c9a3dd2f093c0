// The white choke on a page line of 28800 dots: a white field with colour
// islands, holes without white and speckle, fed and cut in bands of 600 lines
// as the band stages do. Dots are pixels of the white plane.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "pipeline/white_choke.h"

namespace {

constexpr int kWidth = 28800;
constexpr int kPatternRows = 512;  // the page repeats every so many rows
constexpr int kBandRows = 600;
constexpr int kInks = 5;  // K, Y, C, M, white

// The pattern page, built once: 16-bit lines and a clean copy of their white
// planes (the choke writes into the lines it cuts).
struct Pattern {
  _LINE_ORDERING_DATA* lines = nullptr;
  std::vector<uint16_t> cleanWhite;

  Pattern() {
    lines = ZEAlloc_N_LineOrderingData(kPatternRows, kWidth, kInks, kInks - 1, 1);
    std::vector<uint8_t> kind(static_cast<size_t>(kPatternRows) * kWidth, 1);  // 0 none, 1 white, 2 colour
    std::mt19937 rng(2024);
    const auto paint = [&](int shapes, int minR, int maxR, uint8_t k) {
      std::uniform_int_distribution<int> cx(0, kWidth - 1), cy(0, kPatternRows - 1), rad(minR, maxR);
      for (int s = 0; s < shapes; ++s) {
        const int x0 = cx(rng), y0 = cy(rng), rx = rad(rng), ry = std::min(rad(rng), kPatternRows / 2 - 1);
        for (int dy = -ry; dy <= ry; ++dy) {
          for (int dx = -rx; dx <= rx; ++dx) {
            const int x = x0 + dx;
            if (x < 0 || x >= kWidth) continue;
            if (s % 3 != 0 &&
                static_cast<double>(dx) * dx / (double(rx) * rx) + double(dy) * dy / (double(ry) * ry) > 1)
              continue;  // two in three shapes are ellipses, the rest rectangles
            kind[static_cast<size_t>((y0 + dy + kPatternRows) % kPatternRows) * kWidth + x] = k;
          }
        }
      }
    };
    paint(60, 20, 250, 2);  // colour islands
    paint(25, 5, 60, 0);    // holes without white (transparent colour)
    std::bernoulli_distribution colourSpeck(0.003), holeSpeck(0.001);
    for (auto& k : kind) {
      if (colourSpeck(rng)) k = 2;
      if (holeSpeck(rng)) k = 0;
    }
    cleanWhite.resize(static_cast<size_t>(kPatternRows) * kWidth);
    for (int r = 0; r < kPatternRows; ++r) {
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t k = kind[static_cast<size_t>(r) * kWidth + x];
        for (int p = 0; p < kInks; ++p) lines[r].data16[p][x] = 0;
        if (k == 0) continue;
        lines[r].data16[kInks - 1][x] = 40000;
        if (k == 2) lines[r].data16[x % 4][x] = static_cast<uint16_t>(1000 + r);
      }
      std::memcpy(&cleanWhite[static_cast<size_t>(r) * kWidth], lines[r].data16[kInks - 1], kWidth * 2);
    }
  }
  ~Pattern() { ZEFree_N_LineOrderingData(lines, kPatternRows); }
  void restoreWhite(int r) {
    std::memcpy(lines[r].data16[kInks - 1], &cleanWhite[static_cast<size_t>(r) * kWidth], kWidth * 2);
  }
};

Pattern& pattern() {
  static Pattern p;
  return p;
}

WHITEDATA_TYPE whiteBlock(uint32_t choke, bool antiBlur) {
  WHITEDATA_TYPE w{};
  w.whiteUsed = 1;
  w.chokeX = w.chokeY = choke;
  w.antiBlur = antiBlur ? 1 : 0;
  w.antiBlurX = w.antiBlurY = antiBlur ? 100 : 0;
  w.secondWhiteness = 30000;
  w.whiteCorrection = 1;
  return w;
}

// Args: choke, anti-blur (0/1). Each iteration is one band of 600 lines; the
// filter's window runs on across bands like a page.
void BM_WhiteChoke(benchmark::State& state) {
  Pattern& page = pattern();
  const auto choke = static_cast<uint32_t>(state.range(0));
  const bool antiBlur = state.range(1) != 0;
  std::unique_ptr<CutWhite> filter(CutWhite::Create(whiteBlock(choke, antiBlur), kWidth));
  const int my = static_cast<int>(std::max(choke, antiBlur ? 100u : 0u));
  long long fed = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBandRows; ++i, ++fed) {
      filter->AddLine(&page.lines[fed % kPatternRows]);
      if (fed >= my) {
        const int r = static_cast<int>((fed - my) % kPatternRows);
        filter->Cut(&page.lines[r]);
        page.restoreWhite(r);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kBandRows * static_cast<int64_t>(kWidth));
  state.counters["dots/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBandRows * kWidth, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WhiteChoke)
    ->ArgNames({"choke", "antiblur"})
    ->Args({4, 0})
    ->Args({14, 0})
    ->Args({0, 1})
    ->Args({4, 1})
    ->Args({14, 1})
    ->Unit(benchmark::kMillisecond);

// What the loop above spends outside the filter: restoring the white plane.
void BM_WhiteChokeRestoreOnly(benchmark::State& state) {
  Pattern& page = pattern();
  long long fed = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBandRows; ++i, ++fed) page.restoreWhite(static_cast<int>(fed % kPatternRows));
    benchmark::ClobberMemory();
  }
  state.counters["dots/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBandRows * kWidth, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WhiteChokeRestoreOnly)->Unit(benchmark::kMillisecond);

}  // namespace
