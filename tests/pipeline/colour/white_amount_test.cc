#include "pipeline/colour/white_amount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour/white_amount_avx2.h"
#include "pipeline/colour_fixture.h"

namespace {

using qvr::test::TempFolder;

TEST(WhiteAmountFiles, NamesByLevelResolutionAndEco) {
  struct Case {
    int h;
    uint32_t horizontal;
    bool eco;
    const char* name;
  };
  const Case cases[] = {
      {1, 0, false, "QVR7m.zew5"},
      {5, 0, true, "QVR7m.zew5"},
      {7, 0, false, "QVR7m.zew7"},
      {13, 0, false, "QVR7m.zew9"},
      {3, 3, false, "QVR7m_HR.zew5"},
      {8, 3, false, "QVR7m_HR.zew8"},
      {12, 3, false, "QVR7m_HR.zew9"},
      {1, 3, true, "QVR7m_HR_ECO.zew1"},
      {9, 3, true, "QVR7m_HR_ECO.zew9"},
      {13, 3, true, "QVR7m_HR_ECO.zew9"},
      {0, 0, false, ""},
      {14, 3, false, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(qvr::whiteAmountFileName(c.h, c.horizontal, c.eco), c.name) << c.h;
}

// A table whose hue sectors differ, so a wrong sector shows: grey amount g
// and sector s amount 100 + 10 s at every lightness.
const char* kTable =
    "Lightness,Grey,H0,H1,H2,H3,H4,H5,H6,H7,H8,H9,H10,H11\n"
    "0,60,100,110,120,130,140,150,160,170,180,190,200,210\n"
    "128,80,100,110,120,130,140,150,160,170,180,190,200,210\n"
    "253,100,100,110,120,130,140,150,160,170,180,190,200,210\n"
    "255,100,100,110,120,130,140,150,160,170,180,190,200,210\n";

class WhiteAmountTest : public ::testing::Test {
 protected:
  WhiteAmountTest() { folder.writeText("QVR7m.zew5", kTable); }
  ZE_W400_PARAM* open(int width, int x0 = 0) {
    int32_t err = 1;
    ZE_W400_PARAM* h = OpenZEW400Param(width, x0, 3, RESOLUTION{0, 0}, 0, &err);
    EXPECT_EQ(err, 0);
    return h;
  }
  // The white of one pixel starting from w.
  int whiteOf(ZE_W400_PARAM* h, uint8_t r, uint8_t g, uint8_t b, uint16_t w = 10000) {
    const uint8_t rgb[3] = {r, g, b};
    uint16_t plane[1] = {w};
    EXPECT_EQ(ZEW400(h, rgb, plane), 0);
    return plane[0];
  }
  TempFolder folder;
  qvr::test::DriverDirOverride dir{folder.path().string()};
};

TEST_F(WhiteAmountTest, KeyColours) {
  ZE_W400_PARAM* h = open(1);
  ASSERT_EQ(h->rowCount, 4);
  struct Case {
    uint8_t r, g, b;
    int amount;
  };
  const Case cases[] = {
      {128, 128, 128, 80},  // grey: the grey column only
      {64, 64, 64, (60 * 64 + 80 * 64) / 128},
      {255, 0, 0, 100},      // pure red: hue 0, sector 0, L 127, full chroma
      {0, 255, 0, 140},      // hue 120: sector 4
      {0, 0, 255, 180},      // hue 240: sector 8
      {255, 0, 1, 100},      // hue 360: sector 12, the copy of sector 0
      {255, 128, 0, 110},    // hue 30 (truncated 30.1): sector 1
      {254, 254, 254, 100},  // the white-only key colour keeps its white
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qvr::whiteAmountOf(*h, c.r, c.g, c.b), c.amount) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(whiteOf(h, c.r, c.g, c.b), c.amount * 10000 / 100);
  }
  // A colour of half chroma blends hue and grey amounts.
  EXPECT_EQ(qvr::whiteAmountOf(*h, 191, 64, 64), (100 * 127 + 80 * 128) / 255);
  // Amount 180 nearly doubles the white and stops at full white.
  EXPECT_EQ(whiteOf(h, 0, 0, 255, 60000), 65280);
  EXPECT_EQ(CloseZEW400Param(h), 0);
}

TEST_F(WhiteAmountTest, WhiteEnhanceScalesRowsBelowKey254) {
  ZE_W400_PARAM* h = open(1);
  ASSERT_EQ(ModifyZEW400ToWhiteEnhance(h, 0, 100), 0);
  EXPECT_EQ(h->grey[0], 60);
  ASSERT_EQ(ModifyZEW400ToWhiteEnhance(h, 2, 100), 0);  // f = 0.5
  EXPECT_EQ(h->grey[0], 30);
  EXPECT_EQ(h->hue[12][1], 50);
  EXPECT_EQ(h->grey[3], 100);  // key 255 stays
  EXPECT_EQ(ModifyZEW400ToWhiteEnhance(nullptr, 1, 100), -554);
  CloseZEW400Param(h);
}

TEST_F(WhiteAmountTest, WritesFromColumnX0) {
  ZE_W400_PARAM* h = open(2, 3);
  const uint8_t rgb[6] = {128, 128, 128, 255, 0, 0};
  uint16_t plane[6] = {1000, 1000, 1000, 1000, 1000, 1000};
  ASSERT_EQ(ZEW400(h, rgb, plane), 0);
  EXPECT_EQ(plane[2], 1000);
  EXPECT_EQ(plane[3], 800);
  EXPECT_EQ(plane[4], 1000);
  EXPECT_EQ(plane[5], 1000);
  CloseZEW400Param(h);
}

TEST_F(WhiteAmountTest, Failures) {
  int32_t err = 0;
  EXPECT_FALSE(qvr::liveHandle(OpenZEW400Param(1, 0, 0, RESOLUTION{0, 0}, 0, &err)));  // level 0 has no file
  EXPECT_EQ(err, -553);
  EXPECT_FALSE(qvr::liveHandle(OpenZEW400Param(1, 0, 7, RESOLUTION{0, 0}, 0, &err)));  // no QVR7m.zew7 here
  EXPECT_EQ(err, -553);
  folder.writeText("QVR7m.zew6", "h\n0,1,1,1,1,1,1,1,1,1,1,1,1,1\n0,1,1,1,1,1,1,1,1,1,1,1,1,1\n");
  EXPECT_FALSE(qvr::liveHandle(OpenZEW400Param(1, 0, 6, RESOLUTION{0, 0}, 0, &err)));  // keys must rise
  EXPECT_EQ(err, -553);
  EXPECT_EQ(CloseZEW400Param(nullptr), -551);
  EXPECT_EQ(ZEW400(qvr::failedHandle<ZE_W400_PARAM>(), nullptr, nullptr), -552);
}

// Four threads share one cache, as the conversion threads do; every row
// holds the same colours in a different order. Run under ThreadSanitizer.
TEST_F(WhiteAmountTest, FourThreadsShareTheCache) {
  constexpr int kWidth = 4096;
  ZE_W400_PARAM* h = open(kWidth);
  std::vector<uint8_t> rows[4];
  for (int t = 0; t < 4; ++t) {
    for (int x = 0; x < kWidth; ++x) {
      const int c = (x * (2 * t + 1)) % kWidth;
      rows[t].insert(rows[t].end(), {uint8_t(c * 7), uint8_t(c * 13 >> 2), uint8_t(c >> 4)});
    }
  }
  std::vector<uint16_t> planes[4];
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    planes[t].assign(kWidth, 20000);
    threads.emplace_back([&, t] {
      for (int pass = 0; pass < 3; ++pass) {
        std::fill(planes[t].begin(), planes[t].end(), 20000);
        ZEW400(h, rows[t].data(), planes[t].data());
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t)
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = rows[t].data() + 3 * x;
      ASSERT_EQ(planes[t][x], std::min(65280, qvr::whiteAmountOf(*h, p[0], p[1], p[2]) * 20000 / 100));
    }
  CloseZEW400Param(h);
}

// Cached rows against the uncached amount: random colours with runs, the key
// colour and a table reaching amount 255, over a first pass that fills the
// cache and a second that reads it back.
TEST_F(WhiteAmountTest, CachedRowsMatchTheUncachedAmount) {
  folder.writeText("QVR7m.zew6",
                   "Lightness,Grey,H0,H1,H2,H3,H4,H5,H6,H7,H8,H9,H10,H11\n"
                   "0,0,255,0,30,255,90,120,150,255,210,240,255,7\n"
                   "100,255,255,60,255,1,200,10,255,0,255,128,64,255\n"
                   "255,100,255,255,0,100,255,50,255,20,255,255,255,0\n");
  constexpr int kWidth = 20000;
  int32_t err = 1;
  ZE_W400_PARAM* h = OpenZEW400Param(kWidth, 5, 6, RESOLUTION{0, 0}, 0, &err);
  ASSERT_EQ(err, 0);
  std::mt19937 rng(3);
  std::vector<uint8_t> row;
  for (int x = 0; x < kWidth; ++x) {
    if (x > 0 && rng() % 4 == 0) {
      row.insert(row.end(), row.end() - 3, row.end());
    } else if (rng() % 16 == 0) {
      row.insert(row.end(), {254, 254, 254});
    } else {
      const uint32_t c = rng();
      row.insert(row.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    }
  }
  bool reached255 = false;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<uint16_t> plane(5 + kWidth);
    for (int x = 0; x < kWidth; ++x) plane[5 + x] = static_cast<uint16_t>(rng() % 65281);
    const std::vector<uint16_t> before = plane;
    ASSERT_EQ(ZEW400(h, row.data(), plane.data()), 0);
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t* p = row.data() + 3 * x;
      uint32_t want = before[5 + x];
      if (!(p[0] == 254 && p[1] == 254 && p[2] == 254)) {
        const int amount = qvr::whiteAmountOf(*h, p[0], p[1], p[2]);
        reached255 |= amount == 255;
        want = std::min<uint32_t>(amount * want / 100, 65280);
      }
      ASSERT_EQ(plane[5 + x], want) << "pass " << pass << ", pixel " << x;
    }
  }
  EXPECT_TRUE(reached255);
  CloseZEW400Param(h);
}

// Every colour of the cube through rows against the amount of its colour
// by the table, for tables with few and many rows, an amount of 255, a lone
// row and rows scaled by the white enhance: each row holds every red and
// green of one blue, so no pixel repeats the one before it.
TEST_F(WhiteAmountTest, EveryColourOfTheCubeMatchesTheTable) {
  folder.writeText("QVR7m.zew6",
                   "Lightness,Grey,H0,H1,H2,H3,H4,H5,H6,H7,H8,H9,H10,H11\n"
                   "0,0,255,0,30,255,90,120,150,255,210,240,255,7\n"
                   "100,255,255,60,255,1,200,10,255,0,255,128,64,255\n"
                   "255,100,255,255,0,100,255,50,255,20,255,255,255,0\n");
  folder.writeText("QVR7m.zew7",
                   "Lightness,Grey,H0,H1,H2,H3,H4,H5,H6,H7,H8,H9,H10,H11\n"
                   "40,90,11,29,47,83,101,139,157,173,191,211,229,251\n");
  std::string many = "Lightness,Grey,H0,H1,H2,H3,H4,H5,H6,H7,H8,H9,H10,H11\n";
  for (int k = 0; k < 64; ++k) {
    many += std::to_string(4 * k + 1) + "," + std::to_string((37 * k) % 256);
    for (int s = 0; s < 12; ++s) many += "," + std::to_string((k * 13 + s * 29 + k * s) % 256);
    many += "\n";
  }
  folder.writeText("QVR7m.zew8", many);
  struct Case {
    int level;
    int whiteEnhance;
  };
  const Case cases[] = {{3, 0}, {6, 0}, {7, 0}, {8, 0}, {8, 3}};
  constexpr int kWidth = 256 * 256;
  std::vector<uint8_t> row(3 * kWidth);
  std::vector<uint16_t> plane(kWidth);
  for (const Case& c : cases) {
    int32_t err = 1;
    ZE_W400_PARAM* h = OpenZEW400Param(kWidth, 0, c.level, RESOLUTION{0, 0}, 0, &err);
    ASSERT_EQ(err, 0) << c.level;
    ASSERT_EQ(ModifyZEW400ToWhiteEnhance(h, c.whiteEnhance, 100), 0);
    for (int b = 0; b < 256; ++b) {
      for (int g = 0; g < 256; ++g) {
        for (int r = 0; r < 256; ++r) {
          uint8_t* p = &row[3 * (256 * g + r)];
          p[0] = static_cast<uint8_t>(r);
          p[1] = static_cast<uint8_t>(g);
          p[2] = static_cast<uint8_t>(b);
        }
      }
      std::fill(plane.begin(), plane.end(), 100);
      ASSERT_EQ(ZEW400(h, row.data(), plane.data()), 0);
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = &row[3 * x];
        const bool key = p[0] == 254 && p[1] == 254 && p[2] == 254;
        const int want = key ? 100 : qvr::whiteAmountOf(*h, p[0], p[1], p[2]);
        ASSERT_EQ(plane[x], want) << "level " << c.level << " enhance " << c.whiteEnhance << " colour " << int(p[0])
                                  << "," << int(p[1]) << "," << int(p[2]);
      }
    }
    CloseZEW400Param(h);
  }
}

// The vector kernel against the portable one over every colour of the cube,
// on white values over the whole 16-bit range (full white included), with
// and without the white enhance: the same plane, the key colour untouched.
TEST_F(WhiteAmountTest, VectorKernelGivesThePlaneOfThePortableOne) {
  if (!qvr::useColourKernel(qvr::ColourKernel::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
  constexpr int kWidth = 256 * 256 + 5;  // a row that ends between two vectors
  std::vector<uint8_t> row(3 * kWidth);
  std::vector<uint16_t> white(kWidth);
  std::mt19937 rng(23);
  for (int enhance : {0, 3}) {
    int32_t err = 1;
    ZE_W400_PARAM* h = OpenZEW400Param(kWidth, 2, 5, RESOLUTION{0, 0}, 0, &err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(ModifyZEW400ToWhiteEnhance(h, enhance, 100), 0);
    for (int b = 0; b < 256; ++b) {
      for (int i = 0; i < kWidth; ++i) {
        uint8_t* p = &row[3 * i];
        p[0] = static_cast<uint8_t>(i);
        p[1] = static_cast<uint8_t>(i >> 8);
        p[2] = static_cast<uint8_t>(b);
        white[i] = static_cast<uint16_t>(i % 7 == 0 ? 65535 : rng());
      }
      std::vector<uint16_t> planes[2];
      for (qvr::ColourKernel kernel : {qvr::ColourKernel::Scalar, qvr::ColourKernel::Avx2}) {
        ASSERT_TRUE(qvr::useColourKernel(kernel));
        std::vector<uint16_t>& plane = planes[kernel == qvr::ColourKernel::Avx2];
        plane.assign(kWidth + 2, 0);
        std::copy(white.begin(), white.end(), plane.begin() + 2);
        ASSERT_EQ(ZEW400(h, row.data(), plane.data()), 0);
      }
      qvr::useColourKernel(qvr::ColourKernel::Auto);
      for (int i = 0; i < kWidth + 2; ++i) ASSERT_EQ(planes[1][i], planes[0][i]) << "blue " << b << ", column " << i;
    }
    CloseZEW400Param(h);
  }
}

#ifdef QVR_HAVE_AVX2_COLOUR
// floor(n / d) for n = first, first + 1, ... (eight at a time) from the
// reciprocal 1 / d x (1 + error), into out.
QVR_COLOUR_AVX2 void vectorQuotients(int first, int count, int d, float error, int* out) {
  const __m256 reciprocal = _mm256_set1_ps(static_cast<float>(1.0 / d * (1.0 + error)));
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int i = 0; i < count; i += 8) {
    const __m256i n = _mm256_add_epi32(_mm256_set1_epi32(first + i), steps);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        qvr::avx2::quotient8(n, _mm256_set1_epi32(d), reciprocal));
  }
}

// The vector quotient puts right an estimate from a reciprocal a little
// above or below 1 / d, as the approximate reciprocals of other processors
// may give: every hue quotient (n up to 60 x d, every d) and every amount
// quotient (d 100, n below 2^24).
TEST(WhiteAmountVector, QuotientsFromReciprocalsEitherSideOfTheTrueOne) {
  if (!qvr::useColourKernel(qvr::ColourKernel::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
  qvr::useColourKernel(qvr::ColourKernel::Auto);
  std::vector<int> q(1 << 16);
  for (float error : {-1.0f / 256, 1.0f / 256}) {
    for (int d = 1; d < 256; ++d) {
      vectorQuotients(0, 60 * d + 8, d, error, q.data());
      for (int n = 0; n <= 60 * d; ++n) ASSERT_EQ(q[n], n / d) << n << " / " << d << ", error " << error;
    }
  }
  for (float error : {-1.0f / (1 << 19), 1.0f / (1 << 19)}) {
    for (int first = 0; first < (1 << 24); first += 1 << 16) {
      vectorQuotients(first, 1 << 16, 100, error, q.data());
      for (int i = 0; i < (1 << 16); ++i) ASSERT_EQ(q[i], (first + i) / 100) << first + i << ", error " << error;
    }
  }
}
#endif

TEST(GeneratedWhiteAmounts, EveryChoiceOpensAndLightColoursGetMoreWhite) {
  qvr::test::DriverDirOverride dir(qvr::test::generatedDriverFolder());
  for (uint32_t horizontal : {0u, 3u})
    for (int8_t eco : {0, 1})
      for (int level = 1; level <= 13; ++level) {
        int32_t err = 1;
        ZE_W400_PARAM* h = OpenZEW400Param(1, 0, level, RESOLUTION{horizontal, 0}, eco, &err);
        ASSERT_EQ(err, 0) << level;
        EXPECT_LT(qvr::whiteAmountOf(*h, 30, 30, 30), qvr::whiteAmountOf(*h, 230, 230, 230));
        EXPECT_LT(qvr::whiteAmountOf(*h, 60, 20, 20), qvr::whiteAmountOf(*h, 250, 200, 200));
        CloseZEW400Param(h);
      }
}

}  // namespace
