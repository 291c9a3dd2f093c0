// The image-file band rasteriser: one 600-line band of a 16-inch page (9600
// pixels) drawn from large RGBA sources, in output pixels per second. Beside
// it: `vips resize` at the same scale (bench/band_raster_vips.sh).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/band_raster.h"

namespace {

std::vector<uint8_t> source(uint32_t side) {
  std::vector<uint8_t> px(std::size_t{side} * side * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    const std::size_t p = i / 4;
    px[i] = static_cast<uint8_t>(p * 7);
    px[i + 1] = static_cast<uint8_t>(p / side);
    px[i + 2] = static_cast<uint8_t>(p % side);
    px[i + 3] = (p % 97) == 0 ? 128 : 255;
  }
  return px;
}

void BM_Band(benchmark::State& state) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  const std::vector<uint8_t> image = source(side);
  constexpr uint32_t kWidth = 9600;
  constexpr int kLines = 600;
  // The image fills the page width of a 16 x 18 page (10800 lines).
  qvr::platform::BandRasteriser raster(image.data(), side, side, 0, 0, kWidth, 10800, kWidth);
  std::vector<uint8_t> band(std::size_t{kWidth} * kLines * 4);
  int64_t y = 0;
  for (auto _ : state) {
    raster.drawBand(y, kLines, band.data());
    benchmark::DoNotOptimize(band.data());
    y = (y + kLines) % 10800;
  }
  state.counters["Mpx/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kLines / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Band)->Arg(3000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
