// The maintenance utility's test prints as the build left them in its
// resource folder: each checked by the job-format walker and loaded by the
// job-file reader, with the inks its task adjusts and nothing else; and the
// generator failing a job without leaving a file behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "library/jobfile/zep_file.h"
#include "platform/resource_folder.h"
#include "tests/pipeline/job_walker_fixture.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;

enum Ink : unsigned { kColour = 1, kWhite = 2, kSpecial = 4 };

struct Print {
  const char* name;
  unsigned inks;
};
void PrintTo(const Print& p, std::ostream* out) {
  *out << p.name;
}

// The names the wizard sends and the inks each print must carry.
constexpr Print kPrints[] = {
    {"ColorAdjustColor", kColour},
    {"FireColor1", kColour},
    {"FireColor2", kColour},
    {"SameColor", kColour},
    {"PlatenFeeding1", kColour},
    {"PlatenFeeding2", kColour},
    {"ColorAdjustWhite", kWhite},
    {"FireWhite1", kWhite},
    {"FireWhite2", kWhite},
    {"SameWhite", kWhite},
    {"SetPosColor1", kWhite | kColour},
    {"SetPosColor2", kWhite | kColour},
    {"ColorAdjustSpecial", kSpecial},
    {"FireSpecial1", kSpecial},
    {"FireSpecial2", kSpecial},
    {"SameSpecial", kSpecial},
    {"SetPosSpecial1", kSpecial | kWhite},
    {"SetPosSpecial2", kSpecial | kWhite},
};

// Ink flags of the job start block.
uint8_t inkFlagsOf(unsigned inks) {
  uint8_t flags = (inks & kWhite) ? 0x04 : 0;
  if ((inks & kColour) || (inks & kSpecial)) flags |= 0x10;  // special rides on a colour job
  if (inks & kSpecial) flags |= 0x40;
  return flags;
}

uint64_t dotsOf(const test::DotRecord& d) {
  return uint64_t{d.large} + d.medium + d.small;
}

// Dots by ink from the trailer's counts: the dot-count command carries the
// white totals in its records 0 to 3 and K, M, C, Y in 4 to 7; the special
// command the two special inks.
struct Dots {
  uint64_t white = 0, colour = 0, special = 0;
};
Dots dotsOf(const test::JobSummary& job) {
  Dots d;
  if (job.dots.size() == 8) {
    d.white = dotsOf(job.dots[0]);
    for (int i = 4; i < 8; ++i) d.colour += dotsOf(job.dots[i]);
  }
  for (const auto& r : job.specialDots) d.special += dotsOf(r);
  return d;
}

class TestPrintsTest : public ::testing::TestWithParam<Print> {
 protected:
  static void SetUpTestSuite() { ::setenv("QVR7M_RESOURCE_DIR", QVR7M_BINARY_DIR "/resources/", 1); }
  static void TearDownTestSuite() { ::unsetenv("QVR7M_RESOURCE_DIR"); }
};

TEST_P(TestPrintsTest, IsAWholeJobWithTheInksOfItsTask) {
  const Print& p = GetParam();
  const std::string path = platform::resourceFolder() + p.name + ".zeq7";
  ASSERT_TRUE(fs::is_regular_file(path)) << path;

  const test::JobWalk walk = test::walkJobFile(path);
  ASSERT_TRUE(walk.ok) << walk.error;
  const test::JobSummary& job = walk.job;
  EXPECT_EQ(job.inkFlags, inkFlagsOf(p.inks));
  EXPECT_EQ(job.jobName, p.name);
  EXPECT_EQ(job.platenName.substr(0, 5), "7 x 8");
  EXPECT_EQ(job.copies, 1);
  EXPECT_TRUE(job.hasPreview);
  EXPECT_EQ(job.hasSpecialDots, (p.inks & kSpecial) != 0);

  const Dots dots = dotsOf(job);
  EXPECT_EQ(dots.colour > 0, (p.inks & kColour) != 0);
  EXPECT_EQ(dots.white > 0, (p.inks & kWhite) != 0);
  EXPECT_EQ(dots.special > 0, (p.inks & kSpecial) != 0);

  CZepFile zep(path.c_str());
  char message[256] = {};
  uint32_t background = 0;
  ASSERT_EQ(zep.LoadData(message, 0, &background, 0, 0, 0, 0), 0) << message;
  EXPECT_EQ(zep.mInkFlags, job.inkFlags);
  EXPECT_EQ(zep.mResolutionIndex, 1);
  EXPECT_EQ(zep.mHorizontalDpi, 1200);
  EXPECT_EQ(zep.mVerticalDpi, 1200);
  EXPECT_EQ(zep.mLayers, static_cast<int>(job.layers.size()) + 1);
  EXPECT_EQ(zep.GetLayerCount(), job.layerCount);
  EXPECT_EQ(zep.whitePlane(zep.mLayers - 1) != nullptr, (p.inks & kWhite) != 0);
}

INSTANTIATE_TEST_SUITE_P(Resources, TestPrintsTest, ::testing::ValuesIn(kPrints),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs a command line through the shell; returns its exit status and output.
int run(const std::string& command, std::string* output) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 256> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe)) *output += chunk.data();
  const int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TestPrintGenerator, AJobThatCannotBeMadeNamesItsFileAndLeavesNothing) {
  // An empty driver folder has no colour resources: the first job's
  // pipeline cannot open.
  const fs::path dir = fs::temp_directory_path() / ("qvr-testprints-" + std::to_string(::getpid()));
  fs::create_directories(dir / "driver");
  fs::create_directories(dir / "out");
  // A stale file of an earlier build must not survive either.
  {
    std::FILE* stale = std::fopen((dir / "out" / "ColorAdjustColor.zeq7").c_str(), "w");
    std::fclose(stale);
  }

  std::string output;
  const int status =
      run("QVR7M_DRIVER_DIR=" + (dir / "driver").string() + "/ " QVR7M_TESTPRINTS_TOOL " " + (dir / "out").string(),
          &output);
  EXPECT_EQ(status, 2);
  EXPECT_NE(output.find("ColorAdjustColor.zeq7"), std::string::npos) << output;
  EXPECT_NE(output.find("pipeline code -25"), std::string::npos) << output;
  EXPECT_TRUE(fs::is_empty(dir / "out"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qvr
