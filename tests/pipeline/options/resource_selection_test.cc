// Resource selection: which driver-folder files a job picks, and the ink limit
// and black factor read from the auto-setting file.
#include "pipeline/options/resource_selection.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pipeline/colour/calibration.h"
#include "pipeline/colour/colour_adjust.h"
#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour/lut_rgb_to_ink.h"
#include "pipeline/colour_fixture.h"
#include "pipeline/options/print_submode.h"
#include "platform/byte_order.h"

namespace {

using qvr::test::generatedDriverFolder;

// A job as the selection sees it.
struct Job {
  // Goes to out.white.whiteUsed.
  bool white;
  // 1 means white with material black, 2 white under colour and 3 white only, as the case groups
  // below name them.
  uint32_t layering;  // WHITE_IN_TYPE
  // Sets the horizontal resolution code to 3, or to 0 when false.
  bool hr;
  // Vertical resolution code: at high resolution, 0, 4 and 3 pick the HR06, HR09 and plain HR
  // calibrations.
  uint32_t vc;
  PRINT_SUBMODE sub;
  // off sets the grey-LUT flag, natural sets naturalColor to 7, and film sets mediaKind 2.
  bool off = false, natural = false, nonbleed = false, film = false;
};

struct Records {
  OUTPUT_INFO out{};
  PRINT_INFO print{};
};

Records recordsOf(const Job& j) {
  Records r;
  // The auto flag must be 1; with 0 the selection leaves the record untouched (see
  // AutoFlagZeroChangesNothing).
  r.out.autoSetting = 1;
  r.out.resolution = {j.hr ? 3u : 0u, j.vc};
  r.out.white.whiteUsed = j.white;
  r.out.white.whiteIn = j.layering;
  r.out.greyLut = j.off;
  r.out.naturalColor = j.natural ? 7 : 0;
  r.out.white.nonBleed = j.nonbleed;
  r.out.inkReduction = 0;
  r.print.subMode = j.sub;
  r.print.mediaKind = j.film ? 2 : 0;
  return r;
}

constexpr PRINT_SUBMODE kNone = PRINT_SUBMODE_NONE, kSp = PRINT_SUBMODE_SPECIAL, kFl = PRINT_SUBMODE_FLUOR,
                        kSpFf = PRINT_SUBMODE_SPECIAL_FINISHING, kFf = PRINT_SUBMODE_FINISHING;

struct Case {
  Job job;
  const char* lut;
  const char* calibration;
  const char* autoFile;
};

// One row per branch of the three choices.
const Case kCases[] = {
    // White under colour (layering 2).
    {{true, 2, false, 0, kNone}, "QVR7mN_WCMYK.zel", "QVR7mN_WCMYK.zec", "QVR7m.zea"},
    {{true, 2, false, 0, kSp}, "QVR7mN_WCMYK.zel", "QVR7mN_WCMYK.zec", "QVR7m.zea"},
    {{true, 2, true, 0, kNone}, "QVR7mN_HR_WCMYK.zel", "QVR7mN_HR06_WCMYK.zec", "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 0, kFl}, "QVR7mN_HR_WFLCMYK.zel", "QVR7mN_HR06_WFLCMYK.zec", "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 0, kSp}, "QVR7mN_HR_WSPCMYK.zel", "QVR7mN_HR06_WSPCMYK.zec", "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 4, kNone}, "QVR7mN_HR_WCMYK.zel", "QVR7mN_HR09_WCMYK.zec", "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 4, kFl}, "QVR7mN_HR_WFLCMYK.zel", "QVR7mN_HR09_WFLCMYK.zec", "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 4, kSpFf}, "QVR7mN_HR_WSPCMYK.zel", "QVR7mN_HR09_WSPCMYK.zec", "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 3, kNone}, "QVR7mN_HR_WCMYK.zel", "QVR7mN_HR_WCMYK.zec", "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 3, kFf}, "QVR7mN_HR_WCMYK.zel", "QVR7mN_HR_WCMYK.zec", "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 3, kFl}, "QVR7mN_HR_WFLCMYK.zel", "QVR7mN_HR_WFLCMYK.zec", "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 3, kFl, false, false, false, true},
     "QVR7mN_HR_WFLCMYK.zel",
     "QVR7mN_HR_WFLCMYK.zec",
     "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 3, kSp}, "QVR7mN_HR_WSPCMYK.zel", "QVR7mN_HR_WSPCMYK.zec", "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 3, kNone, false, false, false, true},
     "QVR7mN_HR_WCMYK.zel",
     "QVR7mN_HR_WCMYK_DTF.zec",
     "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 3, kSp, false, false, false, true},
     "QVR7mN_HR_WSPCMYK_DTF.zel",
     "QVR7mN_HR_WSPCMYK_DTF.zec",
     "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 3, kSp, false, true, true, true},
     "QVR7mN_HR_WSPCMYK_NATURAL_DTF.zel",
     "QVR7mN_HR_WSPCMYK_DTF.zec",
     "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 3, kSp, false, true, false},
     "QVR7mN_HR_WSPCMYK_NATURAL.zel",
     "QVR7mN_HR_WSPCMYK.zec",
     "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 3, kSp, false, true, true},
     "QVR7mN_HR_WSPCMYK_NATURAL_NONBLEED.zel",
     "QVR7mN_HR_WSPCMYK.zec",
     "QVR7m_HR_WCMYK.zea"},
    {{true, 2, true, 3, kSp, false, false, true},
     "QVR7mN_HR_WSPCMYK_NONBLEED.zel",
     "QVR7mN_HR_WSPCMYK.zec",
     "QVR7m_HR_WCMYK.zea"},
    // The grey-LUT flag does not apply under colour.
    {{true, 2, true, 3, kNone, true}, "QVR7mN_HR_WCMYK.zel", "QVR7mN_HR_WCMYK.zec", "QVR7m_HR_WCMYK.zea"},
    // White with material black (layering 1).
    {{true, 1, false, 0, kNone}, "QVR7mN_WCMY.zel", "QVR7mN_WCMY.zec", "QVR7m.zea"},
    {{true, 1, false, 0, kNone, true}, "QVR7mN_WCMY_OFF.zel", "QVR7mN_WCMY_OFF.zec", "QVR7m.zea"},
    {{true, 1, true, 0, kNone}, "QVR7mN_HR_WCMY.zel", "QVR7mN_HR06_WCMY.zec", "QVR7m_HR_W.zea"},
    {{true, 1, true, 0, kFl}, "QVR7mN_HR_WFLCMY.zel", "QVR7mN_HR06_WFLCMY.zec", "QVR7m_HR_W.zea"},
    {{true, 1, true, 0, kSp}, "QVR7mN_HR_WSPCMY.zel", "QVR7mN_HR06_WSPCMY.zec", "QVR7m_HR_W.zea"},
    {{true, 1, true, 4, kNone}, "QVR7mN_HR_WCMY.zel", "QVR7mN_HR09_WCMY.zec", "QVR7m_HR_W.zea"},
    {{true, 1, true, 4, kFl}, "QVR7mN_HR_WFLCMY.zel", "QVR7mN_HR09_WFLCMY.zec", "QVR7m_HR_W.zea"},
    {{true, 1, true, 4, kSp}, "QVR7mN_HR_WSPCMY.zel", "QVR7mN_HR09_WSPCMY.zec", "QVR7m_HR_W.zea"},
    {{true, 1, true, 3, kNone}, "QVR7mN_HR_WCMY.zel", "QVR7mN_HR_WCMY.zec", "QVR7m_HR_W.zea"},
    {{true, 1, true, 3, kFl}, "QVR7mN_HR_WFLCMY.zel", "QVR7mN_HR_WFLCMY.zec", "QVR7m_HR_W.zea"},
    {{true, 1, true, 3, kSp}, "QVR7mN_HR_WSPCMY.zel", "QVR7mN_HR_WSPCMY.zec", "QVR7m_HR_W.zea"},
    {{true, 1, true, 3, kSp, false, true}, "QVR7mN_HR_WSPCMY_NATURAL.zel", "QVR7mN_HR_WSPCMY.zec", "QVR7m_HR_W.zea"},
    {{true, 1, true, 3, kSp, false, true, true},
     "QVR7mN_HR_WSPCMY_NATURAL_NONBLEED.zel",
     "QVR7mN_HR_WSPCMY.zec",
     "QVR7m_HR_W.zea"},
    {{true, 1, true, 3, kSp, false, false, true},
     "QVR7mN_HR_WSPCMY_NONBLEED.zel",
     "QVR7mN_HR_WSPCMY.zec",
     "QVR7m_HR_W.zea"},
    // Film has no material-black tables of its own.
    {{true, 1, true, 3, kSp, false, false, false, true},
     "QVR7mN_HR_WSPCMY.zel",
     "QVR7mN_HR_WSPCMY.zec",
     "QVR7m_HR_W.zea"},
    {{true, 1, true, 3, kNone, true}, "QVR7mN_HR_WCMY_OFF.zel", "QVR7mN_HR_WCMY_OFF.zec", "QVR7m_HR_W.zea"},
    // White only (layering 3): the white-only tables whatever the flag.
    {{true, 3, false, 0, kNone}, "QVR7mN_WCMY_OFF.zel", "QVR7mN_WCMY_OFF.zec", "QVR7m.zea"},
    {{true, 3, true, 4, kNone}, "QVR7mN_HR_WCMY_OFF.zel", "QVR7mN_HR_WCMY_OFF.zec", "QVR7m_HR_W.zea"},
    {{true, 3, true, 0, kSp}, "QVR7mN_HR_WCMY_OFF.zel", "QVR7mN_HR_WCMY_OFF.zec", "QVR7m_HR_W.zea"},
    // Colour only: the layering and the grey-LUT flag do not count.
    {{false, 3, false, 0, kNone, true}, "QVR7mN_CO.zel", "QVR7mC_SP.zec", "QVR7m.zea"},
    {{false, 2, false, 0, kSp}, "QVR7mN_CO.zel", "QVR7mC_SP.zec", "QVR7m.zea"},
    {{false, 3, true, 0, kNone}, "QVR7mN_HR_CO.zel", "QVR7mC_HR06_SP.zec", "QVR7m_HR.zea"},
    {{false, 3, true, 0, kSp}, "QVR7mN_HR_SPCO.zel", "QVR7mC_HR06_SPSP.zec", "QVR7m_HR.zea"},
    {{false, 3, true, 0, kFl}, "QVR7mN_HR_FLCO.zel", "QVR7mC_HR06_FLSP.zec", "QVR7m_HR.zea"},
    {{false, 3, true, 4, kNone}, "QVR7mN_HR_CO.zel", "QVR7mC_HR09_SP.zec", "QVR7m_HR.zea"},
    {{false, 3, true, 4, kSpFf, false, true}, "QVR7mN_HR_SPCO_NATURAL.zel", "QVR7mC_HR09_SPSP.zec", "QVR7m_HR.zea"},
    {{false, 3, true, 4, kFl}, "QVR7mN_HR_FLCO.zel", "QVR7mC_HR09_FLSP.zec", "QVR7m_HR.zea"},
    {{false, 3, true, 3, kNone}, "QVR7mN_HR_CO.zel", "QVR7mC_HR_SP.zec", "QVR7m_HR.zea"},
    {{false, 3, true, 3, kSp, false, false, true, true}, "QVR7mN_HR_SPCO.zel", "QVR7mC_HR_SPSP.zec", "QVR7m_HR.zea"},
    {{false, 3, true, 3, kFl, false, true}, "QVR7mN_HR_FLCO.zel", "QVR7mC_HR_FLSP.zec", "QVR7m_HR.zea"},
};

class ResourceSelectionTest : public ::testing::Test {
 protected:
  // Points the driver folder at the generated folder for the lifetime of each test.
  qvr::test::DriverDirOverride dir{generatedDriverFolder()};
};

TEST_F(ResourceSelectionTest, EveryBranchPicksItsFiles) {
  for (const Case& c : kCases) {
    Records r = recordsOf(c.job);
    ASSERT_EQ(ZEAutoSetting(&r.out, &r.print), 0) << c.lut;
    // Selected paths are the folder string followed directly by the file name, with no separator
    // added here.
    EXPECT_EQ(std::string(r.out.lutPath), generatedDriverFolder() + c.lut);
    EXPECT_EQ(std::string(r.out.calibrationPath), generatedDriverFolder() + c.calibration) << c.lut;
    // The contrast file is the same for every job.
    EXPECT_EQ(std::string(r.out.contrastPath), generatedDriverFolder() + "QVR7mN.zeia");
    // The auto-setting file name is not stored in the record, so it is read through
    // selectResourceNames.
    EXPECT_STREQ(qvr::selectResourceNames(r.out, r.print).autoSetting, c.autoFile) << c.lut;
    // Binarization is 5 for film and 6 for every other job.
    EXPECT_EQ(r.out.binarization, c.job.film ? 5u : 6u);
  }
}

TEST_F(ResourceSelectionTest, AutoFlagZeroChangesNothing) {
  Records r = recordsOf({true, 2, true, 3, kSp, false, false, false, true});
  r.out.autoSetting = 0;
  r.out.inkLimit = 180;
  // An unrelated field is set too, so the byte comparison shows that nothing at all was written.
  r.out.reserved972 = 9;
  const OUTPUT_INFO before = r.out;
  EXPECT_EQ(ZEAutoSetting(&r.out, &r.print), 0);
  EXPECT_EQ(std::memcmp(&before, &r.out, sizeof before), 0);
}

// The ink shape the colour stages open the files with. Sub-modes with extra
// inks only come with 1200 dpi and with colour: the tables picked for them at
// 600 dpi and for white only are the four-colour ones (the option conversion
// never asks for those combinations).
struct Shape {
  int colourCount;
  bool white, whiteOnly;
};

Shape shapeOf(const Job& j) {
  // Colour is dropped for white only, or for material black (layering 1) with the grey-LUT flag.
  // White under colour (layering 2) ignores the flag.
  const bool whiteOnly = j.white && j.layering != 2 && (j.off || j.layering == 3);
  // Six colours only when the sub mode has special or fluorescent ink, the job is at high
  // resolution and it is not white only.
  const bool extra = IsSpFlPrintMode(j.sub) && j.hr && !whiteOnly;
  return {extra ? 6 : 4, j.white, whiteOnly};
}

// Every combination of the selection's inputs picks files that the generated
// driver folder holds and that open with their readers.
TEST_F(ResourceSelectionTest, EveryPickedFileExistsAndOpens) {
  // Keys are a path plus "/" plus an ink or colour count, so each file is opened once for each
  // shape it is picked with.
  std::vector<std::string> opened;
  auto seen = [&](const std::string& key) {
    if (std::find(opened.begin(), opened.end(), key) != opened.end()) return true;
    opened.push_back(key);
    return false;
  };
  // 2 x 3 x 2 x 3 x 5 x 16 = 2880 jobs.
  for (bool white : {false, true})
    for (uint32_t layering : {1u, 2u, 3u})
      for (bool hr : {false, true})
        for (uint32_t vc : {0u, 3u, 4u})
          for (PRINT_SUBMODE sub : {kNone, kSp, kFl, kFf, kSpFf})
            for (int flags = 0; flags < 16; ++flags) {
              const Job job{
                  white, layering, hr, vc, sub, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0};
              Records r = recordsOf(job);
              ASSERT_EQ(ZEAutoSetting(&r.out, &r.print), 0);
              const Shape s = shapeOf(job);
              // One more ink for white: 6 colours with white make 7.
              const int inks = s.colourCount + (s.white ? 1 : 0);
              const std::string lutKey = std::string(r.out.lutPath) + "/" + std::to_string(inks);
              if (!seen(lutKey)) {
                // err starts nonzero, so a reader that never reports success still fails the
                // check.
                int32_t err = 1;
                ZE_LUT_PARAM* h =
                    OpenZELutParam_OutCMYKW(r.out.lutPath, s.colourCount == 6, s.white, s.whiteOnly, inks, &err);
                EXPECT_EQ(err, 0) << r.out.lutPath << " inks " << inks;
                if (err == 0) CloseZELutParam(h);
              }
              const std::string calKey = std::string(r.out.calibrationPath) + "/" + std::to_string(s.colourCount);
              if (!seen(calKey)) {
                int32_t err = 1;
                // Only the colour count, the white flag and whether the layering is material black
                // vary; the other arguments are fixed.
                ZE_CALIBRATION_PARAM* h = OpenZECalibration12Param(r.out.calibrationPath, s.colourCount, 0, 0, 0, 0, 0,
                                                                   0, s.white, 20, 3000, 1, layering == 1, 0, &err, 1);
                EXPECT_EQ(err, 0) << r.out.calibrationPath << " colours " << s.colourCount;
                if (err == 0) CloseZECalibration12Param(h);
              }
              if (!seen(r.out.contrastPath)) {
                int32_t err = 1;
                ZE_IMPROVE_COLOR_PARAM* h = OpenZEImproveColorParam(r.out.contrastPath, 20, &err);
                EXPECT_EQ(err, 0) << r.out.contrastPath;
                if (err == 0) CloseZEImproveColorParam(h);
              }
            }
  // All 23 tables and 34 calibrations of the selection were reached.
  int luts = 0, calibrations = 0;
  std::vector<std::string> files;
  for (const std::string& k : opened) {
    // Drops the "/count" suffix, so a file opened under two shapes is counted once.
    const std::string file = k.substr(0, k.rfind('/'));
    if (std::find(files.begin(), files.end(), file) != files.end()) continue;
    files.push_back(file);
    // A bool adds 0 or 1.
    luts += file.ends_with(".zel");
    calibrations += file.ends_with(".zec");
  }
  EXPECT_EQ(luts, 23);
  EXPECT_EQ(calibrations, 34);
}

// A driver folder with an auto-setting file of known contents under every name.
class AutoSettingFileTest : public ::testing::Test {
 protected:
  // 160 bytes: the magic text with its terminator in the first 24, the format word at 32, the base
  // limit at 108, the fixed limit at 112, the fixed factor at 116, and ten factors at 120 to 159.
  static std::vector<uint8_t> autoFile(uint32_t base, uint32_t fixed, float fixedFactor, uint32_t format = 5) {
    std::vector<uint8_t> f(160, 0);
    std::memcpy(f.data(), "Zentar AutoSetting File", 24);
    qvr::store_le32(f.data() + 32, format);
    qvr::store_le32(f.data() + 108, base);
    qvr::store_le32(f.data() + 112, fixed);
    qvr::store_le32(f.data() + 116, std::bit_cast<uint32_t>(fixedFactor));
    // Factor i is 10 + i, so a reduction of 3 reads 13.0.
    for (int i = 0; i < 10; ++i) qvr::store_le32(f.data() + 120 + 4 * i, std::bit_cast<uint32_t>(10.0f + i));
    return f;
  }
  void install(const std::vector<uint8_t>& bytes) {
    // The same bytes go under all four auto-setting names, so every job reads the same values.
    for (const char* name : {"QVR7m.zea", "QVR7m_HR.zea", "QVR7m_HR_WCMYK.zea", "QVR7m_HR_W.zea"})
      folder.write(name, bytes);
  }
  int run(Records& r) { return ZEAutoSetting(&r.out, &r.print); }

  qvr::test::TempFolder folder;
  // Declared after folder because members are built in declaration order and this one uses
  // folder's path.
  qvr::test::DriverDirOverride dir{folder.path().string()};
};

TEST_F(AutoSettingFileTest, InkLimitAndBlackFactorByInkVolume) {
  install(autoFile(300, 222, 3.5f));
  struct Row {
    uint32_t reduction;
    int32_t limit;
    float factor;  // -1: left as it was
  };
  // Limit = base x (10 - reduction) / 10: 300 x 7 / 10 = 210 at reduction 3. At 10 or more the
  // limit is 0 and the factor is left as it was.
  const Row rows[] = {{0, 300, 10.0f}, {3, 210, 13.0f}, {9, 30, 19.0f}, {10, 0, -1.0f}, {25, 0, -1.0f}};
  for (const Row& row : rows) {
    Records r = recordsOf({true, 2, false, 0, kNone});
    r.out.inkReduction = row.reduction;
    // The -1 sentinel shows when the factor is left unwritten.
    r.out.blackFactor = -1.0f;
    ASSERT_EQ(run(r), 0);
    EXPECT_EQ(r.out.inkLimit, row.limit) << row.reduction;
    EXPECT_EQ(r.out.blackFactor, row.factor) << row.reduction;
  }
  // Integer division toward zero.
  install(autoFile(255, 222, 3.5f));
  Records r = recordsOf({false, 3, true, 3, kNone});
  r.out.inkReduction = 3;
  ASSERT_EQ(run(r), 0);
  // 255 x 7 / 10 = 178.5, truncated to 178.
  EXPECT_EQ(r.out.inkLimit, 178);
}

TEST_F(AutoSettingFileTest, EachJobReadsItsOwnFile) {
  folder.write("QVR7m.zea", autoFile(110, 1, 2.0f));
  folder.write("QVR7m_HR.zea", autoFile(120, 1, 2.0f));
  folder.write("QVR7m_HR_WCMYK.zea", autoFile(130, 1, 2.0f));
  folder.write("QVR7m_HR_W.zea", autoFile(140, 1, 2.0f));
  // White at 600 dpi reads QVR7m.zea, colour only at 1200 reads QVR7m_HR.zea, white under colour
  // at 1200 reads the WCMYK file, and layering 1 or 3 at 1200 reads the W file.
  const std::pair<Job, int32_t> rows[] = {{{true, 2, false, 3, kNone}, 110},
                                          {{false, 2, true, 3, kNone}, 120},
                                          {{true, 2, true, 4, kNone}, 130},
                                          {{true, 1, true, 0, kNone}, 140},
                                          {{true, 3, true, 3, kNone}, 140}};
  for (const auto& [job, limit] : rows) {
    Records r = recordsOf(job);
    ASSERT_EQ(run(r), 0);
    EXPECT_EQ(r.out.inkLimit, limit);
  }
}

TEST_F(AutoSettingFileTest, FixedInkLimitTakesTheFixedPair) {
  install(autoFile(300, 222, 3.5f));
  Records r = recordsOf({true, 1, true, 0, kNone});
  // With the fixed flag set, the fixed limit 222 and factor 3.5 are used and the reduction of 3 is
  // ignored.
  r.out.fixedInkLimit = 1;
  r.out.inkReduction = 3;
  ASSERT_EQ(run(r), 0);
  EXPECT_EQ(r.out.inkLimit, 222);
  EXPECT_EQ(r.out.blackFactor, 3.5f);
}

TEST_F(AutoSettingFileTest, BadFilesAreRefused) {
  std::vector<uint8_t> good = autoFile(300, 222, 3.5f);
  std::vector<uint8_t> shortFile(good.begin(), good.end() - 1), badMagic = good,
                                                                oldFormat = autoFile(300, 222, 3.5f, 4), noZero = good;
  badMagic[0] = 'z';
  // Byte 23 is the terminator of the magic text; a space there must be refused.
  noZero[23] = ' ';
  for (const auto& bytes : {shortFile, badMagic, oldFormat, noZero}) {
    install(bytes);
    Records r = recordsOf({true, 2, false, 0, kNone});
    r.out.inkLimit = 180;
    // Each bad file gives -521 and leaves the ink limit as it was.
    EXPECT_EQ(run(r), -521);
    EXPECT_EQ(r.out.inkLimit, 180);
  }
  // A missing file gives -522 rather than the bad-file -521.
  std::filesystem::remove(folder.file("QVR7m.zea"));
  Records r = recordsOf({true, 2, false, 0, kNone});
  EXPECT_EQ(run(r), -522);
  // A longer file is fine: only the first 160 bytes count.
  good.resize(400, 0xAB);
  install(good);
  EXPECT_EQ(run(r), 0);
  EXPECT_EQ(r.out.inkLimit, 300);
}

TEST(ResourceSelection, NullRecordsAreRefused) {
  OUTPUT_INFO out{};
  PRINT_INFO print{};
  // Either null record gives -521.
  EXPECT_EQ(ZEAutoSetting(nullptr, &print), -521);
  EXPECT_EQ(ZEAutoSetting(&out, nullptr), -521);
}

}  // namespace
