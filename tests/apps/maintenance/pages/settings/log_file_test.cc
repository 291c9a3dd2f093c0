/*
 * Checks the log-file helpers against fixed inputs. logSerialPart keeps the last four characters
 * of the serial's first eight, so "ABCDEFGHIJK" gives "EFGH" and "12345" gives "2345", and turns
 * dots, slashes, backslashes and each non-ASCII character into one '_'. logFileName builds the
 * name from that part and the clock's UTC minute. isCreateFile probes a path without touching
 * files, and defaultLogFolder picks the desktop only when it is a directory.
 */
#include "apps/maintenance/pages/settings/log_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qvr::mainte {
namespace {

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
  // Even the serial "../../x" gives a name with no path separators, so the log cannot leave its
  // folder.
  EXPECT_EQ(logFileName("../../x", 1797284759), "QVR-7m_xxxx___x_261214_2145.log");
}

// The check before a download neither truncates an earlier log of the same
// name nor leaves an empty file behind.
TEST(LogFile, CheckTouchesNoFileAndLeavesNone) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qvr_log_file_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string earlier = (dir / "a.log").string();
  std::ofstream(earlier) << "old";
  const auto written = std::filesystem::last_write_time(earlier);
  // The probe succeeds on an existing log, and the size and write-time checks below show it was
  // neither truncated nor rewritten.
  EXPECT_TRUE(isCreateFile(earlier));
  EXPECT_TRUE(isCreateFile((dir / "b.log").string()));
  EXPECT_EQ(std::filesystem::file_size(earlier), 3u);
  EXPECT_EQ(std::filesystem::last_write_time(earlier), written);
  EXPECT_FALSE(std::filesystem::exists(dir / "b.log"));
  // Only a.log remains, so probing b.log left no file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  // A path in a missing folder and an empty path both fail.
  EXPECT_FALSE(isCreateFile((dir / "missing" / "a.log").string()));
  EXPECT_FALSE(isCreateFile(""));
  std::filesystem::remove_all(dir);
}

// Many homes have no desktop folder: the home folder is offered then.
TEST(LogFile, DefaultFolderIsTheDesktopWhenItExistsElseHome) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("qvr_log_home_" + std::to_string(getpid()));
  std::filesystem::create_directories(home / "Desktop");
  std::ofstream(home / "Plain") << "a file";
  const std::string desktop = (home / "Desktop").string(), plain = (home / "Plain").string(),
                    missing = (home / "Missing").string();
  const struct {
    std::string desktop;
    std::string offered;
  } cases[] = {{desktop, desktop}, {missing, home.string()}, {plain, home.string()}, {"", home.string()}};
  for (const auto& c : cases) EXPECT_EQ(defaultLogFolder(c.desktop, home.string()), c.offered) << c.desktop;
  std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace qvr::mainte
