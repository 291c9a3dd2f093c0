/*
 * Checks the folder and version helpers: driverFolder under each QVR7M_DRIVER_DIR case,
 * cacheFolder with and without QVR7M_CACHE_DIR, and that versionWord packs the four parts of
 * versionText.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct FolderCase {
  const char* override;  // nullptr: unset
  std::string expected;
};

class DriverFolderTest : public ::testing::TestWithParam<FolderCase> {};

// Sets or clears the variable per case and clears it afterwards, so later tests see the default.
TEST_P(DriverFolderTest, OverrideRules) {
  const FolderCase& c = GetParam();
  if (c.override) {
    setenv("QVR7M_DRIVER_DIR", c.override, 1);
  } else {
    unsetenv("QVR7M_DRIVER_DIR");
  }
  EXPECT_EQ(qvr::platform::driverFolder(), c.expected);
  unsetenv("QVR7M_DRIVER_DIR");
}

// In the last case, an override of 201 characters falls back to the default.
const std::string kLong(201, 'a');

INSTANTIATE_TEST_SUITE_P(Cases, DriverFolderTest,
                         ::testing::Values(FolderCase{nullptr, "/Library/Printers/Vantor/QV/"},
                                           FolderCase{"", "/Library/Printers/Vantor/QV/"},
                                           FolderCase{"/tmp/drv", "/tmp/drv/"}, FolderCase{"/tmp/drv/", "/tmp/drv/"},
                                           FolderCase{kLong.c_str(), "/Library/Printers/Vantor/QV/"}));

TEST(CacheFolderTest, DefaultAndOverride) {
  unsetenv("QVR7M_CACHE_DIR");
  EXPECT_EQ(qvr::platform::cacheFolder(), "/library/caches/com.vantor.qvr7m/");
  setenv("QVR7M_CACHE_DIR", "/tmp/cache", 1);
  EXPECT_EQ(qvr::platform::cacheFolder(), "/tmp/cache/");
  unsetenv("QVR7M_CACHE_DIR");
}

TEST(VersionTest, WordMatchesText) {
  unsigned major = 0, minor = 0, patch = 0, build = 0;
  ASSERT_EQ(std::sscanf(qvr::platform::versionText(), "%u.%u.%u.%u", &major, &minor, &patch, &build), 4);
  EXPECT_EQ(qvr::platform::versionWord(), major << 24 | minor << 16 | patch << 8 | build);
}

}  // namespace
