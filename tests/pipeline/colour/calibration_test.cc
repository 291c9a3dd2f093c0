/*
 * Tests the 12-bit calibration. It covers expanding a 256-point curve into a 4081-entry table,
 * rescaling so entry 4064 is full ink at 65280, and opening generated calibration and balance
 * files through OpenZECalibration12Param. CalOpen carries every open argument with defaults, and
 * the fixture points the driver folder at the generated files so the balance file is found. The
 * opened tables are compared with expansions of curves read straight from the file. Mapping,
 * closing and the error codes for bad files and bad balance lines are checked too.
 */
#include "pipeline/colour/calibration.h"

#include <gtest/gtest.h>

#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour_fixture.h"

namespace {

using qvr::test::TempFolder;

// c is zero-initialised, so a vector shorter than the curve leaves zeros at the end.
qvr::CalCurve toCurve(const std::vector<uint16_t>& v) {
  qvr::CalCurve c{};
  std::copy(v.begin(), v.end(), c.begin());
  return c;
}

TEST(CalibrationCurves, ExpansionInterpolatesSixteenSteps) {
  qvr::CalCurve s{};
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint16_t>(i * i + 3 * i);
  const qvr::CalTable t = qvr::expandCurve(s);
  // Every 16th entry is an original point, with linear steps in between. t[8] lies halfway between
  // s[0] and s[1], and t[4079] lies 15/16 of the way to s[255].
  for (int k = 0; k < 256; ++k) ASSERT_EQ(t[16 * k], s[k]);
  EXPECT_EQ(t[8], (s[0] + s[1]) / 2);
  EXPECT_EQ(t[4079], (s[254] * 1 + s[255] * 15) >> 4);
}

TEST(CalibrationCurves, RescaleMakes254FullInk) {
  qvr::CalTable t{};
  for (int i = 0; i < 4081; ++i) t[i] = static_cast<uint16_t>(i * 10);
  qvr::rescaleTable(t);
  // Entry 4064 holds 40640, so each entry is scaled by 65280 / 40640: t[2032] = 20320 becomes
  // 32640. Entries 4064..4079 are 65280, while t[4080] keeps its 40800.
  EXPECT_EQ(t[2032], 2032u * 10 * 65280 / 40640);
  for (int i = 4064; i < 4080; ++i) ASSERT_EQ(t[i], 65280);
  EXPECT_EQ(t[4080], 40800);
  // With entry 4064 at zero, the table is left as it is.
  qvr::CalTable zero{};
  zero[10] = 5;
  qvr::rescaleTable(zero);
  EXPECT_EQ(zero[10], 5);  // entry 4064 is 0: skipped
}

// Opens the generated calibration of a name with the given options; the
// balance file comes from the generated folder unless dir says otherwise.
struct CalOpen {
  const char* name = "QVR7mN_WCMYK.zec";
  int colourCount = 4;
  int32_t balance[6] = {};  // cyan, magenta, yellow, black, special 1, special 2
  bool white = true;
  int mask = 0;
  uint16_t minWhite = 0;
  bool materialBlack = false;
  bool plainWhite = false;
  bool rescale = false;
  // The fields go in OpenZECalibration12Param's positional order; the constant 1 is never varied
  // here.
  ZE_CALIBRATION_PARAM* open(int32_t& err, const std::string& path = {}) const {
    const std::string file = path.empty() ? qvr::test::generatedDriverFolder() + name : path;
    return OpenZECalibration12Param(file.c_str(), colourCount, balance[0], balance[1], balance[2], balance[3],
                                    balance[4], balance[5], white, mask, minWhite, 1, materialBlack, plainWhite, &err,
                                    rescale);
  }
};

class CalibrationTest : public ::testing::Test {
 protected:
  // The member is built before each test body, so every open in these tests reads the generated
  // folder.
  qvr::test::DriverDirOverride dir{qvr::test::generatedDriverFolder()};
};

TEST_F(CalibrationTest, PlainExpansionsInPlaneOrderWithoutBalance) {
  const auto file = qvr::test::readFile(qvr::test::generatedDriverFolder() + "QVR7mN_WCMYK.zec");
  int32_t err = 1;
  ZE_CALIBRATION_PARAM* h = CalOpen{}.open(err);
  ASSERT_EQ(err, 0);
  // The file's curves run cyan, magenta, yellow, black, but they land in planes 2, 3, 1 and 0.
  const int planeOfFileCurve[4] = {2, 3, 1, 0};  // cyan, magenta, yellow, black
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(h->colour[planeOfFileCurve[c]], qvr::expandCurve(toCurve(qvr::test::curveOf(file, c))));
  EXPECT_EQ(h->white, qvr::expandCurve(toCurve(qvr::test::curveOf(file, 4))));  // mask 0 takes W0
  EXPECT_EQ(CloseZECalibration12Param(h), 0);
}

TEST_F(CalibrationTest, MaskPercentMinimumWhiteAndRescale) {
  const auto file = qvr::test::readFile(qvr::test::generatedDriverFolder() + "QVR7mN_WCMYK.zec");
  const qvr::CalCurve w20 = toCurve(qvr::test::curveOf(file, 4 + 2));
  const qvr::CalCurve w10 = toCurve(qvr::test::curveOf(file, 4 + 1));
  int32_t err = 0;
  CalOpen o;
  o.mask = 20;
  o.plainWhite = true;
  ZE_CALIBRATION_PARAM* h = o.open(err);
  EXPECT_EQ(h->white, qvr::expandCurve(w20));
  CloseZECalibration12Param(h);

  o.mask = 15;
  h = o.open(err);
  // Mask 15 lies halfway between the 10 and 20 curves, so curve point 100 (table entry 1600) is
  // their average.
  EXPECT_EQ(h->white[16 * 100], (w10[100] * 5 + w20[100] * 5) / 10);
  CloseZECalibration12Param(h);

  o.mask = 0;
  o.plainWhite = false;
  o.minWhite = 1000;
  h = o.open(err);
  // minWhite 1000 lifts white[0] while plainWhite keeps 0. The no-trans getter returns the white
  // table and the trans getter returns the plain white table.
  EXPECT_EQ(h->white[0], 1000);
  EXPECT_EQ(h->plainWhite[0], 0);
  EXPECT_EQ(ZEGetForNoTransTable(h), h->white.data());
  EXPECT_EQ(ZEGetForTransTable(h), h->plainWhite.data());
  CloseZECalibration12Param(h);

  o.rescale = true;
  h = o.open(err);
  for (int i = 4064; i < 4080; ++i) ASSERT_EQ(h->white[i], 65280);
  for (int i = 4064; i < 4080; ++i) ASSERT_EQ(h->plainWhite[i], 65280);
  CloseZECalibration12Param(h);

  // Material black: no minimum white, and only the white table is rescaled.
  o.materialBlack = true;
  h = o.open(err);
  EXPECT_EQ(h->white[0], 0);
  EXPECT_EQ(h->white[4070], 65280);
  // Only the white table is rescaled, so plainWhite[4070] is not 65280.
  EXPECT_NE(h->plainWhite[4070], 65280);
  CloseZECalibration12Param(h);
}

TEST_F(CalibrationTest, BalanceBendsOnlyItsPlane) {
  int32_t err = 0;
  ZE_CALIBRATION_PARAM* plain = CalOpen{}.open(err);
  CalOpen o;
  o.balance[0] = 5;  // cyan
  ZE_CALIBRATION_PARAM* bent = o.open(err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(bent->colour[0], plain->colour[0]);
  EXPECT_EQ(bent->colour[1], plain->colour[1]);
  EXPECT_EQ(bent->colour[3], plain->colour[3]);
  // Cyan balance 5 bends the curve with gammas[10] of the balance file. Cyan lives in plane 2, and
  // the other planes stay equal to the unbalanced open.
  EXPECT_GT(bent->colour[2][2048], plain->colour[2][2048]);  // gamma above 1: more cyan
  const auto file = qvr::test::readFile(qvr::test::generatedDriverFolder() + "QVR7mN_WCMYK.zec");
  qvr::CalCurve cyan = toCurve(qvr::test::curveOf(file, 0));
  double gammas[11];
  ASSERT_EQ(qvr::readBalanceFile((qvr::test::generatedDriverFolder() + "QVR7m.zecb").c_str(), gammas), 0);
  qvr::balanceCurve(cyan, gammas[10]);
  EXPECT_EQ(bent->colour[2], qvr::expandCurve(cyan));
  CloseZECalibration12Param(plain);
  CloseZECalibration12Param(bent);
}

TEST_F(CalibrationTest, MapsOnlyTheRowsColumns) {
  int32_t err = 0;
  ZE_CALIBRATION_PARAM* h = CalOpen{}.open(err);
  qvr::test::Planes planes(5, 6, 4080);
  // With 3 and 2 passed, columns 1 and 5 keep 4080. Column 2 goes through its plane's table, and
  // plane 4 goes through the white table.
  ASSERT_EQ(ZECalibration12_16_W(h, planes.get(), 3, 2), 0);
  for (int p = 0; p < 5; ++p) {
    EXPECT_EQ(planes.data[p][1], 4080);
    EXPECT_EQ(planes.data[p][5], 4080);
    EXPECT_EQ(planes.data[p][2], p < 4 ? h->colour[p][4080] : h->white[4080]);
  }
  qvr::test::Planes colourOnly(5, 2, 16);
  // The non-W call maps colour planes only. A count of 0 is accepted and returns 0.
  ASSERT_EQ(ZECalibration12_16(h, colourOnly.get(), 2, 0), 0);
  EXPECT_EQ(colourOnly.data[0][0], h->colour[0][16]);
  EXPECT_EQ(colourOnly.data[4][0], 16);  // white untouched
  EXPECT_EQ(ZECalibration12_16(h, colourOnly.get(), 0, 0), 0);
  CloseZECalibration12Param(h);
  // Each entry point has its own return code for a null handle.
  EXPECT_EQ(ZECalibration12_16(nullptr, nullptr, 1, 0), -101);
  EXPECT_EQ(ZECalibration12_16_W(nullptr, nullptr, 1, 0), -106);
  EXPECT_EQ(CloseZECalibration12Param(nullptr), -100);
  EXPECT_EQ(ZEGetForTransTable(nullptr), nullptr);
}

TEST(CalibrationFailures, FilesAndBalanceValues) {
  TempFolder folder;
  qvr::test::DriverDirOverride dir(folder.path().string());
  int32_t err = 0;
  // The balance file is read on every open, even with all balances 0.
  EXPECT_FALSE(qvr::liveHandle(CalOpen{}.open(err)));
  // A missing balance file and a missing calibration file both give -102.
  EXPECT_EQ(err, -102);
  folder.copyGenerated("QVR7m.zecb");
  EXPECT_FALSE(qvr::liveHandle(CalOpen{}.open(err, folder.file("missing.zec"))));
  EXPECT_EQ(err, -102);
  CalOpen colourFile;
  colourFile.name = "QVR7mC_SP.zec";  // kind 6 opened for a white job
  EXPECT_FALSE(qvr::liveHandle(colourFile.open(err)));
  EXPECT_EQ(err, -103);
  const auto file = qvr::test::readFile(qvr::test::generatedDriverFolder() + "QVR7mN_WCMYK.zec");
  // A file cut two bytes short gives -104.
  const std::string cut = folder.write("cut.zec", std::vector<uint8_t>(file.begin(), file.end() - 2));
  EXPECT_FALSE(qvr::liveHandle(CalOpen{}.open(err, cut)));
  EXPECT_EQ(err, -104);
  // Each of 20.0, 0.05 and -1.0, placed in the sixth of eleven otherwise identical balance lines,
  // makes the open fail with -104.
  for (const char* line : {"0,20.0,1.0", "0,1.0,0.05", "0,-1.0,1.0"}) {
    std::string text;
    for (int i = 0; i < 11; ++i) text += i == 5 ? std::string(line) + "\n" : "x,1.00,1.00\n";
    folder.writeText("QVR7m.zecb", text);
    EXPECT_FALSE(qvr::liveHandle(CalOpen{}.open(err))) << line;
    EXPECT_EQ(err, -104) << line;
  }
}

}  // namespace
