// End to end: the real viewer runs offscreen beside a private scheduler with
// the project's queues; a picture printed with lp to the file-output queue,
// and a job file handed to it with QVPrintData, open as untitled documents.
// Without the viewer, the file-output queue refuses.
#include <cups/ipp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "cups/project_queues_fixture.h"
#include "library/jobfile/job_files_fixture.h"
#include "platform/process_table.h"
#include "qvr7m_printers.h"

namespace qvr::test {
namespace {

std::string readFile(const std::string& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ViewerIntakeCupsTest : public ProjectQueuesTest {
 protected:
  void TearDown() override {
    stopViewer();
    ::unsetenv("QVR7M_CACHE_DIR");
    ProjectQueuesTest::TearDown();
  }
  void startViewer() {
    trace_ = work_ + "/trace";
    const std::string viewer = std::string(QVR7M_BINARY_DIR) + "/viewer/QVR7mFileViewer";
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("XDG_RUNTIME_DIR", work_.c_str(), 1);
      ::setenv("QVR7M_CACHE_DIR", cache_.c_str(), 1);
      ::setenv("QVR7M_VIEWER_TRACE", trace_.c_str(), 1);
      ::execl(viewer.c_str(), viewer.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Up once the process lookup of the library finds it.
    for (int i = 0; i < 100 && platform::processId("QVR7mFileViewer").value_or(-1) != pid_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  void stopViewer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  // Waits up to 20 s for `count` untitled documents in the trace.
  bool waitForUntitled(int count) {
    for (int i = 0; i < 400; ++i) {
      if (countOf(readFile(trace_), "open untitled ") >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  pid_t pid_ = -1;
  std::string trace_;
};

TEST_F(ViewerIntakeCupsTest, FileOutputJobsOpenInTheRunningViewer) {
  startViewer();
  ASSERT_EQ(platform::processId("QVR7mFileViewer").value_or(-1), pid_);
  int id = 0;
  const std::string png = std::string(QVR7M_SOURCE_DIR) + "/resources/samples/sample.png";
  ASSERT_EQ(print(kFileOutput, png, {"PageSize=7x8"}, &id), IPP_JSTATE_COMPLETED) << errorLog();
  ASSERT_TRUE(waitForUntitled(1)) << readFile(trace_);
  EXPECT_NE(readFile(trace_).find("open untitled " + cache_ + std::to_string(id) + ".zeq7"), std::string::npos)
      << readFile(trace_);

  // The library's sender hands a job file to the viewer through the same
  // queue.
  ::setenv("QVR7M_CACHE_DIR", cache_.c_str(), 1);
  const std::string job = work_ + "/shirt.zeq7";
  const std::vector<uint8_t> bytes = writeJob(makePlan(0)).bytes;
  std::ofstream(job, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(QVPrintData(kFileOutput, job.c_str(), "shirt"), 0);
  EXPECT_TRUE(waitForUntitled(2)) << readFile(trace_);

  stopViewer();
  EXPECT_EQ(QVPrintData(kFileOutput, job.c_str(), "shirt"), -1407) << "no viewer to take the job";
}

}  // namespace
}  // namespace qvr::test
