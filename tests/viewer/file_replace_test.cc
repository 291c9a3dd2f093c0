// Saving a cache job over a chosen path: within one file system and across
// two, never over a directory, and never losing the old file on failure.
#include "viewer/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using qvr::viewer::moveReplacing;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

struct TempDir {
  explicit TempDir(const char* base) {
    std::string pattern = std::string(base) + "/qvr-save-XXXXXX";
    path = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
  }
  ~TempDir() {
    if (!path.empty()) fs::remove_all(path);
  }
  fs::path path;
};

TEST(FileReplace, MovesOverOldFilesNeverOverDirectories) {
  TempDir cache("/tmp");
  TempDir home("/tmp");
  const fs::path job = cache.path / "1.zeq7";
  write(job, "new job");
  write(home.path / "old.zeq7", "old job");
  ASSERT_EQ(moveReplacing(job, home.path / "old.zeq7"), 0);
  EXPECT_EQ(read(home.path / "old.zeq7"), "new job");
  EXPECT_FALSE(fs::exists(job));

  // A directory at the chosen path stays, and so does the job.
  write(job, "second job");
  fs::create_directory(home.path / "folder.zeq7");
  write(home.path / "folder.zeq7" / "inside", "kept");
  EXPECT_EQ(moveReplacing(job, home.path / "folder.zeq7"), EISDIR);
  EXPECT_EQ(read(job), "second job");
  EXPECT_EQ(read(home.path / "folder.zeq7" / "inside"), "kept");

  // A destination folder that does not exist: the job stays.
  EXPECT_NE(moveReplacing(job, home.path / "none" / "a.zeq7"), 0);
  EXPECT_EQ(read(job), "second job");
}

TEST(FileReplace, CopiesAcrossFileSystems) {
  TempDir shm("/dev/shm");
  TempDir home("/tmp");
  struct stat a, b;
  if (shm.path.empty() || ::stat(shm.path.c_str(), &a) != 0 || ::stat(home.path.c_str(), &b) != 0 ||
      a.st_dev == b.st_dev) {
    GTEST_SKIP() << "/dev/shm shares the device of /tmp here";
  }
  const fs::path job = shm.path / "1.zeq7";
  const std::string bytes(200000, 'j');
  write(job, bytes);
  write(home.path / "old.zeq7", "old job");
  ASSERT_EQ(moveReplacing(job, home.path / "old.zeq7"), 0);
  EXPECT_EQ(read(home.path / "old.zeq7"), bytes);
  EXPECT_FALSE(fs::exists(job));
  // No temporary file is left beside the saved one.
  EXPECT_EQ(std::distance(fs::directory_iterator(home.path), fs::directory_iterator()), 1);
}

// A saved job belongs to the saving user with the mode of a file the user
// made, whoever wrote the cache job (the print system, with the hand-over
// mode 0777) and wherever it lay.
TEST(FileReplace, TheSavedJobIsTheUsersOwn) {
  const mode_t oldMask = ::umask(027);
  struct Case {
    const char* name;
    const char* cacheBase;
    bool otherOwner;
  } cases[] = {
      {"own job, one file system", "/tmp", false},
      {"print system's job, one file system", "/tmp", true},
      {"own job, two file systems", "/dev/shm", false},
      {"print system's job, two file systems", "/dev/shm", true},
  };
  for (const Case& c : cases) {
    if (c.otherOwner && ::geteuid() != 0) continue;  // only root can give a file away
    TempDir cache(c.cacheBase);
    TempDir home("/tmp");
    struct stat a, b;
    ASSERT_FALSE(home.path.empty());
    if (cache.path.empty() || ::stat(cache.path.c_str(), &a) != 0 || ::stat(home.path.c_str(), &b) != 0 ||
        (a.st_dev == b.st_dev) != (std::string(c.cacheBase) == "/tmp")) {
      continue;  // /dev/shm shares the device of /tmp here
    }
    const fs::path job = cache.path / "1.zeq7";
    write(job, "job bytes");
    if (c.otherOwner) {
      ASSERT_EQ(::chown(job.c_str(), 65534, 65534), 0) << c.name;
    }
    ASSERT_EQ(::chmod(job.c_str(), 0777), 0);
    write(home.path / "old.zeq7", "old job");
    ASSERT_EQ(moveReplacing(job, home.path / "old.zeq7"), 0) << c.name;
    struct stat saved;
    ASSERT_EQ(::stat((home.path / "old.zeq7").c_str(), &saved), 0);
    EXPECT_EQ(saved.st_uid, ::geteuid()) << c.name;
    EXPECT_EQ(saved.st_mode & 07777, 0640u) << c.name;
    EXPECT_EQ(read(home.path / "old.zeq7"), "job bytes") << c.name;
    EXPECT_FALSE(fs::exists(job)) << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path), fs::directory_iterator()), 1) << c.name;
  }
  ::umask(oldMask);
}

}  // namespace
