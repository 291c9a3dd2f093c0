// The filter's queues on a private scheduler, shared by the tests that print
// through them (the filter's own and the library's image-file printing): the
// filter and PPD installed by the queue set-up script, a printer queue whose
// device is a file, the "_FileOutput" queue, and a driver and cache folder of
// their own.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cups/cupsd_fixture.h"
#include "filter/filter_fixture.h"
#include "library/zep_file.h"
#include "pipeline/job_walker_fixture.h"

namespace qvr::test {

inline constexpr const char* kPrinter = "QVR7m";
inline constexpr const char* kFileOutput = "_FileOutput";
inline const std::string kSamples = std::string(QVR7M_SOURCE_DIR) + "/resources/samples/";

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the job-file reader makes of a job file.
struct ReadJob {
  int code = -1;
  std::string message;
  int resolutionIndex = -1;
  int highlight = -1;
  std::string platen;
  std::vector<int> kinds;  // layer kinds, entry by entry
};

inline ReadJob readJob(const std::string& path) {
  CZepFile zep(path.c_str());
  char message[256] = {};
  uint32_t background = 0;
  ReadJob job;
  job.code = zep.LoadData(message, 0, &background, 1, 0, 0, 0);
  job.message = message;
  if (job.code < 0) return job;
  job.resolutionIndex = zep.mResolutionIndex;
  job.highlight = zep.mHighlight;
  job.platen.assign(zep.mPlatenName, strnlen(zep.mPlatenName, sizeof zep.mPlatenName));
  for (int entry = 0; entry < zep.GetLayerCount(); ++entry) job.kinds.push_back(zep.GetLayerInfo(entry) & 0x0F);
  return job;
}

// A private scheduler with the project's queues: the filter and PPD
// installed by the queue set-up script, a printer queue whose device is a
// file, the "_FileOutput" queue, and a driver and cache folder of their own.
class FilterCupsTest : public CupsTest {
 protected:
  void SetUp() override {
    filter_ = std::string(QVR7M_BINARY_DIR) + "/filter/rastertoqvr7m";
    const std::string driver = std::string(QVR7M_BINARY_DIR) + "/driver";
    if (::access(filter_.c_str(), X_OK) != 0 || !std::filesystem::exists(driver + "/QVR7m.plist"))
      GTEST_SKIP() << "the filter or the driver folder is not built";
    if (!std::filesystem::exists("/usr/lib/cups/filter/gstoraster") ||
        !std::filesystem::exists("/usr/lib/cups/filter/imagetoraster"))
      GTEST_SKIP() << "cups-filters is not installed";
    // Filters run as lp: the folders must be reachable by others, the cache
    // writable by all.
    ASSERT_FALSE(work_.path().empty());
    ::chmod(work_.path().c_str(), 0755);
    driver_ = work_.path() + "/driver/";
    cache_ = work_.path() + "/cache/";
    std::filesystem::copy(driver, driver_, std::filesystem::copy_options::recursive);
    CupsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    output_ = daemon_->root() + "/out/printer.bin";
    std::string words;
    ASSERT_EQ(runProgram({"sh", std::string(QVR7M_SOURCE_DIR) + "/resources/setup-queues.sh", "--filter", filter_,
                          "--filter-dir", daemon_->root() + "/lib/filter", "--ppd-dir", "", "--cache", cache_,
                          "--device", "file://" + output_, "--printer", kPrinter},
                         &words),
              0)
        << words;
  }

  std::vector<std::pair<std::string, std::string>> variables() const override {
    return {{"QVR7M_DRIVER_DIR", driver_}, {"QVR7M_CACHE_DIR", cache_}};
  }

  // Submits file to queue with the options. Returns the job id, 0 on failure.
  int submit(const std::string& queue, const std::string& file, const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {"lp", "-d", queue, "-t", "Sample job"};
    for (const auto& option : options) {
      argv.push_back("-o");
      argv.push_back(option);
    }
    argv.push_back(file);
    std::string words;
    if (runProgram(argv, &words) != 0) {
      ADD_FAILURE() << words;
      return 0;
    }
    // "request id is QUEUE-ID (1 file(s))"
    const std::size_t space = words.find(" (");
    const std::size_t dash = words.rfind('-', space);
    return space == std::string::npos || dash == std::string::npos ? 0 : std::atoi(words.c_str() + dash + 1);
  }

  // Prints file and waits for the scheduler. Returns the job's final state.
  int print(const std::string& queue, const std::string& file, const std::vector<std::string>& options = {},
            int* jobId = nullptr) {
    const int id = submit(queue, file, options);
    if (jobId) *jobId = id;
    return id == 0 ? -1 : finalState(queue, id);
  }

  // Waits until the job has left the pending, held and processing states
  // (a filter failure stops a job; it stays "active" for the scheduler).
  // Returns its state, -1 on time-out.
  int finalState(const std::string& queue, int id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const auto& [job, state] : daemon_->jobStates(queue)) {
        if (job == id && state >= IPP_JSTATE_STOPPED && state != IPP_JSTATE_PROCESSING) return state;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

  // The scheduler's log, its rotated part first (job polling fills it).
  std::string errorLog() const {
    return readText(daemon_->root() + "/log/error_log.O") + readText(daemon_->root() + "/log/error_log");
  }

  // Checks the printer queue's last job data with the walker and the reader.
  ReadJob checkPrinterOutput() {
    const JobWalk walk = walkJobFile(output_);
    EXPECT_TRUE(walk.ok) << walk.error;
    EXPECT_FALSE(walk.job.layers.empty());
    EXPECT_FALSE(walk.job.rasterLinesPerPlane.empty()) << "no raster lines";
    EXPECT_EQ(walk.job.jobName, "Sample job");
    return readJob(output_);
  }

  TempFolder work_;
  std::string filter_;
  std::string driver_;
  std::string cache_;
  std::string output_;
};

}  // namespace qvr::test
