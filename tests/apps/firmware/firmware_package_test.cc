#include "apps/firmware/firmware_package.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/apps/firmware/fake_printer.h"

namespace qvr::firmup {
namespace {

using test::packagePath;
using test::readFile;

const std::map<std::string, PackageCheck> kStepNames = {
    {"passed", PackageCheck::kPassed},
    {"too_short", PackageCheck::kTooShort},
    {"model_code", PackageCheck::kModelCode},
    {"format_tag", PackageCheck::kFormatTag},
    {"crc_area", PackageCheck::kCrcArea},
    {"part_range", PackageCheck::kPartRange},
    {"crc_mismatch", PackageCheck::kCrcMismatch},
};

// Every generated package stops the check at the step the generator names.
TEST(FirmwarePackage, GeneratedPackagesFailAtTheirOwnStep) {
  std::ifstream cases(packagePath("cases.txt"));
  ASSERT_TRUE(cases) << "generated packages missing";
  std::string name, step;
  int count = 0;
  while (cases >> name >> step) {
    SCOPED_TRACE(name);
    ASSERT_EQ(kStepNames.count(step), 1u) << step;
    FirmwarePackage package;
    package.setFirmFile(packagePath(name));
    EXPECT_EQ(package.checkFile(), kStepNames.at(step) == PackageCheck::kPassed);
    EXPECT_EQ(package.lastCheck(), kStepNames.at(step));
    EXPECT_EQ(package.bytes().empty(), kStepNames.at(step) != PackageCheck::kPassed);
    ++count;
  }
  EXPECT_GE(count, 14);
}

TEST(FirmwarePackage, PathsThatNameNoPackageFileFailFirst) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qzd-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "fifo.qzd").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (dir / "link.qzd").string();
  std::filesystem::create_symlink(packagePath("intact.qzd"), link);
  for (const std::string& path : {std::string(), (dir / "missing.qzd").string(), dir.string(), fifo}) {
    SCOPED_TRACE(path);
    FirmwarePackage package;
    package.setFirmFile(path);
    EXPECT_FALSE(package.checkFile());
    EXPECT_EQ(package.lastCheck(), PackageCheck::kNoFile);
  }
  FirmwarePackage linked;
  linked.setFirmFile(link);
  EXPECT_TRUE(linked.checkFile());
  if (::geteuid() != 0) {
    const std::string locked = (dir / "locked.qzd").string();
    std::filesystem::copy_file(packagePath("intact.qzd"), locked);
    ::chmod(locked.c_str(), 0);
    FirmwarePackage package;
    package.setFirmFile(locked);
    EXPECT_FALSE(package.checkFile());
    EXPECT_EQ(package.lastCheck(), PackageCheck::kUnreadable);
  }
  std::filesystem::remove_all(dir);
}

TEST(FirmwarePackage, Crc16IsGenibus) {
  const std::string digits = "123456789";
  EXPECT_EQ(crc16({reinterpret_cast<const uint8_t*>(digits.data()), digits.size()}), 0xD64E);
  EXPECT_EQ(crc16({}), 0);
}

TEST(FirmwarePackage, VersionText) {
  EXPECT_EQ(versionText(0x01020003), "1.02.0003");
  EXPECT_EQ(versionText(0x00010000), "0.01.0000");
  // Bits 28-31 are no part of the version.
  EXPECT_EQ(versionText(0xFFFFFFFF), "F.FF.FFFF");
  EXPECT_EQ(versionText(0x1A0BC0DE), "A.0B.C0DE");
}

TEST(FirmwarePackage, ReadsVersionsAndPartData) {
  FirmwarePackage package;
  package.setFirmFile(packagePath("intact.qzd"));
  ASSERT_TRUE(package.checkFile());
  EXPECT_EQ(package.getFileVersion(), 0x01020003u);
  EXPECT_EQ(package.versions(),
            (std::array<uint32_t, kPartCount>{0x01020003, 0x01010000, 0x00030004, 0x00010001, 0x02000010, 0x01000000}));
  EXPECT_EQ(package.getUInt32(104), 0x01020003u);
  EXPECT_EQ(package.getUInt16(57), 0x0400);
  // The generator lays the six parts one after the other behind the header.
  const std::vector<uint8_t> file = readFile(packagePath("intact.qzd"));
  std::vector<uint8_t> joined;
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < kPartCount; ++i) {
    const auto data = package.partData(i);
    sizes.push_back(data.size());
    joined.insert(joined.end(), data.begin(), data.end());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{41, 16, 7, 5, 12, 3}));
  EXPECT_EQ(joined, std::vector<uint8_t>(file.begin() + kMinimumPackageSize, file.end()));
  // Indexes outside the bytes read 0 instead of running off the end.
  EXPECT_EQ(package.getUInt32(static_cast<int>(file.size() / 4)), 0u);
  EXPECT_EQ(package.getUInt16(-1), 0);
  EXPECT_TRUE(package.partData(kPartCount).empty());
}

// Caps the process's address space at what it uses now plus `margin` bytes,
// for the object's lifetime (the sanitizers' large reservations count in
// what it uses now).
class AddressSpaceCap {
 public:
  explicit AddressSpaceCap(uint64_t margin) {
    ::getrlimit(RLIMIT_AS, &saved_);
    std::ifstream status("/proc/self/status");
    std::string line;
    uint64_t usedKb = 0;
    while (std::getline(status, line)) {
      if (line.rfind("VmSize:", 0) == 0) usedKb = std::stoull(line.substr(7));
    }
    rlimit cap = saved_;
    cap.rlim_cur = usedKb * 1024 + margin;
    applied_ = usedKb != 0 && ::setrlimit(RLIMIT_AS, &cap) == 0;
  }
  ~AddressSpaceCap() { ::setrlimit(RLIMIT_AS, &saved_); }
  bool applied() const { return applied_; }

 private:
  rlimit saved_{};
  bool applied_ = false;
};

// A file chosen by mistake is judged by its size and its first bytes: one
// over the limit, or one without a package header, is refused without being
// read into memory (64 MiB of room would not hold it).
TEST(FirmwarePackage, LargeFilesAreRefusedWithoutBeingReadWhole) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qzd-big-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const struct {
    const char* name;
    uint64_t size;
    PackageCheck step;
  } cases[] = {{"four_gib.qzd", uint64_t{4} << 30, PackageCheck::kTooLarge},
               {"over_limit.qzd", kMaximumPackageSize + 1, PackageCheck::kTooLarge},
               {"zeros.qzd", uint64_t{256} << 20, PackageCheck::kModelCode}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sparse: nothing of it is stored or read back from a disk.
    const std::string path = (dir / c.name).string();
    std::ofstream(path).close();
    std::filesystem::resize_file(path, c.size);
    FirmwarePackage package;
    package.setFirmFile(path);
    AddressSpaceCap cap(uint64_t{64} << 20);
    ASSERT_TRUE(cap.applied());
    EXPECT_FALSE(package.checkFile());
    EXPECT_EQ(package.lastCheck(), c.step);
    EXPECT_TRUE(package.bytes().empty());
  }
  std::filesystem::remove_all(dir);
}

// A later choice that fails leaves nothing of the earlier package behind.
TEST(FirmwarePackage, FailedCheckDropsEarlierPackage) {
  FirmwarePackage package;
  package.setFirmFile(packagePath("intact.qzd"));
  ASSERT_TRUE(package.checkFile());
  package.getFileVersion();
  package.setFirmFile(packagePath("crc_mismatch.qzd"));
  EXPECT_FALSE(package.checkFile());
  EXPECT_TRUE(package.bytes().empty());
  EXPECT_TRUE(package.partData(0).empty());
  EXPECT_EQ(package.getFileVersion(), 0u);
}

}  // namespace
}  // namespace qvr::firmup
