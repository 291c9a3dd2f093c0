// Job information on a large job file: a synthetic 16 x 18 white-and-colour
// 1212 page through the pipeline into a job file, then QVPrintTime beside a
// plain read of the same bytes, and QVExtractData as load, picture and PNG.
//
//   job_file_timing [pageSize=1] [job path=/tmp/qvr7m-timing.zeq7]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/synthetic_job.h"
#include "bench/synthetic_page.h"
#include "library/jobfile/zep_file.h"
#include "qvr7m_job_file.h"

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int pageSize = argc > 1 ? std::atoi(argv[1]) : 1;
  const std::string job = argc > 2 ? argv[2] : "/tmp/qvr7m-timing.zeq7";
  qvr::bench::useGeneratedDriverFolder();
  if (const int r = qvr::bench::writeSyntheticJob(job, pageSize, 2); r != 0) {
    std::fprintf(stderr, "job not written: %d\n", r);
    return 1;
  }
  FILE* f = std::fopen(job.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  const double megabytes = std::ftell(f) / 1e6;
  std::fclose(f);
  std::printf("job %s: %.1f MB\n", job.c_str(), megabytes);

  // The plain read (page cache warm for both).
  const std::string cat = "cat '" + job + "' > /dev/null";
  double t0 = now();
  if (std::system(cat.c_str()) != 0) return 1;
  const double catSeconds = now() - t0;
  t0 = now();
  double c0 = cpuSeconds();
  const int timeResult = QVPrintTime(job.c_str(), "/dev/null");
  const double timeSeconds = now() - t0;
  const double timeCpu = cpuSeconds() - c0;
  std::printf("cat: %.3f s (%.0f MB/s)\n", catSeconds, megabytes / catSeconds);
  std::printf("QVPrintTime: %d, %.3f s wall, %.3f s CPU (%.0f MB/s)\n", timeResult, timeSeconds, timeCpu,
              megabytes / timeSeconds);

  // QVExtractData in its parts: load, picture of the total layer, PNG.
  CZepFile zep(job.c_str());
  char message[256] = {};
  uint32_t background = 0;
  t0 = now();
  const int loaded = zep.LoadData(message, 0, &background, 0, 0, 0, 0);
  const double loadSeconds = now() - t0;
  t0 = now();
  const bool shown = zep.ReShow(zep.GetLayerCount(), 0, 1, 0, background);
  const double pictureSeconds = now() - t0;
  _JOB_FILE_INFO info;
  const std::string png = job + ".png";
  t0 = now();
  const int extracted = QVExtractData(job.c_str(), &info, png.c_str(), 0);
  const double extractSeconds = now() - t0;
  std::printf("load %d: %.3f s; picture %d (%d x %d): %.3f s\n", loaded, loadSeconds, shown ? 1 : 0, zep.mRowWidth,
              zep.mRows, pictureSeconds);
  std::printf("QVExtractData %d: %.3f s in all, PNG about %.3f s\n", extracted, extractSeconds,
              extractSeconds - loadSeconds - pictureSeconds);
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("peak memory %.1f MB\n", u.ru_maxrss / 1024.0);
  return 0;
}
