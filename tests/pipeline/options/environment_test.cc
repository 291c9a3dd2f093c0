/*
 * Checks the driver-environment queries against a private driver folder. The fixture makes a fresh
 * temporary folder, points QVR7M_DRIVER_DIR at it and removes both in TearDown, so each test sees
 * only the files it writes. The tests cover the driver path with and without that override, the
 * SetupMode integer read from per-model property lists, and the version read from a copied shared
 * library. They also cover the application-version words and the byte layout of the environment
 * record built from the platform's OS, CPU and memory figures.
 */
#include "pipeline/options/environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/byte_order.h"
#include "platform/folders.h"
#include "platform/system_info.h"

namespace {

namespace fs = std::filesystem;

// QVR7M_BINARY_DIR is set by the build. Tests that need a library with a version note copy this
// file into the driver folder under a model's library name.
const std::string kLibrary = std::string(QVR7M_BINARY_DIR) + "/library/libQVR7mApi.so";

// A private driver folder named by QVR7M_DRIVER_DIR for the test's duration.
class DriverFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing six X characters in place, so it needs a writable buffer that
    // ends in exactly those characters. On success, pattern holds the name of the folder it
    // created.
    std::string pattern = (fs::temp_directory_path() / "qvr-driver-XXXXXX").string();
    // An assertion failure in SetUp stops the test, so no test body runs without its own folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // The overwrite flag 1 replaces any value inherited from the surrounding environment, so the
    // library under test reads this folder.
    setenv("QVR7M_DRIVER_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    // The variable is cleared so that later tests in the same process fall back to the default
    // driver folder.
    unsetenv("QVR7M_DRIVER_DIR");
    fs::remove_all(folder_);
  }
  void write(const std::string& name, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next call reads it. Binary mode keeps the text byte for byte.
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }

  fs::path folder_;
};

std::string plist(const std::string& body) {
  // Only the dict body varies between tests. The XML header and the single top-level dict stay the
  // same.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body + "</dict>\n</plist>\n";
}

TEST_F(DriverFolderTest, DriverPathFollowsTheOverride) {
  char path[260];
  // Filling with 'x' makes a missing terminator or a short write show up as stray characters in
  // the compared string.
  std::memset(path, 'x', sizeof path);
  QVR_GetDriverPath(path);
  // The result is the override folder with one trailing slash added.
  EXPECT_EQ(std::string(path), folder_.string() + "/");
  std::memset(path, 'x', sizeof path);
  ZEGetDriverPath(path);
  EXPECT_EQ(std::string(path), folder_.string() + "/");
  unsetenv("QVR7M_DRIVER_DIR");
  // With the variable gone, the path must equal driverFolder() exactly as that function returns
  // it.
  QVR_GetDriverPath(path);
  EXPECT_EQ(std::string(path), qvr::platform::driverFolder());
}

TEST_F(DriverFolderTest, SetupModeOfPropertyLists) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    int expected;
  };
  const std::string five = plist("<key>SetupMode</key>\n<integer>5</integer>\n");
  const std::string noKey = plist("<key>Other</key>\n<integer>5</integer>\n");
  const std::string text = plist("<key>SetupMode</key>\n<string>5</string>\n");
  const std::string nested = plist("<key>Inner</key><dict><key>SetupMode</key><integer>5</integer></dict>\n");
  // The first 90 characters are 39 for the XML declaration, 22 for the plist line, 7 for the dict
  // line and 21 for the key line. That leaves just the "<" of the integer element, so the document
  // is cut off.
  const std::string malformed = plist("<key>SetupMode</key>\n<integer>5</integer>\n").substr(0, 90);
  const Case cases[] = {
      {"value 5", five.c_str(), 5},
      {"missing key", noKey.c_str(), 0},
      {"missing file", nullptr, 0},
      {"wrong type", text.c_str(), 0},
      {"malformed XML", malformed.c_str(), 0},
      {"only in a nested dict", nested.c_str(), 0},
  };
  for (const Case& c : cases) {
    // Removing the file first keeps a list written for the previous case from leaking in. Removing
    // a file that is absent just returns false.
    fs::remove(folder_ / "QVR7m.plist");
    if (c.text) write("QVR7m.plist", c.text);
    // QVR_GetCustomMode(0x100) and GetCustomMode() must agree in every case, since both follow the
    // contents of QVR7m.plist.
    EXPECT_EQ(QVR_GetCustomMode(0x100), c.expected) << c.what;
    EXPECT_EQ(GetCustomMode(), c.expected) << c.what;
  }
}

TEST_F(DriverFolderTest, SetupModeIsPerModel) {
  write("QVR7m.plist", plist("<key>SetupMode</key><integer>5</integer>"));
  write("QV8.plist", plist("<key>SetupMode</key><integer>2</integer>"));
  write("QVR7IS.plist", plist("<key>SetupMode</key><integer>-3</integer>"));
  EXPECT_EQ(QVR_GetCustomMode(0x100), 5);
  EXPECT_EQ(QVR_GetCustomMode(0x1), 2);
  EXPECT_EQ(QVR_GetCustomMode(0x20), -3);
  // A list is read only for a single recognised model bit. 0x200 has no list here, 0x800 is no
  // model, and 0x101 sets two bits, so it yields 0 even though both matching lists exist.
  EXPECT_EQ(QVR_GetCustomMode(0x200), 0) << "no list";
  EXPECT_EQ(QVR_GetCustomMode(0x800), 0) << "not a model bit";
  EXPECT_EQ(QVR_GetCustomMode(0x101), 0) << "two model bits";
}

TEST_F(DriverFolderTest, LibraryVersionFromItsNote) {
  // The folder is still empty, so nothing can be read and the version is 0.
  EXPECT_EQ(GetDylibVersion(0x100), 0u) << "no library yet";
  ASSERT_TRUE(fs::exists(kLibrary)) << kLibrary << " is built with the project";
  fs::copy_file(kLibrary, folder_ / "libQVR7mApi.so");
  EXPECT_EQ(GetDylibVersion(0x100), qvr::platform::versionWord());
  // Other models read their own files, which are not here; 0x20 has none.
  EXPECT_EQ(GetDylibVersion(0x1), 0u);
  EXPECT_EQ(GetDylibVersion(0x20), 0u);
  EXPECT_EQ(GetDylibVersion(0), 0u);
  // A file of that name without the note.
  write("libQVR7mSPApi.so", "not a library");
  EXPECT_EQ(GetDylibVersion(0x200), 0u);
}

TEST_F(DriverFolderTest, AppVersionFillsOnlyMarkedWords) {
  fs::copy_file(kLibrary, folder_ / "libQVR7mApi.so");
  const uint32_t program = GetBundleVersion();
  EXPECT_EQ(program, qvr::platform::versionWord());

  // A word of all ones marks it to be filled. The marker also shows any word that would wrongly
  // stay untouched.
  uint32_t all[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  GetAppVersion(all, 0x100);
  EXPECT_EQ(all[0], program);
  // With model 0x100, words 0 and 2 receive the program version and word 1 receives the library
  // version.
  EXPECT_EQ(all[1], qvr::platform::versionWord());
  EXPECT_EQ(all[2], program);

  uint32_t some[3] = {7, 0xFFFFFFFF, 0};
  // Here only word 1 is marked. Words 0 and 2 keep 7 and 0, and word 1 becomes 0 because model
  // 0x20 has no library.
  GetAppVersion(some, 0x20);
  EXPECT_EQ(some[0], 7u);
  EXPECT_EQ(some[1], 0u) << "model 0x20 has no library";
  EXPECT_EQ(some[2], 0u);
}

TEST_F(DriverFolderTest, JobEnvironmentRecord) {
  fs::copy_file(kLibrary, folder_ / "libQVR7mApi.so");
  uint8_t record[76];
  // Every byte starts as 0xA5, so a byte the call never writes is visible. The record is 76 bytes
  // long.
  std::memset(record, 0xA5, sizeof record);
  // Bytes 0 to 3 are expected back unchanged: 4 followed by three zeros.
  record[0] = 4;
  record[1] = record[2] = record[3] = 0;
  // There are three little-endian version words at offsets 4, 8 and 12. The first two are marked
  // to be filled, and the third holds a value that must survive.
  qvr::store_le32(record + 4, 0xFFFFFFFF);
  qvr::store_le32(record + 8, 0xFFFFFFFF);
  qvr::store_le32(record + 12, 0x01020304);
  record[74] = record[75] = 0;
  QVR_SUB_OptionToEnvironData(record, 0x100);

  EXPECT_EQ(record[0], 4);
  EXPECT_EQ(qvr::load_le32(record + 4), qvr::platform::versionWord());
  EXPECT_EQ(qvr::load_le32(record + 8), qvr::platform::versionWord());
  EXPECT_EQ(qvr::load_le32(record + 12), 0x01020304u) << "a set word stays";
  // The 4 OS bytes sit at offset 16.
  const std::array<uint8_t, 4> os = qvr::platform::osVersion();
  EXPECT_EQ(0, std::memcmp(record + 16, os.data(), 4));

  char name[48];
  // The name buffer is pre-filled like the record, so bytes that cpuName leaves unwritten still
  // compare equal across all 48 bytes at offsets 20 to 67.
  std::memset(name, 0xA5, sizeof name);
  qvr::platform::cpuName(name);
  EXPECT_EQ(0, std::memcmp(record + 20, name, 48));

  const qvr::platform::MemoryFigures figures = qvr::platform::memoryFigures();
  // Three little-endian 16-bit memory figures sit at offsets 68, 70 and 72. The first is the
  // physical MB, the second is positive and the third is at least the second.
  EXPECT_EQ(qvr::load_le16(record + 68), figures.physicalMb);
  EXPECT_GT(qvr::load_le16(record + 70), 0);
  EXPECT_GE(qvr::load_le16(record + 72), qvr::load_le16(record + 70));
  // Bytes 74 and 75 were zeroed before the call and must stay zero.
  EXPECT_EQ(record[74], 0);
  EXPECT_EQ(record[75], 0);
}

// The same fields without the header and version words: OS bytes at 0, CPU name at 4 and memory
// figures from 52. That makes 58 bytes, so the 0x5A filler in bytes 58 to 63 must stay.
TEST(EnvironmentRecordTest, ShortRecordLeavesItsTail) {
  uint8_t record[64];
  std::memset(record, 0, sizeof record);
  std::memset(record + 58, 0x5A, 6);
  QVR_SUB_GetEnvironData(record);
  const std::array<uint8_t, 4> os = qvr::platform::osVersion();
  EXPECT_EQ(0, std::memcmp(record, os.data(), 4));
  char name[48];
  // Zero-filled here to match the zeroed record, as 0xA5 did in the fixture test.
  std::memset(name, 0, sizeof name);
  qvr::platform::cpuName(name);
  EXPECT_EQ(0, std::memcmp(record + 4, name, 48));
  EXPECT_EQ(qvr::load_le16(record + 52), qvr::platform::memoryFigures().physicalMb);
  for (int i = 58; i < 64; ++i) EXPECT_EQ(record[i], 0x5A) << i;

  uint16_t memory[3];
  GetMemory(memory);
  // GetMemory's first figure and GetOSVersion's bytes must match the record the previous call
  // filled.
  EXPECT_EQ(memory[0], qvr::load_le16(record + 52));
  uint8_t version[4];
  GetOSVersion(version);
  EXPECT_EQ(0, std::memcmp(version, os.data(), 4));
}

}  // namespace
