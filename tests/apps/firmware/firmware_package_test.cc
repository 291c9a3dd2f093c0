#include "apps/firmware/firmware_package.h"

#include <gtest/gtest.h>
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
