// The real QVR7mFileViewer process, offscreen: its process name is the one
// the library looks for, it opens command-line paths as titled documents and
// finished cache jobs as untitled ones (seen through its trace file).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "library/job_files_fixture.h"
#include "platform/process_table.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Waits up to ten seconds for `text` to appear in a file.
bool waitFor(const fs::path& file, const std::string& text) {
  for (int i = 0; i < 200; ++i) {
    if (readFile(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(ViewerProcess, RunsUnderItsNameAndOpensJobs) {
  char pattern[] = "/tmp/qvr-viewer-e2e-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  const fs::path cache = dir / "cache";
  const fs::path trace = dir / "trace";
  const fs::path titled = dir / "shirt.zeq7";
  writeBytes(titled, qvr::test::writeJob(qvr::test::makePlan(0)).bytes);
  const std::string viewer = std::string(QVR7M_BINARY_DIR) + "/viewer/QVR7mFileViewer";

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ::setenv("QVR7M_CACHE_DIR", (cache.string() + "/").c_str(), 1);
    ::setenv("QVR7M_VIEWER_TRACE", trace.c_str(), 1);
    ::execl(viewer.c_str(), viewer.c_str(), titled.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  EXPECT_TRUE(waitFor(trace, "open titled " + titled.string()));
  EXPECT_EQ(readFile("/proc/" + std::to_string(pid) + "/comm"), "QVR7mFileViewer\n");
  const std::optional<pid_t> found = qvr::platform::processId("QVR7mFileViewer");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, pid);
  // The viewer made the missing cache folder, shared by every user.
  struct stat st;
  ASSERT_EQ(::stat(cache.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0777u);

  // A writer finishes a job in the cache folder: it opens by itself.
  const fs::path job = cache / "7.zeq7";
  writeBytes(job, qvr::test::writeJob(qvr::test::makePlan(0)).bytes);
  ::chmod(job.c_str(), 0777);
  EXPECT_TRUE(waitFor(trace, "open untitled " + job.string()));

  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(fs::exists(job)) << "quitting keeps the cache jobs of open windows";
  fs::remove_all(dir);
}

}  // namespace
