// One 600-row band through the exported band function, at the widths of the
// 16-inch and the 24-inch platen: colour conversion, choke, halftoning and
// line sending of a white-and-colour job at 1212.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/synthetic_page.h"
#include "qvr7m_image_process.h"

namespace {

void bandBenchmark(benchmark::State& state) {
  qvr::bench::useGeneratedDriverFolder();
  const int width = static_cast<int>(state.range(0));
  const int antiBlur = static_cast<int>(state.range(1));
  const int rows = 600;
  // 16x18 for 9600 px, 24x24 for 14400 px.
  _QVR7M_OPTION o = qvr::bench::benchOptions(width > 9600 ? 5 : 1, antiBlur);
  if (QVR7m_CheckOption(1, o) != 0) {
    state.SkipWithError("options rejected");
    return;
  }
  QVR7m_ModifyOption(&o);
  uint64_t bytes = 0;
  int32_t err = 0;
  _IMG_PROCESS_PARAM* h = OpenZEImgProcessParam(width, QVR7m_OptionToPrintInfo(o), QVR7m_OptionToOutputInfo(0, o),
                                                &bytes, qvr::bench::countingSink, &err);
  if (err != 0) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<uint8_t> rgb;
  qvr::bench::photoRows(width, 10800, 1200, rows, rgb);
  const uint32_t header[4] = {0, static_cast<uint32_t>(width), static_cast<uint32_t>(rows), 0};
  // A first band outside the timing: buffer allocation and thread start.
  uint32_t line = 0;
  if (ZEImgProcess(h, rgb.data(), header, line, 0, 0) != 0) state.SkipWithError("band failed");
  line += rows;
  for (auto _ : state) {
    if (ZEImgProcess(h, rgb.data(), header, line, 0, 0) != 0) state.SkipWithError("band failed");
    line += rows;
  }
  CloseZEImgProcessParam(h);
  // Output dot positions per CPU-second of all threads: 1200 x 1200 per
  // square inch of the 600-dpi input.
  state.counters["positions/s"] = benchmark::Counter(4.0 * width * rows, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(bandBenchmark)
    ->ArgNames({"width", "antiblur"})
    ->Args({9600, 0})
    ->Args({14400, 0})
    ->Args({9600, 3})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

}  // namespace
