/*
 * Tests the transparent-colour stage. A handle opened with a key colour and a tolerance is given
 * RGB rows in numbered slots by ZESetRGBData_TransColor, then fades ink lines by squared distance
 * from the key using iTRANS_TABLE. White is mapped through a calibration table during the colour
 * pass, and separate calls fade or clear white once the white amount is known. A slot must be
 * given a row before the passes change a line.
 */
#include "pipeline/colour/transparent_colour.h"

#include <gtest/gtest.h>

#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour/fade_table.h"
#include "pipeline/colour_fixture.h"

namespace {

using qvr::test::Planes;

constexpr uint32_t kKey = 0x00302010;  // R 0x10, G 0x20, B 0x30

// A white table that is easy to recognise: v -> v + 7.
std::vector<uint16_t> whiteTable() {
  // 4081 entries, so the largest index is 4080.
  std::vector<uint16_t> t(4081);
  for (int i = 0; i < 4081; ++i) t[i] = static_cast<uint16_t>(i + 7);
  return t;
}

struct Stage {
  Stage(bool on, int tolerance, int width, uint8_t copy = 0) {
    int32_t err = 1;
    h = OpenZETransColorParam(on, kKey, tolerance, 0, width, copy, WHITE_IN_UNDER_COLOR, 4, &err);
    EXPECT_EQ(err, 0);
    // The same table is passed for both table arguments.
    SetWhiteCalibrationTable(h, table.data(), table.data());
  }
  ~Stage() { CloseZETransColorParam(h); }
  std::vector<uint16_t> table = whiteTable();
  // Opened in the constructor and closed by the destructor.
  _TRANS_COLOR_PARAM* h = nullptr;
};

TEST(FadeTable, KnownFactors) {
  const int at[] = {0, 1, 2, 16, 32, 64, 96, 128, 160, 192, 218, 255};
  const int want[] = {0, 3, 6, 46, 87, 151, 195, 225, 243, 251, 254, 254};
  for (size_t i = 0; i < std::size(at); ++i) EXPECT_EQ(qvr::iTRANS_TABLE[at[i]], want[i]) << at[i];
}

TEST(TransparentColour, ToleranceOneFadesOnlyTheKeyColour) {
  Stage s(true, 1, 4);
  // Tolerance 1 gives a white radius of 3, so 9 squared.
  EXPECT_EQ(s.h->whiteRadius2, 9);
  // Key colour, a neighbour at d2 = 1, one at d2 = 4, one at d2 = 9.
  const uint8_t row[12] = {0x10, 0x20, 0x30, 0x11, 0x20, 0x30, 0x10, 0x22, 0x30, 0x10, 0x20, 0x33};
  Planes planes(5, 4, 2000);
  ASSERT_EQ(ZESetRGBData_TransColor(s.h, row, 2), 0);
  // Only d2 below t2 = 1, the exact key, fades, and it drops to 0.
  ASSERT_EQ(ZETransColor(s.h, planes.get(), 2), 0);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(planes.data[p][0], 0);
    EXPECT_EQ(planes.data[p][1], 2000);  // d2 = t2 keeps its inks
  }
  for (int x = 0; x < 4; ++x) EXPECT_EQ(planes.data[4][x], 2007);  // white calibrated here
  // After the white amount: the white fades within w = 3 (d2 < 9).
  Planes white(5, 4, 30000);
  ASSERT_EQ(ZETransColor_White(s.h, white.get(), 2), 0);
  EXPECT_EQ(white.data[4][0], 0);
  // The white factor uses d2 × 255 / 9: d2 = 1 gives index 28, d2 = 4 gives 113, and d2 = 9 keeps
  // all its white.
  EXPECT_EQ(white.data[4][1], 30000 * qvr::iTRANS_TABLE[255 / 9] / 255);
  EXPECT_EQ(white.data[4][2], 30000 * qvr::iTRANS_TABLE[4 * 255 / 9] / 255);
  EXPECT_EQ(white.data[4][3], 30000);
}

TEST(TransparentColour, FadeInsideAWiderRadius) {
  Stage s(true, 20, 1);
  const uint8_t row[3] = {0x10 + 10, 0x20, 0x30};  // d2 = 100 of 400
  Planes planes(5, 1, 4080);
  ZESetRGBData_TransColor(s.h, row, 0);
  ZETransColor(s.h, planes.get(), 0);
  // Tolerance 20 gives t2 = 400, so d2 = 100 uses index 100 × 255 / 400 = 63.
  EXPECT_EQ(planes.data[0][0], 4080 * qvr::iTRANS_TABLE[100 * 255 / 400] / 255);
}

TEST(TransparentColour, PureWhiteNeverGetsWhite) {
  const uint8_t row[6] = {255, 255, 255, 200, 200, 200};
  for (bool on : {true, false}) {
    Stage s(on, 1, 2);
    Planes planes(5, 2, 1000);
    ZESetRGBData_TransColor(s.h, row, 1);
    ASSERT_EQ(ZETransColor(s.h, planes.get(), 1), 0);
    EXPECT_EQ(planes.data[4][0], 0);
    EXPECT_EQ(planes.data[4][1], on ? 1007 : 1000);  // off: the calibration maps it later
    Planes after(5, 2, 5000);
    // This call clears white only where the pixel is exactly (255, 255, 255).
    ASSERT_EQ(ZETransColor_Only255Whtie(s.h, after.get(), 1), 0);
    EXPECT_EQ(after.data[4][0], 0);
    EXPECT_EQ(after.data[4][1], 5000);
  }
}

TEST(TransparentColour, SlotsAndRowCopies) {
  Stage borrowed(true, 1, 1);
  Planes planes(5, 1, 100);
  // Nothing handed over yet: every operation leaves the line alone.
  EXPECT_EQ(ZETransColor(borrowed.h, planes.get(), 3), 0);
  EXPECT_EQ(ZETransColor_White(borrowed.h, planes.get(), 3), 0);
  EXPECT_EQ(planes.data[4][0], 100);

  // The last argument, 1, makes the stage keep its own copy of each row.
  Stage copying(true, 1, 1, 1);
  uint8_t row[3] = {0x10, 0x20, 0x30};
  ZESetRGBData_TransColor(copying.h, row, 0);
  row[0] = 0;  // the stage works on its own copy
  ZETransColor(copying.h, planes.get(), 0);
  EXPECT_EQ(planes.data[0][0], 0);

  uint8_t rule[3] = {255, 255, 255};
  Planes single(5, 1, 300);
  // A (255, 255, 255) pixel gets no white, even after calibration.
  _white_cal(copying.h, rule, single.get(), 0);
  EXPECT_EQ(single.data[4][0], 0);
  rule[0] = 1;
  _white_pancake(copying.h, rule, single.get(), 0);
  // A pixel that is not pure white gets the full 4080, which calibration then maps to 4087.
  EXPECT_EQ(single.data[4][0], 4080);
  _white_cal(copying.h, rule, single.get(), 0);
  EXPECT_EQ(single.data[4][0], 4087);
}

TEST(TransparentColour, InvalidHandles) {
  // Each call returns its own code for a bad handle.
  const auto bad = qvr::failedHandle<_TRANS_COLOR_PARAM>();
  EXPECT_EQ(CloseZETransColorParam(bad), -542);
  EXPECT_EQ(ZESetRGBData_TransColor(nullptr, nullptr, 0), -543);
  EXPECT_EQ(ZETransColor(bad, nullptr, 0), -544);
  EXPECT_EQ(ZETransColor_White(nullptr, nullptr, 0), -544);
  EXPECT_EQ(ZETransColor_Only255Whtie(bad, nullptr, 0), -545);
  EXPECT_EQ(SetWhiteCalibrationTable(nullptr, nullptr, nullptr), -547);
}

}  // namespace
