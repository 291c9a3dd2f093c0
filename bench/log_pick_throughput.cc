// The log services' benchmark: QVPickLog over a generated printer log writing
// all three history files, reporting wall time, CPU time and peak memory.
// A log of the same size whose records no history lists shows that memory
// follows the records gathered, not the file.
//
//   log_pick_throughput [sizeMB=50]
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bidi/interface/log_data.h"
#include "include/qvr7m_log.h"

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

bool generate(const std::string& scenario, double sizeMb, const std::string& out) {
  const std::string command = "python3 -B " QVR7M_SOURCE_DIR "/tests/fixtures/log/gen_log.py " + scenario + " '" + out +
                              "' " + std::to_string(sizeMb);
  return std::system(command.c_str()) == 0;
}

// Runs QVPickLog once over log; false when it fails.
bool run(const char* label, const std::string& log, const std::filesystem::path& folder) {
  const long peakBefore = peakKilobytes();
  const double cpuBefore = cpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  const int result = QVPickLog(log.c_str(), (folder / "print.csv").c_str(), (folder / "oper.csv").c_str(),
                               (folder / "maint.csv").c_str(), 0, 0);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = cpuSeconds() - cpuBefore;
  const long peak = peakKilobytes();
  if (result != 0) {
    std::fprintf(stderr, "QVPickLog failed: %d\n", result);
    return false;
  }
  CLogData records(log.c_str());
  records.countEdge();
  std::printf(
      "%-6s log %6.1f MB  jobs %7zu prints %7zu events %8zu  wall %.3f s  cpu %.3f s  %.0f MB/s  "
      "peak %ld MB (+%ld MB)\n",
      label, std::filesystem::file_size(log) / 1e6, records.jobs().size(), records.prints().size(),
      records.operations().size() + records.maintenance().size(), wall, cpu,
      std::filesystem::file_size(log) / 1e6 / wall, peak / 1024, (peak - peakBefore) / 1024);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const double sizeMb = argc > 1 ? std::atof(argv[1]) : 50;
  std::string pattern = (std::filesystem::temp_directory_path() / "qvr-log-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path folder = pattern;
  const std::string quiet = (folder / "quiet.log").string(), busy = (folder / "busy.log").string();
  // The quiet log first, so its peak is not hidden by the busy one's.
  const bool ok = generate("quiet", sizeMb, quiet) && generate("big", sizeMb, busy) && run("quiet", quiet, folder) &&
                  run("busy", busy, folder);
  std::filesystem::remove_all(folder);
  return ok ? 0 : 1;
}
