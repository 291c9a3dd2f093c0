// The viewer's picture stages: each preview-colour member over a slab of a
// 16 x 21 platen's picture (4800 pixels a row), and the bitmap conversion
// beside Qt's mirrored().rgbSwapped() on a whole 4800 x 3150 picture.
// Throughput is in pixels per second (items).
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstdint>
#include <vector>

#include "viewer/viewer_colours.h"
#include "viewer/zep_string.h"

namespace {

constexpr int kWidth = 4800;
constexpr int kHeight = 3150;
constexpr int kSlabRows = 150;  // a slab of rows, as one render worker takes them

// Pseudo-random planes from a fixed seed, so every run and every member sees the same input:
// colour holds bytesPerPixel bytes per pixel, white one byte per pixel, all values from 0 to 64.
struct Slab {
  explicit Slab(int bytesPerPixel)
      : colour(std::size_t{kWidth} * kSlabRows * bytesPerPixel), white(kWidth * kSlabRows) {
    uint32_t s = 7;
    for (auto& c : colour) {
      s = s * 1664525u + 1013904223u;
      c = static_cast<uint8_t>((s >> 24) % 65);
    }
    for (auto& w : white) {
      s = s * 1664525u + 1013904223u;
      w = static_cast<uint8_t>((s >> 24) % 65);
    }
  }
  std::vector<uint8_t> colour;
  std::vector<uint8_t> white;
};

template <MatColorFunc Member>
void BM_Member(benchmark::State& state) {
  const int bytesPerPixel = static_cast<int>(state.range(0));
  // The second argument decides whether the white plane or a null pointer is passed; the output is
  // 3 bytes a pixel in every case.
  const bool withWhite = state.range(1) != 0;
  const Slab slab(bytesPerPixel);
  std::vector<uint8_t> out(std::size_t{kWidth} * kSlabRows * 3);
  const int count = kWidth * kSlabRows;
  for (auto _ : state) {
    Member(out.data(), slab.colour.data(), bytesPerPixel, 3, withWhite ? slab.white.data() : nullptr, count, 0,
           0x00336699);
    benchmark::DoNotOptimize(out.data());
  }
  // Items are pixels: each iteration converts 4800 x 150 = 720000 of them.
  state.SetItemsProcessed(state.iterations() * count);
}

// Each member runs three ways: 4 and 8 bytes per pixel with the white plane, and 4 without it.
#define QVR_MEMBER_BENCH(member) BENCHMARK(BM_Member<member>)->Args({4, 1})->Args({8, 1})->Args({4, 0})
QVR_MEMBER_BENCH(MatViewerColor_AdvancedCM);
QVR_MEMBER_BENCH(MatViewerColor_AdvancedCM_WCMY);
QVR_MEMBER_BENCH(MatViewerColor_AdvancedCM_NoBKS);
QVR_MEMBER_BENCH(MatViewerColor_AdvancedCM_HR);
QVR_MEMBER_BENCH(MatViewerColor_AdvancedCM_WCMY_HR);
QVR_MEMBER_BENCH(MatViewerColor_WCMY_HR);

std::vector<uint8_t> bottomUpPicture() {
  std::vector<uint8_t> p(std::size_t{kWidth} * kHeight * 3);
  // A fixed byte pattern over 4800 x 3150 x 3 = 45360000 bytes, the same for both conversions.
  for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 31 + (i >> 11));
  return p;
}

void BM_ConvertBitmap(benchmark::State& state) {
  // The picture is not refilled between iterations, so whatever convertBitmap writes into it is
  // the next iteration's input.
  std::vector<uint8_t> picture = bottomUpPicture();
  for (auto _ : state) {
    qvr::viewer::convertBitmap(picture.data(), kWidth, kHeight);
    benchmark::DoNotOptimize(picture.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_ConvertBitmap)->Unit(benchmark::kMillisecond);

void BM_QtMirroredRgbSwapped(benchmark::State& state) {
  std::vector<uint8_t> picture = bottomUpPicture();
  // The QImage wraps the vector's bytes without copying them, so picture must outlive it;
  // mirrored() then makes a new image on every iteration.
  const QImage image(picture.data(), kWidth, kHeight, kWidth * 3, QImage::Format_RGB888);
  for (auto _ : state) {
    QImage converted = image.mirrored().rgbSwapped();
    benchmark::DoNotOptimize(converted.constBits());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_QtMirroredRgbSwapped)->Unit(benchmark::kMillisecond);

}  // namespace
