// The generated driver folder: every file the resource selection and the
// colour stages can pick is there and opens with its reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "pipeline/colour/calibration.h"
#include "pipeline/colour/colour_adjust.h"
#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour/lut_rgb_to_ink.h"
#include "pipeline/colour/white_amount.h"
#include "pipeline/colour_fixture.h"
#include "platform/byte_order.h"

namespace {

using qvr::test::generatedDriverFolder;

// Lookup tables the selection names, with the special and white flags that
// their names imply.
struct LutName {
  const char* name;
  // Both flags are 0 or 1 and go straight into OpenZELutParam_OutCMYKW. The first test derives
  // each table's ink count from them as 4 + 2 * special + white.
  int8_t special, white;
};
const LutName kLuts[] = {
    {"QVR7mN_HR_WCMY_OFF.zel", 0, 1},
    {"QVR7mN_WCMY_OFF.zel", 0, 1},
    {"QVR7mN_HR_WFLCMY.zel", 1, 1},
    {"QVR7mN_HR_WCMY.zel", 0, 1},
    {"QVR7mN_WCMY.zel", 0, 1},
    {"QVR7mN_HR_WSPCMY_NATURAL_NONBLEED.zel", 1, 1},
    {"QVR7mN_HR_WSPCMY_NATURAL.zel", 1, 1},
    {"QVR7mN_HR_WSPCMY_NONBLEED.zel", 1, 1},
    {"QVR7mN_HR_WSPCMY.zel", 1, 1},
    {"QVR7mN_HR_WFLCMYK.zel", 1, 1},
    {"QVR7mN_HR_WCMYK.zel", 0, 1},
    {"QVR7mN_WCMYK.zel", 0, 1},
    {"QVR7mN_HR_WSPCMYK_NATURAL_DTF.zel", 1, 1},
    {"QVR7mN_HR_WSPCMYK_DTF.zel", 1, 1},
    {"QVR7mN_HR_WSPCMYK_NATURAL_NONBLEED.zel", 1, 1},
    {"QVR7mN_HR_WSPCMYK_NATURAL.zel", 1, 1},
    {"QVR7mN_HR_WSPCMYK_NONBLEED.zel", 1, 1},
    {"QVR7mN_HR_WSPCMYK.zel", 1, 1},
    {"QVR7mN_HR_FLCO.zel", 1, 0},
    {"QVR7mN_CO.zel", 0, 0},
    {"QVR7mN_HR_SPCO_NATURAL.zel", 1, 0},
    {"QVR7mN_HR_SPCO.zel", 1, 0},
    {"QVR7mN_HR_CO.zel", 0, 0},
};

// One calibration to open. The colour count is passed to the reader and bounds the per-plane
// checks, and white decides whether the white curve is checked too.
struct CalName {
  const char* name;
  int colourCount;
  bool white;
};
// QVR7mC_SP.zec appears twice, so the same file is opened once with 4 colours and once with 6.
const CalName kCalibrations[] = {
    {"QVR7mC_SP.zec", 4, false},          {"QVR7mC_SP.zec", 6, false},
    {"QVR7mC_HR06_FLSP.zec", 6, false},   {"QVR7mC_HR06_SPSP.zec", 6, false},
    {"QVR7mC_HR06_SP.zec", 4, false},     {"QVR7mC_HR09_FLSP.zec", 6, false},
    {"QVR7mC_HR09_SPSP.zec", 6, false},   {"QVR7mC_HR09_SP.zec", 4, false},
    {"QVR7mC_HR_FLSP.zec", 6, false},     {"QVR7mC_HR_SPSP.zec", 6, false},
    {"QVR7mC_HR_SP.zec", 4, false},       {"QVR7mN_HR_WCMY_OFF.zec", 4, true},
    {"QVR7mN_WCMY_OFF.zec", 4, true},     {"QVR7mN_WCMY.zec", 4, true},
    {"QVR7mN_HR06_WFLCMY.zec", 6, true},  {"QVR7mN_HR06_WSPCMY.zec", 6, true},
    {"QVR7mN_HR06_WCMY.zec", 4, true},    {"QVR7mN_HR09_WFLCMY.zec", 6, true},
    {"QVR7mN_HR09_WSPCMY.zec", 6, true},  {"QVR7mN_HR09_WCMY.zec", 4, true},
    {"QVR7mN_HR_WFLCMY.zec", 6, true},    {"QVR7mN_HR_WSPCMY.zec", 6, true},
    {"QVR7mN_HR_WCMY.zec", 4, true},      {"QVR7mN_WCMYK.zec", 4, true},
    {"QVR7mN_HR06_WFLCMYK.zec", 6, true}, {"QVR7mN_HR06_WSPCMYK.zec", 6, true},
    {"QVR7mN_HR06_WCMYK.zec", 4, true},   {"QVR7mN_HR09_WFLCMYK.zec", 6, true},
    {"QVR7mN_HR09_WSPCMYK.zec", 6, true}, {"QVR7mN_HR09_WCMYK.zec", 4, true},
    {"QVR7mN_HR_WFLCMYK.zec", 6, true},   {"QVR7mN_HR_WSPCMYK_DTF.zec", 6, true},
    {"QVR7mN_HR_WCMYK_DTF.zec", 4, true}, {"QVR7mN_HR_WSPCMYK.zec", 6, true},
    {"QVR7mN_HR_WCMYK.zec", 4, true},
};

class GeneratedDriverFolderTest : public ::testing::Test {
 protected:
  // As a member it is built before each test body and destroyed after it, so it spans every file
  // the test opens.
  qvr::test::DriverDirOverride dir{generatedDriverFolder()};
};

TEST_F(GeneratedDriverFolderTest, EveryLookupTableOpensWithTheInkCountItsNameImplies) {
  for (const LutName& n : kLuts) {
    // Worked example: special 1 and white 1 give 7 inks, special 0 and white 1 give 5, and neither
    // flag gives 4.
    const int inks = 4 + 2 * n.special + n.white;
    const std::string path = generatedDriverFolder() + n.name;
    // Starts non-zero so a reader that never writes err still fails the assert.
    int32_t err = 1;
    ZE_LUT_PARAM* h = OpenZELutParam_OutCMYKW(path.c_str(), n.special, n.white, 0, inks, &err);
    // After a good open the file size must be exactly 116 bytes plus 9826 per ink; a 5-ink table
    // must be 116 + 49130 = 49246 bytes.
    ASSERT_EQ(err, 0) << n.name;
    // The node block is exactly the table: nothing after it.
    EXPECT_EQ(qvr::test::readFile(path).size(), 116u + 9826u * inks) << n.name;
    CloseZELutParam(h);
  }
}

// Ink values of one colour in a table.
std::vector<uint16_t> inksOf(ZE_LUT_PARAM* h, uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t rgb[3] = {r, g, b};
  // Sized from the handle's own ink count, so the single-pixel lookup writes exactly one value per
  // ink.
  std::vector<uint16_t> out(h->inkCount);
  // Looks up one pixel straight from the handle's node array, without going through the row
  // converters.
  RGB8ToCMYK16_Sankaku(rgb, out.data(), h->nodes.data(), h->inkCount);
  return out;
}

TEST_F(GeneratedDriverFolderTest, WhiteUnderColourTableIsASoundSeparation) {
  int32_t err = 0;
  // Opened as a 5-ink table: special 0, white 1.
  ZE_LUT_PARAM* h = OpenZELutParam_OutCMYKW((generatedDriverFolder() + "QVR7mN_WCMYK.zel").c_str(), 0, 1, 0, 5, &err);
  ASSERT_EQ(err, 0);
  // Plane order the checks assume: black first, white last.
  enum { K, Y, C, M, W };
  const auto black = inksOf(h, 0, 0, 0), white = inksOf(h, 255, 255, 255), grey = inksOf(h, 100, 100, 100);
  const auto red = inksOf(h, 255, 0, 0), light = inksOf(h, 230, 220, 200), dark = inksOf(h, 40, 30, 20);
  // 4080 is full ink, the cap applied to node values when a table is read.
  EXPECT_EQ(black[K], 4080);
  EXPECT_EQ(white[K] + white[C] + white[M] + white[Y], 0);
  EXPECT_GT(grey[K], 0);  // grey-component replacement
  // 4080 * 155 / 255 = 2480 is the cyan a grey of 100 would need with no black, so black taking
  // part must leave cyan below it.
  EXPECT_LT(grey[C], 4080 * 155 / 255);
  EXPECT_EQ(red[K], 0);
  EXPECT_EQ(red[C], 0);
  EXPECT_GT(red[M], 4000);
  EXPECT_GT(red[Y], 4000);
  EXPECT_GT(light[W], dark[W]);  // white high under light colours
  EXPECT_GT(white[W], black[W]);
  CloseZELutParam(h);
}

TEST_F(GeneratedDriverFolderTest, EveryCalibrationOpensAndIsMonotone) {
  for (const CalName& n : kCalibrations) {
    int32_t err = 1;
    // Colour count and white flag come from the table entry; the remaining arguments are the same
    // for every file.
    ZE_CALIBRATION_PARAM* h = OpenZECalibration12Param((generatedDriverFolder() + n.name).c_str(), n.colourCount, 0, 0,
                                                       0, 0, 0, 0, n.white, 20, 3000, 1, 0, 0, &err, 1);
    ASSERT_EQ(err, 0) << n.name << " " << n.colourCount;
    // Each plane's curve has 4081 entries, from 0 at entry 0 to 65280 (4080 * 16) at entry 4080,
    // and it may never fall.
    for (int p = 0; p < n.colourCount; ++p) {
      EXPECT_EQ(h->colour[p][0], 0) << n.name;
      EXPECT_EQ(h->colour[p][4080], 65280) << n.name;
      // ASSERT ends the test at the first drop, so one bad curve reports once rather than
      // thousands of times.
      for (int i = 1; i < 4081; ++i) ASSERT_GE(h->colour[p][i], h->colour[p][i - 1]) << n.name;
    }
    // Only white calibrations have their white curve checked.
    if (n.white) {
      for (int i = 1; i < 4081; ++i) ASSERT_GE(h->white[i], h->white[i - 1]) << n.name;
    }
    CloseZECalibration12Param(h);
  }
}

TEST_F(GeneratedDriverFolderTest, BalanceContrastAndChromaFiles) {
  double gammas[11];
  // A non-zero return fails the test before the eleven gammas are read.
  ASSERT_EQ(qvr::readBalanceFile((generatedDriverFolder() + "QVR7m.zecb").c_str(), gammas), 0);
  // Index 5 is the middle of the 11 entries, and the values must rise strictly through it from the
  // first entry to the last.
  EXPECT_EQ(gammas[5], 1.0);  // step 0 leaves the curves alone
  for (int i = 1; i < 11; ++i) EXPECT_GT(gammas[i], gammas[i - 1]);
  // Each level is a separate open of the same file, and every resulting curve must run from 0 to
  // 1020 (255 * 4) without falling.
  for (int level : {0, 7, 10, 25, 40}) {
    int32_t err = 1;
    ZE_IMPROVE_COLOR_PARAM* h = OpenZEImproveColorParam((generatedDriverFolder() + "QVR7mN.zeia").c_str(), level, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(h->curve[0], 0);
    EXPECT_EQ(h->curve[255], 1020);
    for (int i = 1; i < 256; ++i) ASSERT_GE(h->curve[i], h->curve[i - 1]);
    CloseZEImproveColorParam(h);
  }
  uint16_t curve[256];
  for (int level : {1, 15, 40}) {
    // Unlike the other readers here, it is given no path.
    ASSERT_EQ(OpenZecpFile(curve, level), 0);
    EXPECT_EQ(curve[255], 1020);
    // curve[128] of at least 512 puts the midpoint on or above the straight line from 0 to 1020
    // (128 * 4 = 512).
    EXPECT_GE(curve[128], 512);
  }
}

TEST_F(GeneratedDriverFolderTest, AutoSettingFilesHoldAcceptedLimits) {
  for (const char* name : {"QVR7m.zea", "QVR7m_HR.zea", "QVR7m_HR_WCMYK.zea", "QVR7m_HR_W.zea"}) {
    const auto f = qvr::test::readFile(generatedDriverFolder() + name);
    // 160 bytes covers every field read below; the last float read starts at offset 156.
    ASSERT_GE(f.size(), 160u) << name;
    // The 24 compared bytes include the literal's terminating NUL.
    EXPECT_EQ(std::memcmp(f.data(), "Zentar AutoSetting File", 24), 0);
    EXPECT_EQ(qvr::load_le32(f.data() + 32), 5u);
    // Both words must be in 1..400; 400 is also the highest percent OpenZEINKLimitParam accepts.
    for (int off : {108, 112}) {
      EXPECT_GT(qvr::load_le32(f.data() + off), 0u);
      EXPECT_LE(qvr::load_le32(f.data() + off), 400u);
    }
    // Eleven floats at offsets 116 to 156, each within 1..1000, the factor range
    // OpenZEINKLimitParam accepts.
    for (int off = 116; off < 160; off += 4) {
      const float factor = qvr::load_raw<float>(f.data() + off);
      EXPECT_TRUE(factor >= 1.0f && factor <= 1000.0f) << name << " @" << off;
    }
  }
}

TEST_F(GeneratedDriverFolderTest, HalftoneFinishingAndPropertyListFiles) {
  for (const char* name : {"QVR7m_CO.zebh", "QVR7m_WCMYK.zebh", "QVR7m_HR_CO.zebh", "QVR7m_HR_WCMYK.zebh"}) {
    std::ifstream in(generatedDriverFolder() + name);
    ASSERT_TRUE(in) << name;
    std::string line;
    int lines = 0;
    // lines counts the lines read, so after the loop it is the file's line count.
    for (; std::getline(in, line); ++lines) {
      int v[8];
      // The first seven lines must hold eight integers and the eighth line four. sscanf returns
      // how many values it matched, so a short or malformed line shows as a lower count.
      const int want = lines < 7 ? 8 : 4;
      EXPECT_EQ(
          std::sscanf(line.c_str(), "%d,%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]),
          want)
          << name << ": " << line;
    }
    EXPECT_EQ(lines, 8) << name;
  }
  for (const char* name : {"QVR7m.zef", "QVR7m_W.zef"}) {
    std::ifstream in(generatedDriverFolder() + name);
    ASSERT_TRUE(in) << name;
    std::string line;
    int keys = 0;
    while (std::getline(in, line)) {
      // Blank lines and lines starting with # are skipped and are not counted as keys.
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string field;
      int count = 0;
      while (std::getline(fields, field, ',')) ++count;
      // getline on ',' yields one field per comma-separated piece, and a trailing comma adds no
      // empty last field.
      EXPECT_EQ(count, 18) << line;
      ++keys;
    }
    // Exactly three data lines per file.
    EXPECT_EQ(keys, 3) << name;
  }
  std::ifstream plist(generatedDriverFolder() + "QVR7m.plist");
  std::stringstream text;
  text << plist.rdbuf();
  // The two searches are independent: they show that the key and a zero integer both exist, not
  // that the integer belongs to that key.
  EXPECT_NE(text.str().find("<key>SetupMode</key>"), std::string::npos);
  EXPECT_NE(text.str().find("<integer>0</integer>"), std::string::npos);
}

}  // namespace
