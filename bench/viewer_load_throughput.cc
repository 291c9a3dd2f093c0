// Load and pictures of a printed job as the viewer makes them: a synthetic
// photo-like white-and-colour page through the pipeline into a job file,
// then the reader's load, the first picture, and pictures on 1 and 2
// threads, with the peak memory after each step.
//
//   viewer_load_throughput [pageSize=1 (16x18)] [renders=5]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/synthetic_page.h"
#include "qvr7m_option.h"
#include "qvr7m_printer.h"
#include "viewer/zep_string.h"

namespace {

// ru_maxrss counts kilobytes on Linux, so this truncates to whole megabytes; being a peak, it
// never falls between calls.
long peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

// User plus system time of the whole process, so the CPU of the picture threads is included.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int pageSize = argc > 1 ? std::atoi(argv[1]) : 1;
  const int renders = argc > 2 ? std::atoi(argv[2]) : 5;
  qvr::bench::useGeneratedDriverFolder();
  _QVR7M_OPTION o = qvr::bench::benchOptions(pageSize, 0);
  const PRINT_INFO print = QVR7m_OptionToPrintInfo(o);
  const int width = print.platenWidth;
  const int height = print.platenHeight;

  // mkstemp fills the Xs in place, so path then names the created file for the reader and for the
  // unlinks.
  char path[] = "/tmp/qvr-viewer-bench-XXXXXX";
  const int fd = ::mkstemp(path);
  FILE* file = fd >= 0 ? ::fdopen(fd, "w+b") : nullptr;
  if (file == nullptr) return 1;
  _PRINTER_PARAM* h = nullptr;
  int r = QVOpenPrinterFile(&h, file, o);
  std::vector<uint8_t> rgb;
  // The loop stops at the first nonzero code from the open or a band; bands are 600 rows and the
  // last one is shorter.
  for (int y = 0; r == 0 && y < height; y += 600) {
    const int rows = std::min(600, height - y);
    qvr::bench::photoRows(width, height, y, rows, rgb);
    r = QVProcessImage(h, {width, rows}, rgb.data(), y);
  }
  // A failing close becomes -1 only if everything before it succeeded, so the first failure's code
  // is the one reported.
  if (h != nullptr && QVClosePrinter(h) != 0 && r == 0) r = -1;
  std::fclose(file);
  if (r != 0) {
    std::fprintf(stderr, "printing the page failed: %d\n", r);
    ::unlink(path);
    return 1;
  }
  // Taken before the load, so the peaks of the load and of the pictures can be told apart from
  // that of printing.
  const long printedPeak = peakMegabytes();

  const auto t0 = std::chrono::steady_clock::now();
  const double loadCpu0 = cpuSeconds();
  // The reader opens the job by its path, after the writer's FILE has been closed.
  qvr::viewer::ZepString job(path);
  const int loaded = job.loadData();
  const double load = secondsSince(t0);
  const double loadCpu = cpuSeconds() - loadCpu0;
  const long loadedPeak = peakMegabytes();
  if (loaded < 0) {
    std::fprintf(stderr, "load failed: %d\n", loaded);
    ::unlink(path);
    return 1;
  }
  // Index of the last layer entry: the first picture uses it, and the timed loop cycles through 0
  // to total.
  const int total = static_cast<int>(job.getLayer().size()) - 1;
  const auto t1 = std::chrono::steady_clock::now();
  qvr::viewer::Picture first = job.getImage(job.getColorUnder(), total, false, false, 2);
  const double firstPicture = secondsSince(t1);
  std::printf("page %d: %d x %d page, picture %d x %d, %d layer entries\n", pageSize, width, height, first.width,
              first.height, total + 1);
  std::printf("load %.3f s (%.3f s CPU), first picture (2 threads) %.3f s, load + first picture %.3f s\n", load,
              loadCpu, firstPicture, load + firstPicture);
  std::printf("peak RSS: %ld MB after printing, %ld MB after the load, %ld MB after the first picture\n", printedPeak,
              loadedPeak, peakMegabytes());
  // Dropping the first picture before the timed runs keeps its memory out of them.
  first = {};
  for (int threads : {1, 2, 4}) {
    const auto t = std::chrono::steady_clock::now();
    const double cpu0 = cpuSeconds();
    // With total 2 and renders 5 the layers drawn are 0, 1, 2, 0, 1; a picture of zero width ends
    // the run with 1.
    for (int i = 0; i < renders; ++i) {
      qvr::viewer::Picture p = job.getImage({0.2, 0.3, 0.4}, i % (total + 1), false, false, threads);
      if (p.width == 0) return 1;
    }
    // CPU time as well: on a busy machine the wall time says little.
    std::printf("picture on %d thread(s): %.1f ms wall, %.1f ms CPU\n", threads, secondsSince(t) * 1000 / renders,
                (cpuSeconds() - cpu0) * 1000 / renders);
  }
  ::unlink(path);
  return 0;
}
