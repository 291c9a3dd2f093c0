/*
 * Tests the RGB lookup over a grid of 17 nodes per axis. It covers the weight tables from
 * sanTaiTable, the single-pixel RGB8ToCMYK16_Sankaku against the plain division in
 * referenceLookup, and the row converters ZELutRGB8toCMYK16, ZELutRGB8toCMYKW16 and ZELutRGB8toK16
 * on each kernel the processor supports. Tables come from qvr::test::lutFile filled by scrambled,
 * are written into a TempFolder and opened with OpenZELutParam_OutCMYKW. Kernels are forced with
 * useLutKernel and set back to Auto afterwards.
 */
#include "pipeline/colour/lut_rgb_to_ink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour_fixture.h"

namespace {

using qvr::test::Planes;
using qvr::test::TempFolder;

// A node value that differs at every node and ink, within 0 .. 4080.
uint16_t scrambled(int n, int k) {
  // Both operands are non-negative, so % 4081 always lands in 0..4080.
  return static_cast<uint16_t>((n * 7919 + k * 104729) % 4081);
}

struct WeightCase {
  // Position inside a cell along each axis, 0..16. entry[0] is the divisor and entry[1..8] are the
  // weights of the eight corners.
  int fr, fg, fb;
  std::array<uint16_t, 9> entry;
};

TEST(SanTaiTables, FollowTheTetrahedralRule) {
  // Worked examples: at 0,0,0 all 43690 sits on corner 1. fr 1 moves 2730 to corner 5, the +r
  // corner, leaving 40960. At 12,8,4 four weights of 10922 sum to 43688, which is why the divisor
  // may sit a little under 43690.
  const WeightCase cases[] = {
      {0, 0, 0, {43690, 43690, 0, 0, 0, 0, 0, 0, 0}},
      {1, 0, 0, {43690, 40960, 0, 0, 0, 2730, 0, 0, 0}},
      {12, 8, 4, {43688, 10922, 0, 0, 0, 10922, 10922, 0, 10922}},
      {16, 16, 16, {43690, 0, 0, 0, 0, 0, 0, 0, 43690}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qvr::sanTaiTable(c.fb)[c.fg][c.fr], c.entry) << c.fr << "," << c.fg << "," << c.fb;
  }
  // sanTaiTable(4) is the global SanTaiTbl_B04 itself, not a copy.
  EXPECT_EQ(&SanTaiTbl_B04, &qvr::sanTaiTable(4));
  for (int fb = 0; fb < 17; ++fb)
    for (int fg = 0; fg < 17; ++fg)
      for (int fr = 0; fr < 17; ++fr) {
        const auto& e = qvr::sanTaiTable(fb)[fg][fr];
        // For all 17 cubed positions the weights must sum to the divisor, the divisor must be at
        // least 43687, and at most four corners, one tetrahedron, may carry weight.
        unsigned sum = 0, corners = 0;
        for (int c = 1; c < 9; ++c) {
          sum += e[c];
          corners += e[c] != 0;
        }
        ASSERT_EQ(sum, e[0]);
        ASSERT_GE(e[0], 43687);
        ASSERT_LE(corners, 4u);
      }
}

// The lookup as the table describes it: every corner, a plain division.
std::vector<uint16_t> referenceLookup(const uint8_t rgb[3], const std::vector<uint16_t>& nodes, int count) {
  // 255 maps to fraction 16 in cell 15, so it lands exactly on the last node. Other values split
  // into cell c >> 4 and fraction c & 15.
  auto frac = [](int c) { return c == 255 ? 16 : c & 15; };
  const auto& e = qvr::sanTaiTable(frac(rgb[2]))[frac(rgb[1])][frac(rgb[0])];
  // Node index with red slowest and blue fastest, 17 nodes per axis.
  const int base = ((rgb[0] >> 4) * 17 + (rgb[1] >> 4)) * 17 + (rgb[2] >> 4);
  // Corner steps in the order the weight entries use: 1 is +b, 17 is +g and 289 (17 * 17) is +r.
  const int offset[8] = {0, 17, 1, 18, 289, 306, 290, 307};
  std::vector<uint16_t> out(count);
  // Nodes are stored ink-interleaved, with count values per node.
  for (int k = 0; k < count; ++k) {
    uint32_t acc = 0;
    for (int c = 0; c < 8; ++c)
      if (e[c + 1]) acc += e[c + 1] * uint32_t{nodes[(base + offset[c]) * count + k]};
    // The weights add up to the divisor, so acc is at most divisor * 4080, which fits in 32 bits,
    // and the quotient never exceeds the largest node value.
    out[k] = static_cast<uint16_t>(acc / e[0]);
  }
  return out;
}

class LutFileTest : public ::testing::Test {
 protected:
  ZE_LUT_PARAM* open(uint32_t fileType, int8_t special, int8_t white, int inkCount) {
    // Each open writes t.zel again, so every table is built fresh from scrambled.
    const std::string path = folder.write("t.zel", qvr::test::lutFile(fileType, inkCount, scrambled));
    int32_t err = 1;
    ZE_LUT_PARAM* h = OpenZELutParam_OutCMYKW(path.c_str(), special, white, 0, inkCount, &err);
    // EXPECT rather than ASSERT, since ASSERT cannot return a value; callers check the handle
    // themselves.
    EXPECT_EQ(err, 0);
    return h;
  }
  TempFolder folder;
};

const qvr::LutKernel kKernels[] = {qvr::LutKernel::Scalar, qvr::LutKernel::Avx2};

TEST_F(LutFileTest, EveryNodeComesBackExactly) {
  for (auto [type, special, white, inks] : {std::tuple{2u, 0, 0, 4}, std::tuple{5u, 1, 1, 7}}) {
    ZE_LUT_PARAM* h = open(type, special, white, inks);
    ASSERT_TRUE(qvr::liveHandle(h));
    std::vector<uint8_t> row;
    // Pixel n carries node n's three axis values with i slowest, matching referenceLookup's node
    // order, so pixel n must return node n's values exactly.
    for (int i = 0; i < 17; ++i)
      for (int j = 0; j < 17; ++j)
        for (int k = 0; k < 17; ++k)
          for (int n : {i, j, k}) row.push_back(static_cast<uint8_t>(qvr::nodeValue(n)));
    for (qvr::LutKernel kernel : kKernels) {
      // Kernels the processor lacks are skipped.
      if (!qvr::useLutKernel(kernel)) continue;
      // Five extra columns, because writing starts at x0 = 5.
      Planes planes(inks, 4913 + 5);
      ASSERT_EQ(ZELutRGB8toCMYK16(h, row.data(), planes.get(), 4913, 5), 0);
      for (int n = 0; n < 4913; ++n)
        for (int k = 0; k < inks; ++k)
          ASSERT_EQ(planes.data[k][5 + n], scrambled(n, k)) << "node " << n << ", kernel " << int(kernel);
      EXPECT_EQ(planes.data[0][4], 0);  // left of x0 untouched
    }
    // useLutKernel takes no handle, so the choice is set back to Auto before the next table.
    qvr::useLutKernel(qvr::LutKernel::Auto);
    EXPECT_EQ(CloseZELutParam(h), 0);
  }
}

TEST_F(LutFileTest, InterpolationMatchesThePlainDivision) {
  ZE_LUT_PARAM* h = open(3, 0, 1, 5);
  std::mt19937 rng(7);
  // Fixed seed; 200000 random colours, each compared exactly.
  for (int n = 0; n < 200000; ++n) {
    const uint8_t rgb[3] = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
    uint16_t out[5];
    RGB8ToCMYK16_Sankaku(rgb, out, h->nodes.data(), 5);
    const auto want = referenceLookup(rgb, h->nodes, 5);
    ASSERT_EQ(std::vector<uint16_t>(out, out + 5), want);
  }
  // (16, 32, 48) is node (1, 2, 3) exactly.
  const uint8_t onNode[3] = {16, 32, 48};
  uint16_t out[5];
  RGB8ToCMYK16_Sankaku(onNode, out, h->nodes.data(), 5);
  // All fractions are 0, so all weight falls on corner 1, node (1 * 17 + 2) * 17 + 3 = 326.
  EXPECT_EQ(out[2], scrambled((1 * 17 + 2) * 17 + 3, 2));
  CloseZELutParam(h);
}

// Rows of every ink count against the plain lookup on each row kernel the
// processor has: random colours, runs of equal pixels (which reuse the
// previous result), grid edges (the last cell among them) and the white key
// colour, written from a column x0 > 0.
TEST_F(LutFileTest, RowsOfEveryInkCountMatchThePlainLookup) {
  std::mt19937 rng(11);
  for (auto [type, special, white, inks] :
       {std::tuple{2u, 0, 0, 4}, std::tuple{3u, 0, 1, 5}, std::tuple{4u, 1, 0, 6}, std::tuple{5u, 1, 1, 7}}) {
    ZE_LUT_PARAM* h = open(type, special, white, inks);
    ASSERT_TRUE(qvr::liveHandle(h));
    constexpr int kWidth = 3000, kX0 = 3;
    std::vector<uint8_t> row;
    for (int x = 0; x < kWidth; ++x) {
      // About one pixel in four repeats the previous one.
      if (x > 0 && rng() % 4 == 0) {
        row.insert(row.end(), row.end() - 3, row.end());  // a run
        continue;
      }
      const uint32_t pick = rng() % 8;
      for (int c = 0; c < 3; ++c) {
        const uint8_t v = static_cast<uint8_t>(rng());
        // pick 0 gives 254 on all three channels, the white key colour. pick 1 gives 0 or 255 per
        // channel, reaching the grid edges and the last cell. The rest are random.
        row.push_back(pick == 0 ? 254 : pick == 1 ? (v & 1 ? 255 : 0) : v);
      }
    }
    // A long run across the row's inner strips of 256 pixels.
    for (int x = 250; x < 600; ++x) std::copy_n(row.begin() + 3 * 249, 3, row.begin() + 3 * x);
    for (auto [kernel, keyWhite] : {std::pair{qvr::LutKernel::Scalar, false}, std::pair{qvr::LutKernel::Scalar, true},
                                    std::pair{qvr::LutKernel::Avx2, false}, std::pair{qvr::LutKernel::Avx2, true}}) {
      if (!qvr::useLutKernel(kernel)) continue;
      // kX0 extra columns in front, since output starts at column kX0.
      Planes planes(inks, kX0 + kWidth);
      const int32_t r = keyWhite ? ZELutRGB8toCMYKW16(h, row.data(), planes.get(), kWidth, kX0)
                                 : ZELutRGB8toCMYK16(h, row.data(), planes.get(), kWidth, kX0);
      ASSERT_EQ(r, 0);
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = row.data() + 3 * x;
        std::vector<uint16_t> want = referenceLookup(p, h->nodes, inks);
        // Under the white rule the key colour 254,254,254 expects zero on every ink but the last,
        // which gets the full 4080.
        if (keyWhite && p[0] == 254 && p[1] == 254 && p[2] == 254) {
          std::fill(want.begin(), want.end(), 0);
          want[inks - 1] = 4080;
        }
        for (int k = 0; k < inks; ++k)
          ASSERT_EQ(planes.data[k][kX0 + x], want[k])
              << inks << " inks, pixel " << x << ", ink " << k << ", kernel " << int(kernel);
      }
    }
    qvr::useLutKernel(qvr::LutKernel::Auto);
    CloseZELutParam(h);
  }
}

TEST_F(LutFileTest, WhiteKeyColourGivesWhiteOnly) {
  ZE_LUT_PARAM* h = open(3, 0, 1, 5);
  const uint8_t row[6] = {254, 254, 254, 10, 20, 30};
  Planes planes(5, 2, 7);
  ASSERT_EQ(ZELutRGB8toCMYKW16(h, row, planes.get(), 2, 0), 0);
  // The key pixel: zero on the four colour planes and full white on plane 4.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(planes.data[k][0], 0);
  EXPECT_EQ(planes.data[4][0], 4080);
  uint16_t want[5];
  RGB8ToCMYK16_Sankaku(row + 3, want, h->nodes.data(), 5);
  // The second pixel gets the ordinary lookup, white included.
  EXPECT_EQ(planes.data[4][1], want[4]);
  // Without the white rule the key colour is looked up like any other.
  ASSERT_EQ(ZELutRGB8toCMYK16(h, row, planes.get(), 1, 0), 0);
  EXPECT_EQ(planes.data[0][0], referenceLookup(row, h->nodes, 5)[0]);
  CloseZELutParam(h);
}

TEST_F(LutFileTest, BlackOnlyUsesLuminance) {
  ZE_LUT_PARAM* h = open(2, 0, 0, 4);
  const uint8_t row[9] = {0, 0, 0, 255, 255, 255, 100, 100, 100};
  Planes planes(4, 3, 9);
  ASSERT_EQ(ZELutRGB8toK16(h, row, planes.get(), 3, 0), 0);
  EXPECT_EQ(planes.data[0][0], 4080);
  EXPECT_EQ(planes.data[0][1], 0);
  // (1000 * 6554) >> 16 is 100, so grey 100 expects 4080 - 1600 = 2480. Black 0 expects the full
  // 4080 and white 255 expects 0.
  EXPECT_EQ(planes.data[0][2], 4080 - 16 * ((1000 * 6554) >> 16));
  // The three other planes stay 0.
  for (int k = 1; k < 4; ++k)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(planes.data[k][x], 0);
  CloseZELutParam(h);
}

TEST_F(LutFileTest, OpenFailures) {
  int32_t err = 0;
  EXPECT_FALSE(qvr::liveHandle(OpenZELutParam_OutCMYKW(folder.file("none.zel").c_str(), 0, 0, 0, 4, &err)));
  // -701 when the file does not exist.
  EXPECT_EQ(err, -701);
  // A table with white opened for a job without white.
  const std::string typed = folder.write("w.zel", qvr::test::lutFile(3, 5, scrambled));
  EXPECT_FALSE(qvr::liveHandle(OpenZELutParam_OutCMYKW(typed.c_str(), 0, 0, 0, 4, &err)));
  // -704 here and also for a wrong first byte; -703 for a node block one byte short.
  EXPECT_EQ(err, -704);
  std::vector<uint8_t> bad = qvr::test::lutFile(2, 4, scrambled);
  bad[0] = 'z';
  EXPECT_FALSE(qvr::liveHandle(OpenZELutParam_OutCMYKW(folder.write("m.zel", bad).c_str(), 0, 0, 0, 4, &err)));
  EXPECT_EQ(err, -704);
  std::vector<uint8_t> shortBlock = qvr::test::lutFile(2, 4, scrambled);
  shortBlock.pop_back();
  EXPECT_FALSE(qvr::liveHandle(OpenZELutParam_OutCMYKW(folder.write("s.zel", shortBlock).c_str(), 0, 0, 0, 4, &err)));
  EXPECT_EQ(err, -703);
  EXPECT_EQ(CloseZELutParam(nullptr), -605);
  EXPECT_EQ(CloseZELutParam(qvr::failedHandle<ZE_LUT_PARAM>()), -605);
  EXPECT_EQ(ZELutRGB8toCMYK16(nullptr, nullptr, nullptr, 0, 0), -719);
  EXPECT_EQ(ZELutRGB8toCMYKW16(qvr::failedHandle<ZE_LUT_PARAM>(), nullptr, nullptr, 0, 0), -719);
  EXPECT_EQ(ZELutRGB8toK16(nullptr, nullptr, nullptr, 0, 0), -719);
}

TEST_F(LutFileTest, NodeValuesAboveFullInkAreCut) {
  const std::string path = folder.write("big.zel", qvr::test::lutFile(2, 4, [](int, int) { return 65535; }));
  int32_t err = 0;
  ZE_LUT_PARAM* h = OpenZELutParam_OutCMYKW(path.c_str(), 0, 0, 0, 4, &err);
  ASSERT_EQ(err, 0);
  // 65535 in the file comes back as 4080, full ink.
  EXPECT_EQ(h->nodes[0], 4080);
  CloseZELutParam(h);
}

}  // namespace
