// The project's queues on a private scheduler.
#include "cups/project_queues_fixture.h"

#include <cups/cups.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace qvr::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

}  // namespace

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Both skips come before the temporary folder exists, so TearDown then finds work_ empty. The
// driver folder is copied before the scheduler starts, and the setup script runs only afterwards,
// because output_ and the filter folder lie under the scheduler's root.
void ProjectQueuesTest::SetUp() {
  filter_ = std::string(QVR7M_BINARY_DIR) + "/filter/rastertoqvr7m";
  const std::string driver = std::string(QVR7M_BINARY_DIR) + "/driver";
  if (::access(filter_.c_str(), X_OK) != 0 || !fs::exists(driver + "/QVR7m.plist"))
    GTEST_SKIP() << "the filter or the driver folder is not built";
  if (!fs::exists("/usr/lib/cups/filter/gstoraster") || !fs::exists("/usr/lib/cups/filter/imagetoraster"))
    GTEST_SKIP() << "cups-filters is not installed";
  // Filters run as lp: the folders must be reachable by others, the cache
  // writable by all.
  char pattern[] = "/tmp/qvr-queues-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  work_ = pattern;
  ::chmod(work_.c_str(), 0755);
  driver_ = work_ + "/driver/";
  cache_ = work_ + "/cache/";
  fs::copy(driver, driver_, fs::copy_options::recursive);
  CupsTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  output_ = daemon_->root() + "/out/printer.bin";
  std::string words;
  // The script's output is collected in words and shown if it fails.
  ASSERT_EQ(runProgram({"sh", std::string(QVR7M_SOURCE_DIR) + "/resources/setup-queues.sh", "--filter", filter_,
                        "--filter-dir", daemon_->root() + "/lib/filter", "--ppd-dir", "", "--cache", cache_, "--device",
                        "file://" + output_, "--printer", kPrinter},
                       &words),
            0)
      << words;
}

void ProjectQueuesTest::TearDown() {
  // The scheduler is stopped first and the work folder removed afterwards; the error_code keeps a
  // failed removal from throwing.
  CupsTest::TearDown();
  if (!work_.empty()) {
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }
}

// Both folders end in a slash, as SetUp builds them.
std::vector<std::pair<std::string, std::string>> ProjectQueuesTest::variables() const {
  return {{"QVR7M_DRIVER_DIR", driver_}, {"QVR7M_CACHE_DIR", cache_}};
}

int ProjectQueuesTest::submit(const std::string& queue, const std::string& file,
                              const std::vector<std::string>& options) {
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
  // The last dash before " (" ends the queue name. So "request id is QVR7m-12 (1 file(s))" gives
  // 12, even when the queue name holds dashes.
  const std::size_t dash = words.rfind('-', space);
  // Output with no " (" or no dash yields 0, the same as a failed submission.
  return space == std::string::npos || dash == std::string::npos ? 0 : std::atoi(words.c_str() + dash + 1);
}

int ProjectQueuesTest::print(const std::string& queue, const std::string& file, const std::vector<std::string>& options,
                             int* jobId) {
  const int id = submit(queue, file, options);
  if (jobId) *jobId = id;
  // A failed submission gives -1 without waiting.
  return id == 0 ? -1 : finalState(queue, id);
}

int ProjectQueuesTest::finalState(const std::string& queue, int id) {
  // A filter failure stops a job; it stays "active" for the scheduler.
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  // Polls the queue's jobs every 50 ms for up to 120 s. It returns the first stopped, canceled,
  // aborted or completed state seen for the id, and -1 when the deadline passes first.
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& [job, state] : daemon_->jobStates(queue)) {
      if (job == id && state >= IPP_JSTATE_STOPPED && state != IPP_JSTATE_PROCESSING) return state;
    }
    std::this_thread::sleep_for(50ms);
  }
  return -1;
}

std::string ProjectQueuesTest::errorLog() const {
  return readText(daemon_->root() + "/log/error_log.O") + readText(daemon_->root() + "/log/error_log");
}

}  // namespace qvr::test
