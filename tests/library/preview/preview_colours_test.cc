// Preview colours: the tables keep every known value and rule, the pow
// tables equal the expressions they replace, and the members give the
// colours their rules describe.
#include "library/preview/preview_colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/preview/preview_colour_tables.h"

namespace {

using namespace qvr;

struct Curve {
  const char* name;
  const int32_t* table;
  std::vector<int> points;  // at 0, 8, ..., 64
};

TEST(PreviewColours, TablesKeepTheirKnownValuesAndRise) {
  const Curve curves[] = {
      {"CalW", CalW, {0, 100, 149, 178, 200, 218, 232, 244, 255}},
      {"CalW2", CalW2, {0, 155, 204, 223, 234, 241, 246, 250, 255}},
      {"CalK2", CalK2.data(), {0, 32, 64, 96, 128, 160, 192, 224, 255}},
      {"CalC", CalC, {0, 71, 131, 173, 200, 220, 235, 246, 255}},
      {"CalM", CalM, {0, 76, 134, 175, 203, 222, 235, 246, 255}},
      {"CalY", CalY, {0, 75, 127, 168, 199, 220, 235, 246, 255}},
      {"CalY_HR", CalY_HR, {0, 75, 127, 168, 199, 220, 235, 246, 255}},
      {"CalM2", CalM2, {0, 49, 102, 151, 182, 204, 222, 239, 255}},
      {"CalY2", CalY2, {0, 66, 120, 163, 193, 215, 231, 244, 255}},
      {"CalK_HR", CalK_HR, {0, 54, 104, 146, 180, 207, 227, 242, 255}},
      {"CalM_HR", CalM_HR, {0, 84, 142, 184, 210, 227, 239, 248, 255}},
      {"CalK3", CalK3, {0, 18, 36, 55, 76, 101, 132, 179, 255}},
      {"CalC3", CalC3, {0, 87, 147, 186, 211, 228, 239, 248, 255}},
      {"CalY3", CalY3, {0, 95, 182, 212, 226, 236, 244, 250, 255}},
      {"CalY4", CalY4, {0, 140, 191, 213, 226, 236, 243, 249, 255}},
  };
  for (const Curve& c : curves) {
    for (int i = 0; i < 9; ++i) EXPECT_EQ(c.table[8 * i], c.points[static_cast<size_t>(i)]) << c.name << " " << 8 * i;
    for (int i = 0; i < 64; ++i) EXPECT_LE(c.table[i], c.table[i + 1]) << c.name << " " << i;
  }
  for (int i = 0; i < 64; ++i) EXPECT_EQ(CalK2[static_cast<size_t>(i)], 4 * i);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(Pow105Table[static_cast<size_t>(i)], static_cast<int>(std::floor(255.0 * std::pow(i / 255.0, 1.05))));
  }
  struct Entry {
    int c, m, y, r, g, b;
  };
  const Entry known[] = {{0, 0, 0, 255, 255, 255}, {32, 0, 0, 75, 210, 255}, {0, 32, 0, 250, 15, 255},
                         {0, 0, 32, 255, 255, 42}, {32, 32, 0, 42, 0, 255},  {16, 16, 16, 63, 63, 63},
                         {32, 32, 32, 0, 0, 0}};
  for (const Entry& e : known) {
    const uint8_t* px = ViewerColorTable + (e.c * 1089 + e.m * 33 + e.y) * 3;
    EXPECT_EQ(px[0], e.r) << e.c << " " << e.m << " " << e.y;
    EXPECT_EQ(px[1], e.g);
    EXPECT_EQ(px[2], e.b);
  }
  // More ink never lightens a channel.
  for (int c = 0; c < 33; ++c)
    for (int m = 0; m < 33; ++m)
      for (int y = 0; y < 32; ++y)
        for (int ch = 0; ch < 3; ++ch) {
          const int at = (c * 1089 + m * 33 + y) * 3 + ch;
          ASSERT_LE(ViewerColorTable[at + 3], ViewerColorTable[at]) << c << " " << m << " " << y;
        }
}

TEST(PreviewColours, PowTablesEqualTheExpressionsTheyReplace) {
  for (int b = 0; b < 256; ++b) {
    const int t = static_cast<int>(std::trunc(std::trunc(std::pow(b / 64.0, 2.0 / 3.0) * 64.0) * 0.8));
    EXPECT_EQ(kExtraInkTerm[static_cast<size_t>(b)], t) << b;
  }
  for (int w = 0; w <= 64; ++w) {
    const int p = std::min(static_cast<int>(std::trunc(std::pow(w / 64.0, 0.333) * 64.0)), 64);
    EXPECT_EQ(kWhiteGammaIndex[static_cast<size_t>(w)], p) << w;
  }
}

std::vector<uint8_t> run(MatColorFunc f, std::vector<uint8_t> colour, int bpp, int flags, int white,
                         signed char whiteView = 0, uint32_t under = 0) {
  std::vector<uint8_t> out(4, 0xAA);
  const uint8_t w = static_cast<uint8_t>(white);
  f(out.data(), colour.data(), bpp, flags, white < 0 ? nullptr : &w, 1, whiteView, under);
  return out;
}

TEST(PreviewColours, MembersGiveTheColoursOfTheirRules) {
  using V = std::vector<uint8_t>;
  // No ink over full white: opaque white; over no white: transparent.
  EXPECT_EQ(run(MatQuickColor_AdvancedCM, {0, 0, 0, 0}, 4, 0, 64), (V{255, 255, 255, 255}));
  EXPECT_EQ(run(MatQuickColor_AdvancedCM, {0, 0, 0, 0}, 4, 0, 0), (V{255, 255, 255, 0}));
  // Every ink at full over full white: the cube's black corner.
  EXPECT_EQ(run(MatQuickColor_AdvancedCM, {64, 64, 64, 64}, 4, 0, 64), (V{0, 0, 0, 255}));
  // No white plane: no ink is transparent white; full cyan is a pure colour
  // whose alpha is its largest darkness (cube entry 31, 0, 0: CalC[64] / 8).
  EXPECT_EQ(run(MatQuickColor_AdvancedCM, {0, 0, 0, 0}, 4, 0, -1), (V{255, 255, 255, 0}));
  const uint8_t* e = ViewerColorTable + 31 * 1089 * 3;
  const int dr = 255 - e[0];
  const int dg = 255 - e[1];
  ASSERT_EQ(e[2], 255);
  ASSERT_GT(dr, dg);
  EXPECT_EQ(run(MatQuickColor_AdvancedCM, {64, 0, 0, 0}, 4, 0, -1),
            (V{255, static_cast<uint8_t>(255 - dg * 255 / dr), 0, static_cast<uint8_t>(dr)}));
  // White view: the white over the garment colour, 3 bytes; all zero
  // without a white plane.
  EXPECT_EQ(run(MatQuickColor_AdvancedCM, {0, 0, 0, 0}, 4, 0, 64, 1, 0), (V{255, 255, 255, 0xAA}));
  EXPECT_EQ(run(MatQuickColor_AdvancedCM, {0, 0, 0, 0}, 4, 0, 0, 1, 0x00102030), (V{0x10, 0x20, 0x30, 0xAA}));
  EXPECT_EQ(run(MatQuickColor_AdvancedCM, {0, 0, 0, 0}, 4, 0, -1, 1, 0x00102030), (V{0, 0, 0, 0}));
  // High resolution with the grey LUT: no ink over full white.
  EXPECT_EQ(run(MatQuickColor_WCMY_HR, {0, 0, 0, 0}, 4, 0, 64), (V{255, 255, 255, 255}));
  EXPECT_EQ(run(MatQuickColor_AdvancedCM_HR, {0, 0, 0, 0}, 4, 0, 64), (V{255, 255, 255, 255}));
  EXPECT_EQ(run(MatQuickColor_AdvancedCM_WCMY, {0, 0, 0, 0}, 4, 0, 40),
            (V{255, 255, 255, static_cast<uint8_t>(CalW[40])}));
  // A white count beyond 64 reads as full white, never past the tables.
  EXPECT_EQ(run(MatQuickColor_AdvancedCM_NoBKS, {10, 20, 30, 0}, 4, 0, 200),
            run(MatQuickColor_AdvancedCM_NoBKS, {10, 20, 30, 0}, 4, 0, 64));
  // A colour over white without division is lighter than the cube alone.
  const V wcmy = run(MatQuickColor_AdvancedCM_WCMY, {64, 0, 0, 0}, 4, 0, 64);
  EXPECT_EQ(wcmy[3], CalW[kWhiteGammaIndex[64]]);
}

TEST(PreviewColours, ExtraInksMixIntoCyanMagentaAndYellow) {
  int r0, g0, b0, r1, g1, b1;
  // a = 64, b = 0 adds trunc(0.4 x 64) = 25 to cyan and to yellow.
  const uint8_t mixed[8] = {0, 0, 0, 0, 0, 0, 64, 0};
  const uint8_t plain[4] = {25, 0, 25, 0};
  GetOriginalQVQRGB_AdvancedCM(mixed, 8, 1, &r0, &g0, &b0);
  GetOriginalQVQRGB_AdvancedCM(plain, 4, 0, &r1, &g1, &b1);
  EXPECT_EQ(r0, r1);
  EXPECT_EQ(g0, g1);
  EXPECT_EQ(b0, b1);
  // Without its flag the pair is left out; a 6-byte pixel has no first pair.
  GetOriginalQVQRGB_AdvancedCM(mixed, 8, 0, &r0, &g0, &b0);
  EXPECT_EQ(r0, 255);
  const uint8_t six[6] = {0, 0, 0, 0, 64, 0};
  GetOriginalQVQRGB_AdvancedCM(six, 6, 1, &r0, &g0, &b0);
  EXPECT_EQ(r0, 255);
  GetOriginalQVQRGB_AdvancedCM(six, 6, 2, &r0, &g0, &b0);
  EXPECT_EQ(r0, r1);
}

}  // namespace
