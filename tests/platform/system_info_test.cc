/*
 * Checks the parsers for the kernel release, /proc/meminfo and /proc/cpuinfo on fixed text, then
 * their live counterparts on this machine. Because the parsers take text, the cases can reach
 * overflow, missing lines and malformed numbers. The live calls are checked only against the
 * parsers or for plausible ranges.
 */
#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <array>
#include <cctype>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

namespace {

using qvr::platform::MemoryFigures;

struct ReleaseCase {
  const char* release;
  std::array<uint8_t, 4> expected;
};

// Names each parameter by its release text in gtest output instead of a byte dump.
void PrintTo(const ReleaseCase& c, std::ostream* os) {
  *os << '"' << c.release << '"';
}

class OsVersionTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(OsVersionTest, FromRelease) {
  EXPECT_EQ(qvr::platform::osVersionFromRelease(GetParam().release), GetParam().expected) << GetParam().release;
}

// The result is {1, major, minor, patch}. Parsing stops at the first non-digit and drops a fourth
// number. A part above 255 saturates, so "4.19.300" gives {1, 4, 19, 255}. Text without a leading
// number gives {1, 0, 0, 0}.
INSTANTIATE_TEST_SUITE_P(Releases, OsVersionTest,
                         ::testing::Values(ReleaseCase{"6.1.0-18-amd64", {1, 6, 1, 0}},
                                           ReleaseCase{"5.15.153.1-microsoft", {1, 5, 15, 153}},
                                           ReleaseCase{"6.1", {1, 6, 1, 0}}, ReleaseCase{"4.19.300", {1, 4, 19, 255}},
                                           ReleaseCase{"6.1.0.7", {1, 6, 1, 0}}, ReleaseCase{"3.x", {1, 3, 0, 0}},
                                           ReleaseCase{"linux", {1, 0, 0, 0}}, ReleaseCase{"", {1, 0, 0, 0}}));

TEST(OsVersionTest, RunningKernel) {
  utsname name{};
  ASSERT_EQ(uname(&name), 0);
  EXPECT_EQ(qvr::platform::osVersion(), qvr::platform::osVersionFromRelease(name.release));
  // Index 1 is the major number; a running kernel's major is nonzero, so 0 here means the release
  // failed to parse.
  EXPECT_NE(qvr::platform::osVersion()[1], 0) << name.release;
}

// All figures are in kB. MemAvailable is set to free plus inactive, and Active(anon) to half of
// active. The four fixed wired lines add up to 4096 kB, which is 4 MB.
std::string meminfo(uint64_t totalKb, uint64_t freeKb, uint64_t activeKb, uint64_t inactiveKb) {
  std::ostringstream text;
  text << "MemTotal:       " << totalKb << " kB\n"
       << "MemFree:        " << freeKb << " kB\n"
       << "MemAvailable:   " << freeKb + inactiveKb << " kB\n"
       << "Active:         " << activeKb << " kB\n"
       << "Inactive:       " << inactiveKb << " kB\n"
       << "Active(anon):   " << activeKb / 2 << " kB\n"
       << "Unevictable:    1024 kB\n"
       << "SUnreclaim:     2048 kB\n"
       << "KernelStack:    512 kB\n"
       << "PageTables:     512 kB\n";
  return text.str();
}

struct MemoryCase {
  const char* what;
  std::string text;
  uint16_t physical, free, all;
};

void PrintTo(const MemoryCase& c, std::ostream* os) {
  *os << '"' << c.what << '"';
}

// Readable test names from the case descriptions.
template <typename Info>
std::string caseName(const Info& info) {
  std::string name;
  // gtest accepts only letters, digits and '_' in test names, so "16 GiB" becomes "16_GiB".
  for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class MeminfoTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MeminfoTest, Figures) {
  const MemoryCase& c = GetParam();
  const std::optional<MemoryFigures> figures = qvr::platform::memoryFromMeminfo(c.text);
  ASSERT_TRUE(figures) << c.what;
  EXPECT_EQ(figures->physicalMb, c.physical) << c.what;
  EXPECT_EQ(figures->freeMb, c.free) << c.what;
  EXPECT_EQ(figures->allPagesMb, c.all) << c.what;
}

constexpr uint64_t kGiBinKb = 1024 * 1024;

// Per these cases, free comes from MemFree, not MemAvailable. All pages is free + Active +
// Inactive + the four wired lines. For 16 GiB that is 8192 + 2048 + 4096 + 4 = 14340 MB. Each
// figure caps at 0xFFFF; in "64 GiB saturates", 64512 + 2048 + 4 overflows the cap. Absent wired
// lines add nothing, and Active(file) is not read as Active.
INSTANTIATE_TEST_SUITE_P(
    Hosts, MeminfoTest,
    ::testing::Values(
        // 4096 MB wired (1024 + 2048 + 512 + 512 kB = 4 MB) on top of the lists.
        MemoryCase{"16 GiB", meminfo(16 * kGiBinKb, 8 * kGiBinKb, 2 * kGiBinKb, 4 * kGiBinKb), 16384, 8192, 14340},
        MemoryCase{"just below 64 GiB", meminfo(64 * kGiBinKb - 1024, 1024, 0, 0), 65535, 1, 5},
        // 64 GiB is 65536 MB: a plain 16-bit store would read 0.
        MemoryCase{"64 GiB saturates", meminfo(64 * kGiBinKb, 63 * kGiBinKb, 0, 2 * kGiBinKb), 0xFFFF, 64512, 0xFFFF},
        MemoryCase{"1 TiB saturates", meminfo(1024 * kGiBinKb, 512 * kGiBinKb, 256 * kGiBinKb, 256 * kGiBinKb), 0xFFFF,
                   0xFFFF, 0xFFFF},
        MemoryCase{"only MemTotal", "MemTotal: 2048 kB\n", 2, 0, 0},
        MemoryCase{"absurd numbers",
                   "MemTotal: 999999999999999999999999999 kB\nMemFree: 18446744073709551615 kB\n"
                   "Active: 18446744073709551615 kB\n",
                   0xFFFF, 0xFFFF, 0xFFFF},
        MemoryCase{"prefix names do not count", "MemTotalX: 9 kB\nMemTotal: 1048576 kB\nActive(file): 1048576 kB\n",
                   1024, 0, 0}),
    caseName<::testing::TestParamInfo<MeminfoTest::ParamType>>);

// With no numeric MemTotal, no figures come back at all, whatever else parses.
TEST(MeminfoTest, WithoutTotalNothing) {
  EXPECT_FALSE(qvr::platform::memoryFromMeminfo(""));
  EXPECT_FALSE(qvr::platform::memoryFromMeminfo("MemFree: 10 kB\n"));
  EXPECT_FALSE(qvr::platform::memoryFromMeminfo("MemTotal: kB\n"));
}

TEST(MeminfoTest, RunningMachine) {
  const MemoryFigures figures = qvr::platform::memoryFigures();
  EXPECT_GT(figures.physicalMb, 0);
  EXPECT_LE(figures.freeMb, figures.physicalMb);
  EXPECT_GE(figures.allPagesMb, figures.freeMb);
}

// The "model name" value has its trailing blanks trimmed. A missing line or an empty value gives
// "".
TEST(CpuNameTest, ModelNameOfCpuinfo) {
  EXPECT_EQ(qvr::platform::cpuModelFromCpuinfo("processor\t: 0\nvendor_id\t: X\nmodel name\t: Some CPU @ 2GHz  \n"),
            "Some CPU @ 2GHz");
  EXPECT_EQ(qvr::platform::cpuModelFromCpuinfo("processor\t: 0\nBogoMIPS\t: 50.00\n"), "");
  EXPECT_EQ(qvr::platform::cpuModelFromCpuinfo("model name:"), "");
}

// The kernel's "model name" may differ from the processor's own brand string
// (hypervisors rename it), so only the form of the name is checked.
TEST(CpuNameTest, BrandStringOrVendor) {
  // The '#' fill shows which bytes cpuName leaves unwritten.
  char name[48];
  std::memset(name, '#', sizeof name);
  const std::size_t written = qvr::platform::cpuName(name);
  // cpuName writes either 12 bytes or all 48; in the 12-byte case the tail must stay untouched.
  if (written == 12) {
    EXPECT_EQ(std::string(name + 12, name + 48), std::string(36, '#')) << "the rest stays as it was";
  } else {
    ASSERT_EQ(written, 48u);
  }
  // strnlen stops at the first NUL, since the written bytes may be NUL-padded.
  const std::string text(name, strnlen(name, written));
  EXPECT_NE(text.find_first_not_of(' '), std::string::npos) << "a name, not blanks";
  for (char c : text) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "printable: " << text;
  char again[48];
  std::memcpy(again, name, sizeof again);
  // A second call must write the same bytes.
  qvr::platform::cpuName(again);
  EXPECT_EQ(0, std::memcmp(name, again, sizeof name));
}

}  // namespace
