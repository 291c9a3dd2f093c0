// The page benchmark: a synthetic photo-like page through the exported
// functions (open, bands, page end, close), reporting output dot positions
// per CPU-second, wall time and peak memory.
// QVR7M_BENCH_KERNEL=avx2 or scalar picks the error-diffusion kernels;
// QVR7M_BENCH_HALFTONE=N halftones by dispatcher type N instead of the one
// the resources choose (2, 3 and 5 are the halftone-file diffusions).
//
//   page_throughput [pageSize=1] [bandRows=600] [antiBlur=0] [rows=page height]
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "bench/synthetic_page.h"
#include "pipeline/error_diffusion_variable.h"
#include "pipeline/resource_selection.h"
#include "qvr7m_image_process.h"

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

long peakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  // QVR7M_BENCH_KERNEL=avx2 halftones on the AVX2 kernels instead of the
  // default ones, for side-by-side figures from one build.
  if (const char* kernel = std::getenv("QVR7M_BENCH_KERNEL")) {
    const bool avx2 = std::string_view(kernel) == "avx2";
    if (!qvr::useErrdiffKernel(avx2 ? qvr::ErrdiffKernel::Avx2 : qvr::ErrdiffKernel::Scalar)) {
      std::fprintf(stderr, "no AVX2 kernel on this processor\n");
      return 1;
    }
  }
  const int pageSize = argc > 1 ? std::atoi(argv[1]) : 1;
  const int bandRows = argc > 2 ? std::atoi(argv[2]) : 600;
  const int antiBlur = argc > 3 ? std::atoi(argv[3]) : 0;
  qvr::bench::useGeneratedDriverFolder();
  _QVR7M_OPTION o = qvr::bench::benchOptions(pageSize, antiBlur);
  const int check = QVR7m_CheckOption(1, o);
  if (check != 0) {
    std::fprintf(stderr, "options rejected: %d\n", check);
    return 1;
  }
  QVR7m_ModifyOption(&o);
  const PRINT_INFO print = QVR7m_OptionToPrintInfo(o);
  OUTPUT_INFO output = QVR7m_OptionToOutputInfo(0, o);
  if (const char* halftone = std::getenv("QVR7M_BENCH_HALFTONE")) {
    // The resources first, as the open would pick them, then the type.
    PRINT_INFO picked = print;
    if (ZEAutoSetting(&output, &picked) < 0) {
      std::fprintf(stderr, "no resources for the page\n");
      return 1;
    }
    output.autoSetting = 0;
    output.binarization = static_cast<BINARIZATION_TYPE>(std::atoi(halftone));
  }
  const int width = print.platenWidth;
  const int height = argc > 4 ? std::atoi(argv[4]) : print.platenHeight;
  if (bandRows < 1 || height < 1) return 1;

  std::vector<uint8_t> rgb;
  uint64_t bytes = 0;
  const double cpu0 = cpuSeconds();
  const auto wall0 = std::chrono::steady_clock::now();
  int32_t err = 0;
  _IMG_PROCESS_PARAM* h = OpenZEImgProcessParam(width, print, output, &bytes, qvr::bench::countingSink, &err);
  if (err != 0) {
    std::fprintf(stderr, "open failed: %d\n", err);
    return 1;
  }
  double makeCpu = 0;
  for (int y = 0; y < height; y += bandRows) {
    const int rows = bandRows < height - y ? bandRows : height - y;
    const double m0 = cpuSeconds();
    qvr::bench::photoRows(width, height, y, rows, rgb);
    makeCpu += cpuSeconds() - m0;
    const uint32_t header[4] = {0, static_cast<uint32_t>(width), static_cast<uint32_t>(rows), 0};
    const int r = ZEImgProcess(h, rgb.data(), header, static_cast<uint32_t>(y), 0, 0);
    if (r != 0) {
      std::fprintf(stderr, "band at %d failed: %d\n", y, r);
      return 1;
    }
  }
  const int end = ZEEndPage(h, 0);
  const int close = CloseZEImgProcessParam(h);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  const double cpu = cpuSeconds() - cpu0 - makeCpu;
  // 1200 x 1200 output positions per square inch of the 600-dpi page.
  const double positions = 4.0 * width * static_cast<double>(height);
  std::printf("page %dx%d px (size %d), bands of %d rows, highlight 5, choke 2, mask 3, anti-blur %d\n", width, height,
              pageSize, bandRows, antiBlur);
  std::printf("end %d close %d, job bytes %llu\n", end, close, static_cast<unsigned long long>(bytes));
  std::printf("output positions %.0f\n", positions);
  std::printf("CPU seconds %.2f (pipeline only), wall seconds %.2f\n", cpu, wall);
  std::printf("positions per CPU-second %.2f million\n", positions / cpu / 1e6);
  std::printf("peak memory %.1f MB\n", peakKilobytes() / 1024.0);
  return end == 0 && close == 0 ? 0 : 1;
}
