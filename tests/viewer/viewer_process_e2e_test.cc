// The real QVR7mFileViewer process, offscreen: its process name is the one
// the library looks for, it opens command-line paths as titled documents and
// finished cache jobs as untitled ones (seen through its trace file), and a
// later launch on the same cache folder hands its files to it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "library/jobfile/job_files_fixture.h"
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

// The folders of one viewer: a private runtime folder, a cache folder and
// the trace file.
struct ViewerFolders {
  ViewerFolders() {
    char pattern[] = "/tmp/qvr-viewer-once-XXXXXX";
    dir = ::mkdtemp(pattern);
    runtime = dir / "run";
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    cache = dir / "cache";
    trace = dir / "trace";
  }
  // Ends every launch still running (a failed check leaves them), then
  // removes the folders.
  ~ViewerFolders() {
    for (pid_t pid : launched) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
      }
    }
    fs::remove_all(dir);
  }

  // Starts the viewer in a working folder with arguments.
  pid_t launch(const fs::path& cwd, const std::vector<std::string>& args) {
    const std::string viewer = std::string(QVR7M_BINARY_DIR) + "/viewer/QVR7mFileViewer";
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      ::setenv("QVR7M_CACHE_DIR", (cache.string() + "/").c_str(), 1);
      ::setenv("QVR7M_VIEWER_TRACE", trace.c_str(), 1);
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      std::vector<char*> argv{const_cast<char*>(viewer.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(viewer.c_str(), argv.data());
      ::_exit(127);
    }
    if (pid > 0) launched.push_back(pid);
    return pid;
  }

  // Counts the trace lines that are exactly `line`.
  int traced(const std::string& line) const {
    std::ifstream in(trace);
    int n = 0;
    for (std::string l; std::getline(in, l);) n += l == line;
    return n;
  }

  fs::path dir;
  fs::path runtime;
  fs::path cache;
  fs::path trace;
  std::vector<pid_t> launched;
};

// Waits up to ten seconds for a child to end; returns its wait status, or -1
// while it runs.
int waitExit(pid_t pid, int milliseconds = 10000) {
  for (int waited = 0; waited <= milliseconds; waited += 20) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

bool running(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

void stop(pid_t pid, int signal = SIGTERM) {
  ::kill(pid, signal);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

TEST(ViewerProcess, OneViewerPerUserAndCacheFolder) {
  ViewerFolders f;
  fs::create_directories(f.dir / "other" / "sub");
  const fs::path a = f.dir / "a.zeq7";
  const fs::path b = f.dir / "other" / "sub" / "b.zeq7";
  for (const fs::path& p : {a, b}) writeBytes(p, qvr::test::writeJob(qvr::test::makePlan(0)).bytes);

  const pid_t first = f.launch(f.dir, {a.string()});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(waitFor(f.trace, "open titled " + a.string()));
  // A second launch from another working folder, with a relative path: the
  // first viewer opens it, the second process ends at once.
  const pid_t second = f.launch(f.dir / "other", {"sub/b.zeq7"});
  const int status = waitExit(second);
  ASSERT_NE(status, -1) << "the second launch ends";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(waitFor(f.trace, "open titled " + b.string()));
  EXPECT_TRUE(running(first));
  // A launch without files brings the viewer forward and ends too.
  EXPECT_EQ(waitExit(f.launch(f.dir, {})), 0);

  // A job finished now opens once.
  const fs::path job = f.cache / "4.zeq7";
  writeBytes(job, qvr::test::writeJob(qvr::test::makePlan(0)).bytes);
  ::chmod(job.c_str(), 0777);
  ASSERT_TRUE(waitFor(f.trace, "open untitled " + job.string()));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(f.traced("open untitled " + job.string()), 1);

  // The viewer dies and leaves its socket; two launches at once: one becomes
  // the viewer, the other hands its file over and ends.
  stop(first, SIGKILL);
  bool socketLeft = false;
  for (const auto& e : fs::directory_iterator(f.runtime)) socketLeft |= e.is_socket();
  EXPECT_TRUE(socketLeft);
  const fs::path c = f.dir / "c.zeq7";
  const fs::path d = f.dir / "d.zeq7";
  for (const fs::path& p : {c, d}) writeBytes(p, qvr::test::writeJob(qvr::test::makePlan(0)).bytes);
  const pid_t third = f.launch(f.dir, {c.string()});
  const pid_t fourth = f.launch(f.dir, {d.string()});
  EXPECT_TRUE(waitFor(f.trace, "open titled " + c.string()));
  EXPECT_TRUE(waitFor(f.trace, "open titled " + d.string()));
  std::vector<pid_t> viewers;
  for (pid_t p : {third, fourth}) {
    const int s = waitExit(p, 2000);
    if (s == -1) {
      viewers.push_back(p);
    } else {
      EXPECT_TRUE(WIFEXITED(s) && WEXITSTATUS(s) == 0);
    }
  }
  EXPECT_EQ(viewers.size(), 1u) << "exactly one viewer runs";
  for (pid_t p : viewers) stop(p);
}

}  // namespace
