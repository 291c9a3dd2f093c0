/*
 * Tests the log file helpers. logSerialPart takes part of the printer serial and makes it usable
 * in a file name, logFileName builds the name from that part and a UTC time, and isCreateFile
 * opens the target for writing.
 */
#include "apps/maintenance/pages/settings/log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qvr::mainte {
namespace {

// The serial is cut to its first eight characters and then to their last four: "ABCDEFGHIJK" gives
// ABCDEFGH, then EFGH. Dots, slashes, backslashes and a two-byte character each become one "_".
TEST(LogFile, SerialPartIsCutThenCleaned) {
  const struct {
    const char* serial;
    const char* part;
  } cases[] = {
      {"A0000000", "0000"}, {"12345", "2345"},   {"123", "123"},           {"ABCDEFGHIJK", "EFGH"}, {"", ""},
      {"../../x", "___x"},  {"ab/..\\", "____"}, {"A0\xC3\xA9-x", "0_-x"},  // a two-byte character is one "_"
  };
  for (const auto& c : cases) EXPECT_EQ(logSerialPart(c.serial), c.part) << c.serial;
}

TEST(LogFile, NameCarriesTheUtcMinute) {
  // 2026-12-14 21:45:59 UTC
  EXPECT_EQ(logFileName("A0000000", 1797284759), "QVR-7m_xxxx0000_261214_2145.log");
  // The path characters of "../../x" reach the name only as underscores, so this name carries no
  // slash.
  EXPECT_EQ(logFileName("../../x", 1797284759), "QVR-7m_xxxx___x_261214_2145.log");
}

// An existing file is truncated to zero bytes. A path whose folder is missing returns false and
// the folder is not created.
TEST(LogFile, CreatesOrTruncatesOnlyInAnExistingFolder) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qvr_log_file_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "a.log").string();
  std::ofstream(path) << "old";
  EXPECT_TRUE(isCreateFile(path));
  EXPECT_EQ(std::filesystem::file_size(path), 0u);
  EXPECT_FALSE(isCreateFile((dir / "missing" / "a.log").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qvr::mainte
