/*
 * Tests the picture adjustments on a lookup table and its tone curves, and the readers of contrast
 * and chroma curve files with their error codes. It covers contrast curves blended from five file
 * curves, chroma curves running from identity to stored curves, and brightness node positions.
 * LutCase opens a table with scrambled nodes and keeps a copy of them before anything is adjusted.
 * Each adjusted node is then compared with the copy interpolated at the point the adjustment
 * should have sampled. Tests that read chroma files point the driver folder at the generated one
 * first.
 */
#include "pipeline/colour/colour_adjust.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour_fixture.h"

namespace {

using qvr::test::TempFolder;

// Gives node values below 4081 that vary irregularly with n and k, so sampling at a wrong position
// shows; e.g. n=1, k=0 gives 7919 % 4081 = 3838.
uint16_t scrambled(int n, int k) {
  return static_cast<uint16_t>((n * 7919 + k * 104729) % 4081);
}

// A table handle with scrambled nodes and its untouched copy.
struct LutCase {
  // The nodes are copied into original right after opening, so at() always samples the unadjusted
  // table.
  LutCase(bool whiteOnly = false) {
    const std::string path = folder.write("t.zel", qvr::test::lutFile(3, 5, scrambled));
    int32_t err = 0;
    lut = OpenZELutParam_OutCMYKW(path.c_str(), 0, 1, whiteOnly ? 1 : 0, 5, &err);
    original = lut->nodes;
  }
  ~LutCase() { CloseZELutParam(lut); }
  // Interpolates the saved copy rather than lut->nodes, giving the value a node should take after
  // an adjustment.
  std::vector<uint16_t> at(uint8_t r, uint8_t g, uint8_t b) const {
    const uint8_t rgb[3] = {r, g, b};
    std::vector<uint16_t> out(5);
    RGB8ToCMYK16_Sankaku(rgb, out.data(), original.data(), 5);
    return out;
  }
  std::vector<uint16_t> node(int i, int j, int k) const {
    // 17 nodes per axis and 5 values per node, i slowest; node (1,0,0) starts at 17*17*5 = 1445.
    const auto* p = lut->nodes.data() + ((i * 17 + j) * 17 + k) * 5;
    return {p, p + 5};
  }
  TempFolder folder;
  ZE_LUT_PARAM* lut = nullptr;
  std::vector<uint16_t> original;
};

qvr::ToneCurve ramp(int scale, int offset) {
  qvr::ToneCurve c{};
  for (int i = 0; i < 256; ++i) c[i] = static_cast<uint16_t>(scale * i + offset);
  return c;
}

// Each file curve sits 10 levels apart, so level 5 weights curves 0 and 1 by 5/10 each (400 and
// 310 at index 100). Level 33 weights curve 3 by 7/10 and curve 4 by 3/10; both are 300 at index
// 100.
TEST(ToneCurves, ContrastLevelsBlendNeighbouringFileCurves) {
  const qvr::ToneCurve curves[5] = {ramp(4, 0), ramp(3, 10), ramp(3, 20), ramp(2, 100), ramp(1, 200)};
  EXPECT_EQ(qvr::MakeVividTable(curves, 0), curves[0]);
  EXPECT_EQ(qvr::MakeVividTable(curves, 40), curves[4]);
  const qvr::ToneCurve five = qvr::MakeVividTable(curves, 5);
  EXPECT_EQ(five[100], (400 * 5 + 310 * 5) / 10);
  const qvr::ToneCurve c33 = qvr::MakeVividTable(curves, 33);
  EXPECT_EQ(c33[100], (300 * 3 + 300 * 7) / 10);
}

// Level 0 gives ramp(4, 0), the 8-bit input scaled to 10 bits, and levels 10 to 40 give s[0] to
// s[3]. Level 25 is halfway between s[1] and s[2], so index 0 gives (400 + 600) / 2 = 500.
TEST(ToneCurves, ChromaCurveRunsFromIdentityAtZeroToS10) {
  const qvr::ToneCurve s[4] = {ramp(4, 200), ramp(4, 400), ramp(4, 600), ramp(4, 800)};
  const qvr::ToneCurve identity = ramp(4, 0);
  EXPECT_EQ(qvr::chromaCurveForLevel(s, 0), identity);
  EXPECT_EQ(qvr::chromaCurveForLevel(s, 10), s[0]);
  EXPECT_EQ(qvr::chromaCurveForLevel(s, 40), s[3]);
  const qvr::ToneCurve half = qvr::chromaCurveForLevel(s, 5);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(half[i], (identity[i] + s[0][i]) / 2) << i;
  EXPECT_EQ(qvr::chromaCurveForLevel(s, 25)[0], 500);
}

// The first row steps by 17 up to 153, then by shrinking steps that end exactly at 255.
TEST(Brightness, LevelTenUsesTheFirstRowExactly) {
  uint8_t p[17];
  qvr::brightnessPositions(10, p);
  const uint8_t want[17] = {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 171, 188, 204, 219, 233, 246, 255};
  EXPECT_EQ(std::vector<uint8_t>(p, p + 17), std::vector<uint8_t>(want, want + 17));
}

// Each node must equal the untouched table at the level's positions for its three indices; levels
// 0 and 41 and a null handle are refused with -716.
TEST(Brightness, NodesTakeTheTableAtTheNewPositions) {
  LutCase c;
  ASSERT_EQ(AdjustBrightness(c.lut, 23), 0);
  uint8_t p[17];
  qvr::brightnessPositions(23, p);
  for (auto [i, j, k] : {std::tuple{0, 0, 0}, {3, 9, 15}, {16, 2, 7}, {8, 8, 8}, {16, 16, 16}}) {
    EXPECT_EQ(c.node(i, j, k), c.at(p[i], p[j], p[k]));
  }
  EXPECT_NE(c.lut->brightnessCurve[255], 0);
  EXPECT_EQ(AdjustBrightness(c.lut, 0), -716);
  EXPECT_EQ(AdjustBrightness(c.lut, 41), -716);
  EXPECT_EQ(AdjustBrightness(nullptr, 10), -716);
}

// The curve maps 8-bit input to 10-bit output, and shifting right by 2 brings it back to 8 bits
// for sampling; below 128 a node at value v samples 3v >> 2.
TEST(Contrast, NodesTakeTheTableThroughTheCurve) {
  LutCase c;
  qvr::ToneCurve curve{};
  for (int i = 0; i < 256; ++i) curve[i] = static_cast<uint16_t>(i < 128 ? 3 * i : std::min(1020, 5 * i - 255));
  ASSERT_EQ(ZEAdjustLUT_KYCM(c.lut, curve.data()), 0);
  for (auto [i, j, k] : {std::tuple{1, 5, 9}, {16, 0, 12}, {15, 15, 15}}) {
    EXPECT_EQ(c.node(i, j, k),
              c.at(curve[qvr::nodeValue(i)] >> 2, curve[qvr::nodeValue(j)] >> 2, curve[qvr::nodeValue(k)] >> 2));
  }
  EXPECT_EQ(c.lut->contrastCurve, curve);
  EXPECT_EQ(ZEAdjustLUT_KYCM(nullptr, curve.data()), -708);
}

// Grey nodes carry no chroma, so saturation leaves them at their interpolated value for both table
// kinds while coloured nodes change. An all-zero curve returns a grey of 100 as 400, its 10-bit
// value.
TEST(Saturation, GreyNodesKeepTheirValues) {
  qvr::test::DriverDirOverride dir(qvr::test::generatedDriverFolder());
  for (bool whiteOnly : {false, true}) {
    LutCase c(whiteOnly);
    ASSERT_EQ(AdjustChroma(c.lut, 30), 0);
    for (int n = 0; n < 17; ++n)
      EXPECT_EQ(c.node(n, n, n), c.at(qvr::nodeValue(n), qvr::nodeValue(n), qvr::nodeValue(n)));
    EXPECT_NE(c.lut->nodes, c.original);  // coloured nodes moved
  }
  LutCase c;
  EXPECT_EQ(AdjustChroma(c.lut, 41), -711);
  EXPECT_EQ(AdjustChroma(nullptr, 10), -711);
  int32_t out[3];
  AdjustChroma_ONE(100, 100, 100, &out[0], &out[1], &out[2], qvr::ToneCurve{}.data());
  EXPECT_EQ((std::array<int32_t, 3>{out[0], out[1], out[2]}), (std::array<int32_t, 3>{400, 400, 400}));
}

// The result is 10-bit, so dividing by 4 returns it to 8 bits before its chroma is measured again.
TEST(Saturation, MoreSaturationMovesChromaOutward) {
  qvr::test::DriverDirOverride dir(qvr::test::generatedDriverFolder());
  qvr::ToneCurve curve{};
  ASSERT_EQ(OpenZecpFile(curve.data(), 40), 0);
  int32_t out[3];
  AdjustChroma_ONE(180, 120, 110, &out[0], &out[1], &out[2], curve.data());
  double L, before, after, h;
  sRGB2LCH(180, 120, 110, &L, &before, &h);
  sRGB2LCH(out[0] / 4, out[1] / 4, out[2] / 4, &L, &after, &h);
  EXPECT_GT(after, before + 5);
}

TEST(ColourModels, SimpleModelRoundTrips) {
  const int colours[][3] = {{255, 0, 0}, {200, 150, 20}, {30, 200, 90}, {10, 60, 240}, {120, 30, 200}, {250, 20, 120}};
  for (const auto& c : colours) {
    double L, C, h;
    RGBtoLCH(c[0], c[1], c[2], &L, &C, &h);
    int32_t back[3];
    LCHtoRGB(L, C, h, &back[0], &back[1], &back[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], c[k], 2) << c[0] << "," << c[1] << "," << c[2];
  }
}

// LCH2sRGB10 gives 10-bit values, hence the comparison with 4 times the input and a tolerance of
// 4.
TEST(ColourModels, CieRoundTripsInsideTheClampedGamut) {
  const int colours[][3] = {{128, 128, 128}, {200, 150, 120}, {90, 120, 160}, {60, 140, 80}, {255, 255, 255}};
  for (const auto& c : colours) {
    double L, C, h;
    sRGB2LCH(c[0], c[1], c[2], &L, &C, &h);
    int32_t back[3];
    LCH2sRGB10(L, C, h, &back[0], &back[1], &back[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], 4 * c[k], 4) << c[0] << "," << c[1] << "," << c[2];
  }
  double L, C, h;
  sRGB2LCH(255, 255, 255, &L, &C, &h);
  EXPECT_NEAR(L, 100, 0.01);
  EXPECT_NEAR(C, 0, 0.05);
}

// Level 20 of the contrast file yields its curve at index 2. The expected codes are -500 for
// closing null, -506 and -504 for null handles, -501 for a missing file, -502 for a changed byte
// 36 and -503 for a file one byte short.
TEST(ContrastFile, ReadsTheGeneratedCurvesAndRefusesBadFiles) {
  const std::string path = qvr::test::generatedDriverFolder() + "QVR7mN.zeia";
  const auto file = qvr::test::readFile(path);
  int32_t err = 1;
  ZE_IMPROVE_COLOR_PARAM* h = OpenZEImproveColorParam(path.c_str(), 20, &err);
  ASSERT_EQ(err, 0);
  const uint16_t* curve = ZEGetImproveColorTable(h, &err);
  EXPECT_EQ(std::vector<uint16_t>(curve, curve + 256), qvr::test::curveOf(file, 2));
  const uint8_t rgb[3] = {0, 128, 255};
  uint16_t out[3];
  EXPECT_EQ(ZEImproveColor(h, rgb, out, 1), 0);
  EXPECT_EQ(out[1], curve[128]);
  EXPECT_EQ(CloseZEImproveColorParam(h), 0);
  // Assigning null first keeps the closed handle from being passed again.
  EXPECT_EQ(CloseZEImproveColorParam(h = nullptr), -500);
  EXPECT_EQ(ZEGetImproveColorTable(nullptr, &err), nullptr);
  EXPECT_EQ(err, -506);
  EXPECT_EQ(ZEImproveColor(nullptr, rgb, out, 1), -504);

  TempFolder folder;
  auto failing = [&](const std::vector<uint8_t>& bytes) {
    int32_t e = 0;
    EXPECT_FALSE(qvr::liveHandle(OpenZEImproveColorParam(folder.write("c.zeia", bytes).c_str(), 10, &e)));
    return e;
  };
  EXPECT_FALSE(qvr::liveHandle(OpenZEImproveColorParam(folder.file("none").c_str(), 10, &err)));
  EXPECT_EQ(err, -501);
  std::vector<uint8_t> wrongWord = file;
  wrongWord[36] = 11;
  EXPECT_EQ(failing(wrongWord), -502);
  EXPECT_EQ(failing(std::vector<uint8_t>(file.begin(), file.end() - 1)), -503);
}

// Level 20 yields the curve at index 1. An empty folder gives -712, a changed fourth byte gives
// -713, and a file cut to 116 bytes plus three 512-byte curves gives -714.
TEST(ChromaFile, LevelsAndFailures) {
  const auto file = qvr::test::readFile(qvr::test::generatedDriverFolder() + "QVR7m.zecp");
  {
    qvr::test::DriverDirOverride dir(qvr::test::generatedDriverFolder());
    qvr::ToneCurve curve{};
    ASSERT_EQ(OpenZecpFile(curve.data(), 20), 0);
    EXPECT_EQ(std::vector<uint16_t>(curve.begin(), curve.end()), qvr::test::curveOf(file, 1));
  }
  TempFolder folder;
  qvr::test::DriverDirOverride dir(folder.path().string());
  qvr::ToneCurve curve{};
  EXPECT_EQ(OpenZecpFile(curve.data(), 20), -712);
  std::vector<uint8_t> wrongMagic = file;
  wrongMagic[3] = 'x';
  folder.write("QVR7m.zecp", wrongMagic);
  EXPECT_EQ(OpenZecpFile(curve.data(), 20), -713);
  folder.write("QVR7m.zecp", std::vector<uint8_t>(file.begin(), file.begin() + 116 + 3 * 512));
  EXPECT_EQ(OpenZecpFile(curve.data(), 20), -714);
}

}  // namespace
