// The job file of a file-output queue and what a cancelled job leaves.
#include "filter/job_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "filter/cancel_handler.h"
#include "filter/filter_fixture.h"

namespace qvr::test {
namespace {

// Returns the permission and special bits of the path itself, as lstat does not follow a link; a
// path lstat cannot reach reads as 0.
mode_t modeOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(JobOutput, PathIsTheCacheFolderAndADecimalJobId) {
  EXPECT_EQ(filter::jobFilePath("/c/", "42"), "/c/42.zeq7");
  EXPECT_EQ(filter::jobFilePath("/c", "42"), "/c/42.zeq7");
  // An empty id, a path separator, a trailing space, a sign or a letter each give an empty path
  // rather than a file name.
  for (const char* bad : {"", "../42", "4/2", "42 ", "-1", "x"}) EXPECT_EQ(filter::jobFilePath("/c/", bad), "") << bad;
  // A folder of 260 characters also gives an empty path.
  EXPECT_EQ(filter::jobFilePath(std::string(260, 'c'), "1"), "");
}

TEST(JobOutput, CacheFolderIsCreatedOpenToAllAndNotSticky) {
  TempFolder folder;
  const std::string cache = folder.path() + "/cache";
  // Under umask 022 a plain mkdir with 0777 gives 0755, so reading 0777 afterwards shows the mode
  // is set beyond what the umask allows; the old umask is put back at once.
  const mode_t old = ::umask(022);
  EXPECT_TRUE(filter::ensureCacheFolder(cache));
  ::umask(old);
  // Masking with 07777 keeps the sticky bit in view, so exactly 0777 also proves it is not set.
  EXPECT_EQ(modeOf(cache), 0777u);
  ::chmod(cache.c_str(), 0755);
  EXPECT_TRUE(filter::ensureCacheFolder(cache));  // an existing folder keeps its mode
  EXPECT_EQ(modeOf(cache), 0755u);
  // A missing parent is not created, so the call fails.
  EXPECT_FALSE(filter::ensureCacheFolder(folder.path() + "/no/such"));
}

TEST(JobOutput, FileIsHandedOverAt0777OnlyWhenComplete) {
  TempFolder folder;
  const std::string path = folder.path() + "/42.zeq7";
  { std::ofstream(path) << "stale job of an earlier scheduler"; }
  filter::JobFile file;
  ASSERT_TRUE(file.create(path));
  // The mask 0133 covers owner execute and group and other write and execute, so any mode up to
  // 0644 passes.
  EXPECT_EQ(modeOf(path) & 0133, 0u);  // at most 0644 until handed over
  std::fputs("job data", file.stream());
  EXPECT_NE(modeOf(path), 0777u);
  EXPECT_TRUE(file.handOver());
  EXPECT_EQ(modeOf(path), 0777u);
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "job data");
}

TEST(JobOutput, FailedJobLeavesNoFileAndLinksAreNeverFollowed) {
  TempFolder folder;
  const std::string path = folder.path() + "/7.zeq7";
  const std::string victim = folder.path() + "/victim";
  { std::ofstream(victim) << "keep"; }
  ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
  {
    filter::JobFile file;
    ASSERT_TRUE(file.create(path));  // the link is removed, not written through
    std::fputs("partial", file.stream());
  }  // not handed over
  // Leaving the scope without handOver must remove the file.
  EXPECT_EQ(::access(path.c_str(), F_OK), -1);
  std::ifstream in(victim);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "keep");
}

TEST(CancelHandler, SigtermRemovesTheJobFileAndExitsZero) {
  TempFolder folder;
  const std::string path = folder.path() + "/9.zeq7";
  // The child takes the signal and the exits, so they end only the child; exit 3 or 4 tells a
  // failed create or a returning handler apart from the handler's exit 0.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    filter::JobFile file;
    if (!file.create(path)) ::_exit(3);
    filter::installCancelHandler();
    filter::setCancelCleanupPath(path.c_str());
    ::raise(SIGTERM);
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(::access(path.c_str(), F_OK), -1);
}

}  // namespace
}  // namespace qvr::test
