// Colour conversion of whole lines through both stages on the generated
// driver folder, the white limits by layering, the CMYK input and the
// four-thread use of one band.
#include "pipeline/colour/colour_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour/ink_limit.h"
#include "pipeline/colour/trans_file.h"
#include "pipeline/colour_fixture.h"
#include "pipeline/colour_line_fixture.h"
#include "pipeline/option_fixture.h"

namespace {

using qvr::test::ColourJob;
using qvr::test::colourJob;
using qvr::test::ColourJobKind;
using qvr::test::ColourStages;
using qvr::test::makeLines;
using qvr::test::rgbRow;

using Rgb = std::array<uint8_t, 3>;

// Colours that exercise every branch of the chain: pure white, the
// white-only key colour, black, primaries, greys, dark and light colours.
const std::vector<Rgb> kColours = {{255, 255, 255}, {254, 254, 254}, {0, 0, 0},       {255, 0, 0},
                                   {0, 255, 0},     {0, 0, 255},     {128, 128, 128}, {20, 30, 90},
                                   {200, 220, 250}, {90, 40, 10},    {250, 240, 120}, {16, 32, 48},
                                   {1, 2, 3},       {254, 254, 253}, {60, 200, 140},  {180, 20, 160}};

class ColourLineTest : public ::testing::Test {
 protected:
  qvr::test::DriverDirOverride driver_{qvr::test::generatedDriverFolder()};
};

// The chain of one pixel, composed from the sub-stages of the opened stages
// in the documented order (layering 2, transparent colour off).
std::array<uint16_t, 5> referencePixel(const ColourStages& s, const Rgb& c) {
  std::array<uint16_t, 5> v{};
  RGB8ToCMYK16_Sankaku(c.data(), v.data(), s.toInk->lut->nodes.data(), 5);
  const ZE_CALIBRATION_PARAM& cal = *s.match->calibration;
  for (int p = 0; p < 4; ++p) v[p] = cal.colour[p][v[p]];
  const bool pureWhite = c[0] == 255 && c[1] == 255 && c[2] == 255;
  uint32_t w = pureWhite ? 0 : cal.white[v[4]];
  const uint32_t amount = qvr::whiteAmountOf(*s.match->whiteAmount, c[0], c[1], c[2]);
  w = std::min<uint32_t>(amount * w / 100, 65280);
  w = static_cast<uint32_t>(w * s.match->whiteScale);
  if (w > static_cast<uint32_t>(s.match->maxWhite)) {
    w = s.match->maxWhite;
  } else if (w > 0 && w < static_cast<uint32_t>(s.match->minWhite)) {
    w = s.match->minWhite;
  }
  v[4] = static_cast<uint16_t>(w);
  uint16_t* planes[4] = {&v[0], &v[1], &v[2], &v[3]};
  ZEINKLimit16(s.match->inkLimit, planes, 1);
  return v;
}

TEST_F(ColourLineTest, WhiteAndColourLineFollowsTheChain) {
  const ColourJob job = colourJob(ColourJobKind::WhiteColour);
  ASSERT_GT(job.output.white.whiteLevel, 0u);
  const int width = static_cast<int>(kColours.size()), x0 = 8, size = width + 16;
  ColourStages s(job, width, x0);
  ASSERT_EQ(s.matchErr, 0);
  ASSERT_EQ(s.toInkErr, 0);
  ASSERT_NE(s.match->whiteAmount, nullptr);
  EXPECT_NEAR(s.match->whiteScale, 0.95 * job.output.white.whiteness / job.output.white.whiteMax, 1e-6);

  auto line = makeLines(1, size, 5, 4);
  // Stale data outside the row must be cleared by the conversion.
  for (int p = 0; p < 5; ++p) std::fill_n(line->data16[p], size, 777);
  const auto rgb = rgbRow(kColours);
  ASSERT_EQ(ZESetRGBData_ForTransColor(s.match, rgb.data(), 0), 0);
  ASSERT_EQ(ZE_RGB8toCMYK16(s.toInk, rgb.data(), nullptr, nullptr, width, line.get(), x0, 0, 0, s.match, 0), 0);

  uint16_t** planes = line->data16;
  for (int x = 0; x < size; ++x) {
    if (x >= x0 && x < x0 + width) continue;
    for (int p = 0; p < 5; ++p) EXPECT_EQ(planes[p][x], 0) << "plane " << p << " column " << x;
  }
  const int32_t limit = 180 * 65280 / 100;
  for (int i = 0; i < width; ++i) {
    const Rgb& c = kColours[i];
    const int x = x0 + i;
    SCOPED_TRACE(::testing::Message() << "colour " << int(c[0]) << "," << int(c[1]) << "," << int(c[2]));
    const bool key = c == Rgb{254, 254, 254};
    if (!key) {
      const auto want = referencePixel(s, c);
      for (int p = 0; p < 5; ++p) EXPECT_EQ(planes[p][x], want[p]) << "plane " << p;
    }
    EXPECT_LE(planes[4][x], s.match->maxWhite);
    if (planes[4][x] != 0) {
      EXPECT_GE(planes[4][x], s.match->minWhite);
    }
    const int32_t others = planes[1][x] + planes[2][x] + planes[3][x];
    EXPECT_TRUE(planes[0][x] >= limit || others <= limit) << others;
  }
  // No ink and no white under pure white; the key colour gets no colour
  // ink and the most white; little white under black.
  for (int p = 0; p < 5; ++p) EXPECT_EQ(planes[p][x0], 0);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(planes[p][x0 + 1], 0);
  const uint16_t keyWhite = static_cast<uint16_t>(s.match->calibration->white[4080] * s.match->whiteScale);
  EXPECT_EQ(planes[4][x0 + 1], std::min<uint16_t>(keyWhite, s.match->maxWhite));
  EXPECT_GT(planes[4][x0 + 1], 60000);
  EXPECT_LT(planes[4][x0 + 2], planes[4][x0 + 8]);
  EXPECT_GT(planes[0][x0 + 2], 60000);
}

TEST_F(ColourLineTest, ColourOnlyLineHasNoWhiteStages) {
  const ColourJob job = colourJob(ColourJobKind::ColourOnly);
  ASSERT_EQ(job.inkCount, 4);
  const int width = static_cast<int>(kColours.size()), size = width + 4;
  ColourStages s(job, width, 0);
  ASSERT_EQ(s.matchErr, 0);
  ASSERT_EQ(s.toInkErr, 0);
  EXPECT_EQ(s.match->transColour, nullptr);
  EXPECT_EQ(s.match->whiteAmount, nullptr);

  auto line = makeLines(1, size, 4, 4);
  const auto rgb = rgbRow(kColours);
  EXPECT_EQ(ZESetRGBData_ForTransColor(s.match, rgb.data(), 2), 0);
  ASSERT_EQ(ZE_RGB8toCMYK16(s.toInk, rgb.data(), nullptr, nullptr, width, line.get(), 0, 0, 0, s.match, 2), 0);
  for (int x = 0; x < width; ++x) {
    std::array<uint16_t, 4> v{};
    RGB8ToCMYK16_Sankaku(kColours[x].data(), v.data(), s.toInk->lut->nodes.data(), 4);
    for (int p = 0; p < 4; ++p) v[p] = s.match->calibration->colour[p][v[p]];
    uint16_t* planes[4] = {&v[0], &v[1], &v[2], &v[3]};
    ZEINKLimit16(s.match->inkLimit, planes, 1);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(line->data16[p][x], v[p]) << "column " << x << " plane " << p;
  }
  // The key colour of the white-only layering is an ordinary colour here.
  EXPECT_GT(line->data16[1][1] + line->data16[2][1] + line->data16[3][1], 0);
}

// The white-only layering: the band stage registers the colour row, then
// turns it grey; the transparent colour still sees the original colours.
TEST_F(ColourLineTest, WhiteOnlyLineKeysOnTheColoursBeforeGrey) {
  ColourJob job = colourJob(ColourJobKind::WhiteOnly);
  job.output.transparentOn = 1;
  job.output.transparentColor = 0x0000FF;  // red
  job.output.tolerance = 1;
  // Red and a grey of the same luminance become the same grey pixel.
  std::vector<Rgb> colours = {{255, 0, 0}, {76, 76, 76}, {255, 255, 255}, {30, 30, 30}};
  const int width = static_cast<int>(colours.size());
  ColourStages s(job, width, 0);
  ASSERT_EQ(s.matchErr, 0);
  ASSERT_EQ(s.toInkErr, 0);
  EXPECT_EQ(s.match->whiteIn, WHITE_IN_MATERIAL_BLACK);

  auto rgb = rgbRow(colours);
  ASSERT_EQ(ZESetRGBData_ForTransColor(s.match, rgb.data(), 1), 0);
  for (int x = 0; x < width; ++x) {
    uint8_t* p = &rgb[3 * x];
    const uint8_t g = static_cast<uint8_t>(((3 * p[0] + 6 * p[1] + p[2]) * 6554) >> 16);
    p[0] = p[1] = p[2] = g;
  }
  ASSERT_EQ(rgb[0], 76);
  auto line = makeLines(1, width, 5, 4);
  ASSERT_EQ(ZE_RGB8toCMYK16(s.toInk, rgb.data(), nullptr, nullptr, width, line.get(), 0, 0, 0, s.match, 1), 0);
  uint16_t* white = line->data16[4];
  EXPECT_EQ(white[0], 0);  // the key colour: no white
  EXPECT_GT(white[1], 0);  // the same grey from another colour keeps it
  EXPECT_EQ(white[2], 0);  // pure white
  EXPECT_GT(white[3], 0);
  EXPECT_LT(white[3], white[1]);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(line->data16[p][0], 0) << p;
}

TEST_F(ColourLineTest, TransparentColourFadesColourAndWhiteNearTheKey) {
  const std::vector<Rgb> colours = {{40, 120, 200}, {42, 121, 199}, {40, 120, 209}, {200, 60, 30}};
  const int width = static_cast<int>(colours.size());
  const auto rgb = rgbRow(colours);
  auto convert = [&](bool on) {
    ColourJob job = colourJob(ColourJobKind::WhiteColour);
    job.output.transparentOn = on;
    job.output.transparentColor = 40 | 120 << 8 | 200 << 16;
    job.output.tolerance = 5;  // colour radius 5, white radius 15
    ColourStages s(job, width, 0);
    EXPECT_EQ(s.matchErr, 0);
    auto line = makeLines(1, width, 5, 4);
    ZESetRGBData_ForTransColor(s.match, rgb.data(), 3);
    EXPECT_EQ(ZE_RGB8toCMYK16(s.toInk, rgb.data(), nullptr, nullptr, width, line.get(), 0, 0, 0, s.match, 3), 0);
    std::vector<std::vector<uint16_t>> out(5);
    for (int p = 0; p < 5; ++p) out[p].assign(line->data16[p], line->data16[p] + width);
    return out;
  };
  const auto off = convert(false), on = convert(true);
  for (int p = 0; p < 5; ++p) EXPECT_EQ(on[p][0], 0) << p;  // the key colour itself
  // d^2 = 6: colour faded but not gone; white faded.
  for (int p = 0; p < 4; ++p) {
    EXPECT_LE(on[p][1], off[p][1]) << p;
  }
  EXPECT_LT(on[2][1], off[2][1]);
  EXPECT_GT(on[2][1], 0);
  EXPECT_LT(on[4][1], off[4][1]);
  // d^2 = 81: outside the colour radius, inside the white radius.
  for (int p = 0; p < 4; ++p) EXPECT_EQ(on[p][2], off[p][2]) << p;
  EXPECT_LT(on[4][2], off[4][2]);
  // Far away: white calibrated by the plain or the minimum-white table alike.
  for (int p = 0; p < 5; ++p) EXPECT_EQ(on[p][3], off[p][3]) << p;
}

TEST_F(ColourLineTest, TransFileMaskScalesInkAndWhite) {
  const ColourJob job = colourJob(ColourJobKind::WhiteColour);
  // Light colours, far below the ink limit, so the mask alone decides.
  const std::vector<Rgb> colours(4, Rgb{200, 190, 170});
  const int width = 4;
  const auto rgb = rgbRow(colours);
  const uint8_t mask[4] = {255, 0, 128, 6};
  ColourStages s(job, width, 0);
  ASSERT_EQ(s.matchErr, 0);
  auto plain = makeLines(1, width, 5, 4), masked = makeLines(1, width, 5, 4);
  ZESetRGBData_ForTransColor(s.match, rgb.data(), 0);
  ASSERT_EQ(ZE_RGB8toCMYK16(s.toInk, rgb.data(), nullptr, nullptr, width, plain.get(), 0, 0, 0, s.match, 0), 0);
  ASSERT_EQ(ZE_RGB8toCMYK16(s.toInk, rgb.data(), mask, nullptr, width, masked.get(), 0, 0, 0, s.match, 0), 0);
  for (int p = 0; p < 5; ++p) {
    const uint32_t v = plain->data16[p][0];
    ASSERT_GT(v, 0u) << p;
    EXPECT_EQ(masked->data16[p][0], v) << p;
    EXPECT_EQ(masked->data16[p][1], 0) << p;
    const uint32_t half = p < 4 ? static_cast<uint32_t>((uint64_t{v} * 128 * 16843010u) >> 32) : v * 10942 / 65535;
    EXPECT_EQ(masked->data16[p][2], half) << p;
    const uint32_t low = p < 4 ? static_cast<uint32_t>((uint64_t{v} * 6 * 16843010u) >> 32) : v * 100 / 65535;
    EXPECT_EQ(masked->data16[p][3], low) << p;
  }
}

TEST_F(ColourLineTest, SpecialPlanesComeFromTheSpecialBytes) {
  const ColourJob job = colourJob(ColourJobKind::Special);
  ASSERT_EQ(job.inkCount, 7);
  const std::vector<Rgb> colours = {{255, 255, 255}, {255, 255, 255}, {128, 128, 128}};
  const uint8_t special[6] = {0, 255, 100, 7, 0, 0};
  const int width = 3;
  const auto rgb = rgbRow(colours);
  ColourStages s(job, width, 0);
  ASSERT_EQ(s.matchErr, 0);
  ASSERT_EQ(s.toInkErr, 0);
  auto line = makeLines(1, width, 7, 6);
  ZESetRGBData_ForTransColor(s.match, rgb.data(), 0);
  ASSERT_EQ(ZE_RGB8toCMYK16(s.toInk, rgb.data(), nullptr, special, width, line.get(), 0, 0, 0, s.match, 0), 0);
  const ZE_CALIBRATION_PARAM& cal = *s.match->calibration;
  EXPECT_EQ(line->data16[4][0], cal.colour[4][0]);
  EXPECT_EQ(line->data16[5][0], cal.colour[5][4080]);
  EXPECT_EQ(line->data16[4][1], cal.colour[4][1600]);
  EXPECT_EQ(line->data16[5][1], cal.colour[5][112]);
  EXPECT_EQ(line->data16[6][0], 0);  // no white under pure white
  // Without special bytes the planes hold the table's special inks.
  auto plain = makeLines(1, width, 7, 6);
  ASSERT_EQ(ZE_RGB8toCMYK16(s.toInk, rgb.data(), nullptr, nullptr, width, plain.get(), 0, 0, 0, s.match, 0), 0);
  EXPECT_EQ(plain->data16[5][0], cal.colour[5][0]);
}

// Two-level conversion: every ink full or nothing, and no ink limit. With
// material black the white table has no minimum built in, so a white of 0
// stays 0.
TEST_F(ColourLineTest, TwoLevelConversionSkipsTheInkLimit) {
  ColourJob job = colourJob(ColourJobKind::WhiteColour);
  job.output.white.whiteIn = WHITE_IN_MATERIAL_BLACK;
  const std::vector<Rgb> colours = {{0, 0, 0}, {128, 128, 128}, {0, 0, 255}, {127, 127, 127}};
  const int width = 4;
  const auto rgb = rgbRow(colours);
  ColourStages s(job, width, 0);
  ASSERT_EQ(s.matchErr, 0);
  auto line = makeLines(1, width, 5, 4);
  ZESetRGBData_ForTransColor(s.match, rgb.data(), 0);
  ASSERT_EQ(ZE_RGB8toCMYK16(s.toInk, rgb.data(), nullptr, nullptr, width, line.get(), 0, 0, 1, s.match, 0), 0);
  const ZE_CALIBRATION_PARAM& cal = *s.match->calibration;
  ASSERT_EQ(cal.white[0], 0);
  uint16_t** pl = line->data16;
  // Black: K full, no other ink, no white.
  EXPECT_EQ(pl[0][0], cal.colour[0][4080]);
  for (int p = 1; p < 4; ++p) EXPECT_EQ(pl[p][0], cal.colour[p][0]);
  EXPECT_EQ(pl[4][0], 0);
  // Mid grey: K = 127 is below the threshold; white full (then limited).
  EXPECT_EQ(pl[0][1], cal.colour[0][0]);
  EXPECT_GT(pl[4][1], 0);
  // Blue: full cyan and magenta, together above the 180 % limit, kept.
  EXPECT_EQ(pl[2][2], cal.colour[2][4080]);
  EXPECT_EQ(pl[3][2], cal.colour[3][4080]);
  EXPECT_GT(pl[2][2] + pl[3][2], 180 * 65280 / 100);
  // 127 grey: K = 128 is full.
  EXPECT_EQ(pl[0][3], cal.colour[0][4080]);
}

// White limits on hand-filled 12-bit planes: the calibrated white table is
// known, white amount is off (white level 0) and the scale is 1.
TEST_F(ColourLineTest, WhiteLimitsByLayering) {
  for (WHITE_IN_TYPE layering : {WHITE_IN_MATERIAL_BLACK, WHITE_IN_UNDER_COLOR}) {
    SCOPED_TRACE(layering);
    ColourJob job = colourJob(ColourJobKind::WhiteColour);
    job.output.white.whiteIn = layering;
    job.output.white.whiteLevel = 0;
    job.output.white.whiteCorrection = 0;
    job.output.white.whiteness = job.output.white.whiteMax;
    job.output.white.minWhite = 5000;
    job.output.white.maxWhite = 60000;
    job.output.plainWhiteCurve = 1;
    const int width = 4;
    ColourStages s(job, width, 0);
    ASSERT_EQ(s.matchErr, 0);
    ASSERT_EQ(s.match->whiteAmount, nullptr);
    const uint16_t* table = ZEGetForNoTransTable(s.match->calibration);
    // 12-bit inputs: nothing, the smallest white, a middle one, full white.
    const uint16_t inputs[4] = {0, 16, 2048, 4080};
    ASSERT_LT(table[16], 5000);
    ASSERT_GT(table[4080], 60000);
    auto line = makeLines(1, width, 5, 4);
    for (int x = 0; x < width; ++x) line->data16[4][x] = inputs[x];
    const auto rgb = rgbRow({{10, 10, 10}, {10, 10, 10}, {10, 10, 10}, {10, 10, 10}});
    ZESetRGBData_ForTransColor(s.match, rgb.data(), 0);
    ASSERT_EQ(ZEColorMatch_OnlyTR_Cal_InKLimit(s.match, rgb.data(), nullptr, width, line.get(), 0, 0, 0, 0), 0);
    const uint16_t* w = line->data16[4];
    EXPECT_EQ(w[0], layering == WHITE_IN_MATERIAL_BLACK ? table[0] : 0);
    EXPECT_EQ(w[1], layering == WHITE_IN_MATERIAL_BLACK ? table[16] : 5000);
    EXPECT_EQ(w[2], std::max<uint16_t>(table[2048], 5000));
    EXPECT_EQ(w[3], 60000);
  }
}

// The chain with white as one pass over the row against the same chain step
// by step, line for line (the ink-limited columns either side of the row
// included), over the settings the pass depends on: the layering, white
// amount on and off, white correction, a low ink limit with and without a
// black factor, the two-level flag (no ink limit), a slot row that differs
// from the converted row (as the band's grey rows do), no slot row, a
// whiteness beyond the plan's maximum and six colour planes. The steps run on
// the portable kernels; the one pass on the portable and (where the
// processor has it) the vector kernel.
TEST_F(ColourLineTest, OnePassChainGivesTheLineOfTheSteps) {
  struct Variant {
    const char* name;
    ColourJobKind kind;
    void (*change)(ColourJob&);
    int8_t colourFlag;
    bool otherSlotRow;
    int thread;
  };
  const Variant variants[] = {
      {"white and colour", ColourJobKind::WhiteColour, [](ColourJob&) {}, 0, false, 0},
      {"under colour", ColourJobKind::WhiteColour,
       [](ColourJob& j) { j.output.white.whiteIn = WHITE_IN_UNDER_COLOR; }, 0, true, 1},
      {"material black", ColourJobKind::WhiteColour,
       [](ColourJob& j) { j.output.white.whiteIn = WHITE_IN_MATERIAL_BLACK; }, 0, true, 2},
      {"no white amount", ColourJobKind::WhiteColour, [](ColourJob& j) { j.output.white.whiteLevel = 0; }, 0, false,
       3},
      {"no correction", ColourJobKind::WhiteColour, [](ColourJob& j) { j.output.white.whiteCorrection = 0; }, 0, true,
       4},
      {"low ink limit", ColourJobKind::WhiteColour, [](ColourJob& j) { j.output.inkLimit = 90; }, 0, false, 5},
      {"black factor", ColourJobKind::WhiteColour,
       [](ColourJob& j) {
         j.output.inkLimit = 120;
         j.output.blackFactor = 1.7f;
       },
       0, true, 6},
      {"two-level", ColourJobKind::WhiteColour, [](ColourJob&) {}, 1, true, 7},
      {"no slot row", ColourJobKind::WhiteColour, [](ColourJob&) {}, 0, false, kColourSlots},
      {"whiteness beyond the maximum", ColourJobKind::WhiteColour,
       [](ColourJob& j) {
         j.output.white.whiteness = 3 * j.output.white.whiteMax;
         j.output.white.whiteCorrection = 0;
       },
       0, true, 1},
      {"white only", ColourJobKind::WhiteOnly, [](ColourJob&) {}, 0, true, 0},
      {"special", ColourJobKind::Special, [](ColourJob& j) { j.output.inkLimit = 150; }, 0, false, 0},
  };
  constexpr int kWidth = 700, kX0 = 5, kSize = kWidth + 12;
  std::mt19937 rng(5);
  std::vector<Rgb> colours = kColours;
  while (colours.size() < static_cast<size_t>(kWidth)) {
    const uint32_t pick = rng() % 8, c = rng();
    if (pick == 0) {
      colours.push_back(colours.back());  // a run
    } else if (pick == 1) {
      colours.push_back(kColours[c % kColours.size()]);
    } else {
      colours.push_back({uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    }
  }
  const auto rgb = rgbRow(colours);
  // A slot row with pure white where the converted row has none and back.
  std::vector<uint8_t> slotRow = rgb;
  for (int x = 0; x < kWidth; x += 3) {
    uint8_t* p = &slotRow[3 * x];
    const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
    std::fill_n(p, 3, white ? 17 : 255);
  }
  // 12-bit samples in the row (a few above full ink), any 16-bit value
  // either side of it, where only the ink limit works.
  std::vector<uint16_t> samples(7 * kSize);
  for (size_t i = 0; i < samples.size(); ++i) {
    const int x = static_cast<int>(i % kSize);
    samples[i] = static_cast<uint16_t>(x >= kX0 && x < kX0 + kWidth ? rng() % 4100 : rng() % 65536);
  }
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    ColourJob job = colourJob(v.kind);
    v.change(job);
    ColourStages s(job, kWidth, kX0);
    ASSERT_EQ(s.matchErr, 0);
    ASSERT_EQ(s.toInkErr, 0);
    ASSERT_TRUE(qvr::liveHandle(s.match->transColour));
    struct Mode {
      bool onePass;
      qvr::ColourKernel kernel;
    };
    const Mode modes[] = {{false, qvr::ColourKernel::Scalar},
                          {true, qvr::ColourKernel::Scalar},
                          {true, qvr::ColourKernel::Avx2}};
    std::vector<uint16_t> lines[3];
    for (int mode = 0; mode < 3; ++mode) {
      if (!qvr::useColourKernel(modes[mode].kernel)) continue;
      qvr::useOneColourPass(modes[mode].onePass);
      auto line = makeLines(1, kSize, job.inkCount, job.colourCount);
      for (int p = 0; p < job.inkCount; ++p) {
        std::copy_n(samples.begin() + p * kSize, kSize, line->data16[p]);
      }
      if (v.thread < kColourSlots) {
        ASSERT_EQ(ZESetRGBData_ForTransColor(s.match, v.otherSlotRow ? slotRow.data() : rgb.data(), v.thread), 0);
      }
      ASSERT_EQ(ZEColorMatch_OnlyTR_Cal_InKLimit(s.match, rgb.data(), nullptr, kWidth, line.get(), kX0, 0,
                                                 v.colourFlag, v.thread),
                0);
      for (int p = 0; p < job.inkCount; ++p) {
        lines[mode].insert(lines[mode].end(), line->data16[p], line->data16[p] + kSize);
      }
    }
    qvr::useOneColourPass(true);
    qvr::useColourKernel(qvr::ColourKernel::Auto);
    for (int mode = 1; mode < 3; ++mode) {
      SCOPED_TRACE(mode == 1 ? "portable one pass" : "vector one pass");
      if (lines[mode].empty()) continue;  // no AVX2 here
      ASSERT_EQ(lines[0].size(), lines[mode].size());
      for (size_t i = 0; i < lines[0].size(); ++i) {
        ASSERT_EQ(lines[mode][i], lines[0][i]) << "plane " << i / kSize << " column " << i % kSize;
      }
    }
  }
}

TEST_F(ColourLineTest, CmykInput) {
  for (uint8_t calibrate : {0, 1}) {
    ColourJob job = colourJob(ColourJobKind::WhiteColour);
    job.output.cmykInputCalibration = calibrate;
    ColourStages s(job, 2, 0);
    ASSERT_EQ(s.matchErr, 0);
    auto line = makeLines(1, 4, 5, 4);
    ASSERT_EQ(ZEColorMatch_CMYKInput(s.match, nullptr, 2, line.get(), 1), 0);
    EXPECT_EQ(ZEGetNull_LineOrderingData(line.get()), 1);
    line->data16[4][0] = 99;
    const uint8_t cmyk[8] = {0, 255, 155, 55, 255, 255, 255, 255};  // inverted C, M, Y, K
    ASSERT_EQ(ZEColorMatch_CMYKInput(s.match, cmyk, 2, line.get(), 1), 0);
    EXPECT_EQ(ZEGetNull_LineOrderingData(line.get()), 0);
    EXPECT_EQ(line->data16[4][0], 0);
    const ZE_CALIBRATION_PARAM& cal = *s.match->calibration;
    const uint16_t want[4] = {200, 100, 255, 0};  // K, Y, C, M
    for (int p = 0; p < 4; ++p) {
      const uint16_t v = calibrate ? cal.colour[p][want[p] * 16] : static_cast<uint16_t>(want[p] * 256);
      EXPECT_EQ(line->data16[p][1], v) << p;
      EXPECT_EQ(line->data16[p][0], calibrate ? cal.colour[p][0] : 0) << p;
    }
  }
}

TEST_F(ColourLineTest, InvalidHandlesAndLines) {
  auto* bad = qvr::failedHandle<ZE_COLORMATCH_PARAM>();
  auto line = makeLines(1, 8, 5, 4);
  const uint8_t rgb[24] = {};
  EXPECT_EQ(CloseZEColorMatchParam(nullptr), -61);
  EXPECT_EQ(CloseZEColorMatchParam(bad), -61);
  EXPECT_EQ(ZEColorMatch_OnlyTR_Cal_InKLimit(bad, rgb, nullptr, 8, line.get(), 0, 0, 0, 0), -65);
  EXPECT_EQ(ZEColorMatch_Only_Cal_InKLimit(nullptr, rgb, nullptr, 8, line.get(), 0, 0, 0), -65);
  EXPECT_EQ(ZEColorMatch_CMYKInput(bad, rgb, 2, line.get(), 0), -66);
  EXPECT_EQ(ZESetRGBData_ForTransColor(nullptr, rgb, 0), -69);
  EXPECT_EQ(CloseZE_RGB8toCMYK16Param(qvr::failedHandle<ZE_RGB8TOCMYK16_PARAM>()), -901);
  EXPECT_EQ(ZE_RGB8toCMYK16(nullptr, rgb, nullptr, nullptr, 8, line.get(), 0, 0, 0, nullptr, 0), -902);

  const ColourJob job = colourJob(ColourJobKind::WhiteColour);
  ColourStages s(job, 8, 0);
  ASSERT_EQ(s.matchErr, 0);
  auto narrow = makeLines(1, 7, 5, 4);
  auto fewPlanes = makeLines(1, 8, 4, 4);
  auto bytes = qvr::test::Lines(ZEAlloc_N_LineOrderingData(1, 8, 5, 4, 0), {1});
  EXPECT_EQ(ZE_RGB8toCMYK16(s.toInk, rgb, nullptr, nullptr, 8, narrow.get(), 0, 0, 0, s.match, 0), -903);
  EXPECT_EQ(ZE_RGB8toCMYK16(s.toInk, rgb, nullptr, nullptr, 8, fewPlanes.get(), 0, 0, 0, s.match, 0), -903);
  EXPECT_EQ(ZE_RGB8toCMYK16(s.toInk, rgb, nullptr, nullptr, 8, bytes.get(), 0, 0, 0, s.match, 0), -903);
  EXPECT_EQ(ZE_RGB8toCMYK16(s.toInk, rgb, nullptr, nullptr, 8, line.get(), -1, 0, 0, s.match, 0), -903);
  // The white stages were opened for 8 pixels from column 0.
  EXPECT_EQ(ZEColorMatch_OnlyTR_Cal_InKLimit(s.match, rgb, nullptr, 4, line.get(), 0, 0, 0, 0), -67);
  EXPECT_EQ(ZEColorMatch_OnlyTR_Cal_InKLimit(s.match, rgb, nullptr, 8, fewPlanes.get(), 0, 0, 0, 0), -67);
  // The chain with white on a stage opened without white fails in its first step.
  const ColourJob colourOnly = colourJob(ColourJobKind::ColourOnly);
  ColourStages c(colourOnly, 8, 0);
  EXPECT_EQ(ZEColorMatch_OnlyTR_Cal_InKLimit(c.match, rgb, nullptr, 8, line.get(), 0, 0, 0, 0), -544);
}

TEST_F(ColourLineTest, OpenFailuresReportTheSubStageCode) {
  struct Case {
    const char* what;
    void (*change)(ColourJob&);
    int32_t matchErr, toInkErr;
  };
  const Case cases[] = {
      {"no table", [](ColourJob& j) { qvr::test::setText(j.output.lutPath, "/nonexistent.zel"); }, 0, -701},
      // Tables with white for a job without: both the lookup table and the
      // calibration refuse their files.
      {"files of another type",
       [](ColourJob& j) {
         j.output.white.whiteUsed = 0;
         j.inkCount = 4;
       },
       -103, -704},
      {"no calibration", [](ColourJob& j) { qvr::test::setText(j.output.calibrationPath, "/nonexistent.zec"); }, -102,
       0},
      {"no contrast file",
       [](ColourJob& j) {
         j.output.contrast = 10;
         qvr::test::setText(j.output.contrastPath, "/nonexistent.zeia");
       },
       0, -501},
      {"saturation out of range", [](ColourJob& j) { j.output.saturation = 41; }, 0, -711},
      {"brightness out of range", [](ColourJob& j) { j.output.brightness = 41; }, 0, -716},
      {"ink limit out of range", [](ColourJob& j) { j.output.inkLimit = 401; }, -124, 0},
      {"black factor out of range", [](ColourJob& j) { j.output.blackFactor = 0.5f; }, -124, 0},
      {"white amount level 0", [](ColourJob& j) { j.output.white.highlight = 0; }, -553, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ColourJob job = colourJob(ColourJobKind::WhiteColour);
    c.change(job);
    ColourStages s(job, 8, 0);
    EXPECT_EQ(s.matchErr, c.matchErr);
    EXPECT_EQ(s.toInkErr, c.toInkErr);
    EXPECT_EQ(qvr::liveHandle(s.match), c.matchErr == 0);
    EXPECT_EQ(qvr::liveHandle(s.toInk), c.toInkErr == 0);
  }
}

TEST_F(ColourLineTest, PictureAdjustmentsChangeTheTable) {
  ColourJob job = colourJob(ColourJobKind::WhiteColour);
  ColourStages plain(job, 1, 0);
  job.output.contrast = 20;
  job.output.saturation = 15;
  job.output.brightness = 30;
  ColourStages adjusted(job, 1, 0);
  ASSERT_EQ(adjusted.toInkErr, 0);
  EXPECT_NE(plain.toInk->lut->nodes, adjusted.toInk->lut->nodes);
  EXPECT_TRUE(qvr::curvePresent(adjusted.toInk->lut->contrastCurve));
  EXPECT_TRUE(qvr::curvePresent(adjusted.toInk->lut->brightnessCurve));
}

// A band of rows converted by four threads on row quarters with shared
// stages, as the band stage does, equals the same band on one thread.
TEST_F(ColourLineTest, FourThreadsOnRowQuartersMatchOneThread) {
  ColourJob job = colourJob(ColourJobKind::WhiteColour);
  job.output.transparentOn = 1;
  job.output.transparentColor = 0x204060;
  job.output.tolerance = 20;
  const int width = 96, rows = 37;
  std::vector<uint8_t> band(3 * width * rows), mask(width * rows);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &band[3 * (y * width + x)];
      p[0] = static_cast<uint8_t>(x * 7 + y * 3);
      p[1] = static_cast<uint8_t>(x * 3 + y * 11);
      p[2] = static_cast<uint8_t>((x ^ y) * 5);
      mask[y * width + x] = static_cast<uint8_t>(255 - (x + y) % 64);
    }
  }
  auto convert = [&](bool threaded) {
    ColourStages s(job, width, 0);
    EXPECT_EQ(s.matchErr, 0);
    auto lines = makeLines(rows, width, 5, 4);
    std::vector<uint8_t> rgb = band;
    auto range = [&](int first, int last, int slot) {
      for (int y = first; y < last; ++y) {
        uint8_t* row = &rgb[3 * width * y];
        if (ZESetRGBData_ForTransColor(s.match, row, slot) < 0) return;
        if (ZE_RGB8toCMYK16(s.toInk, row, &mask[width * y], nullptr, width, lines.get() + y, 0, y, 0, s.match, slot) <
            0) {
          return;
        }
      }
    };
    const int q1 = rows / 4, h2 = rows / 2, q3 = 3 * rows / 4;
    if (threaded) {
      std::thread w1(range, q3, rows, 3), w2(range, h2, q3, 2), w3(range, q1, h2, 1);
      range(0, q1, 0);
      w3.join();
      w2.join();
      w1.join();
    } else {
      range(0, rows, 0);
    }
    std::vector<uint16_t> out;
    for (int y = 0; y < rows; ++y)
      for (int p = 0; p < 5; ++p) out.insert(out.end(), lines.get()[y].data16[p], lines.get()[y].data16[p] + width);
    return out;
  };
  const auto one = convert(false);
  const auto four = convert(true);
  EXPECT_EQ(one, four);
  EXPECT_GT(std::count_if(one.begin(), one.end(), [](uint16_t v) { return v != 0; }), 0);
}

}  // namespace
