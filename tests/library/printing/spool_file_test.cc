/*
 * Tests the spool-file helpers, each test in its own temporary folder. They cover numbered
 * creation that passes over taken names and links, and a locked spool file that holds records
 * followed by an end marker. They also cover removal of old files of one extension and creation of
 * a shared folder. SetUp makes the folder with mkdtemp and TearDown deletes it with everything in
 * it, so no test sees another's files.
 */
#include "library/printing/spool_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace qvr {
namespace {

namespace fs = std::filesystem;

class SpoolFileTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in place, so pattern holds the real folder name afterwards. The
  // trailing slash lets tests append file names directly.
  void SetUp() override {
    char pattern[] = "/tmp/qvr-spool-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    dir_ = std::string(pattern) + "/";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Masking with 07777 keeps the permission and special bits and drops the file-type bits. A
  // failed fstat gives 0, which none of the modes compared here equals.
  static mode_t modeOf(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? st.st_mode & 07777 : 0;
  }
  // Reads the whole file as raw bytes; a missing file yields an empty vector.
  static std::vector<uint8_t> read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string dir_;
};

TEST_F(SpoolFileTest, NumbersAreNeverShared) {
  // A taken name and a planted link are both passed over; the link's target
  // is not touched.
  std::ofstream(dir_ + "100.tmp") << "someone else's";
  std::ofstream(dir_ + "target") << "keep";
  fs::create_symlink(dir_ + "target", dir_ + "101.tmp");
  // Number 100 is taken by a regular file and 101 by a symlink, so the first free number is 102.
  // The second call with the same start finds 102 taken and gets 103.
  NumberedFile a = createSpoolFile(dir_, 100);
  NumberedFile b = createSpoolFile(dir_, 100);
  ASSERT_GE(a.fd, 0);
  ASSERT_GE(b.fd, 0);
  EXPECT_EQ(a.number, 102u);
  EXPECT_EQ(b.number, 103u);
  EXPECT_EQ(a.path, dir_ + "102.tmp");
  // The link target still reads "keep", so creating past 101 did not write through the symlink.
  EXPECT_EQ(read(dir_ + "target"), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
  ::close(a.fd);
  ::close(b.fd);

  // The number 0 is no job id: a wrap skips it.
  NumberedFile c = createNumberedFile(dir_, 0, ".zeq7", 0600);
  EXPECT_EQ(c.number, 1u);
  EXPECT_EQ(modeOf(c.fd), 0600u);
  ::close(c.fd);
  // A missing parent folder and a 250-character path component must each give a negative
  // descriptor.
  EXPECT_LT(createNumberedFile(dir_ + "missing/", 5, ".tmp", 0600).fd, 0);
  EXPECT_LT(createNumberedFile(dir_ + std::string(250, 'x') + "/", 5, ".tmp", 0600).fd, 0);
}

TEST_F(SpoolFileTest, SpoolFileIsLockedReadableAndHoldsRecordsThenTheEndMarker) {
  NumberedFile file = createSpoolFile(dir_, 7);
  ASSERT_GE(file.fd, 0);
  // The file already reads 0444 while the returned descriptor can still write to it, because
  // permissions are checked only when a file is opened.
  EXPECT_EQ(modeOf(file.fd), 0444u);
  // Another open file description cannot take the lock while the writer has it.
  const int other = ::open(file.path.c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  // flock locks belong to open file descriptions, so this second open cannot take even a
  // non-blocking shared lock while the writer holds its lock.
  EXPECT_NE(::flock(other, LOCK_SH | LOCK_NB), 0);

  const uint8_t pixels[2 * 3 * 4] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                     13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
  ASSERT_TRUE(appendSpoolRecord(file.fd, 3, 2, 600, pixels));
  EXPECT_EQ(modeOf(file.fd), 0444u);
  ASSERT_TRUE(appendSpoolEnd(file.fd));
  ::close(file.fd);
  // Closing the writer's descriptor drops its lock, so the same shared attempt now succeeds.
  EXPECT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);
  ::close(other);

  const std::vector<uint8_t> bytes = read(file.path);
  // The expected size is a 16-byte header, the 2 * 3 * 4 = 24 pixel bytes and a 32-byte end marker
  // of zeros.
  ASSERT_EQ(bytes.size(), 16u + sizeof pixels + 32u);
  uint32_t header[4];
  std::memcpy(header, bytes.data(), sizeof header);
  EXPECT_EQ(header[0], 3u);
  EXPECT_EQ(header[1], 2u);
  // The header stores width 3, height 2, the 4 of the 2 * 3 * 4 buffer, and 600.
  EXPECT_EQ(header[2], 4u);
  EXPECT_EQ(header[3], 600u);
  EXPECT_EQ(std::memcmp(bytes.data() + 16, pixels, sizeof pixels), 0);
  for (std::size_t i = 16 + sizeof pixels; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(SpoolFileTest, ShortRecordLeavesTheFileWriteOnly) {
  NumberedFile file = createSpoolFile(dir_, 9);
  ASSERT_GE(file.fd, 0);
  const int readOnly = ::open(file.path.c_str(), O_RDONLY);
  ASSERT_GE(readOnly, 0);
  const uint8_t pixels[4] = {};
  // A descriptor that cannot take the bytes stands for a full disk.
  EXPECT_FALSE(appendSpoolRecord(readOnly, 1, 1, 0, pixels));
  // After the failed append the file's mode, read through the writer's descriptor, is write-only
  // 0222.
  EXPECT_EQ(modeOf(file.fd), 0222u);
  ::close(readOnly);
  ::close(file.fd);
}

TEST_F(SpoolFileTest, OldFilesOfTheExtensionGo) {
  const time_t now = ::time(nullptr);
  struct Case {
    const char* name;
    time_t age;
    bool removed;
  };
  // Only names ending in ".tmp" go. "5.x.tmp" is removed, while "3.zeq7" and "4.tmp.zeq7" stay
  // however old they are. "1.tmp", 86400 seconds old, is removed and "2.tmp", one second younger,
  // stays.
  const Case cases[] = {{"1.tmp", 86400, true},
                        {"2.tmp", 86399, false},
                        {"3.zeq7", 90000, false},
                        {"4.tmp.zeq7", 90000, false},
                        {"5.x.tmp", 90000, true}};
  for (const Case& c : cases) {
    const std::string path = dir_ + c.name;
    std::ofstream(path) << "x";
    // Access and modification times are both set, so the outcome does not depend on which of them
    // the cutoff reads.
    const timespec times[2] = {{now - c.age, 0}, {now - c.age, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  fs::create_directory(dir_ + "old.tmp");
  removeOldFiles(dir_, ".tmp", now - kSpoolMaxAge);
  for (const Case& c : cases) EXPECT_EQ(!fs::exists(dir_ + c.name), c.removed) << c.name;
  EXPECT_TRUE(fs::exists(dir_ + "old.tmp"));
}

TEST_F(SpoolFileTest, SharedFolderIsMadeOpenToAll) {
  // A plain mkdir under umask 022 would lose the group and other write bits. A 0777 result shows
  // the folder mode is set regardless of the umask.
  const mode_t old = ::umask(022);
  const std::string folder = dir_ + "a/b/cache/";
  EXPECT_TRUE(ensureSharedFolder(folder));
  ::umask(old);
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0777u);
  ASSERT_EQ(::chmod(folder.c_str(), 0750), 0);
  // A second call on an existing folder returns true and does not touch its mode.
  EXPECT_TRUE(ensureSharedFolder(folder));  // an existing folder keeps its mode
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

}  // namespace
}  // namespace qvr
