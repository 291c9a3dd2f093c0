/*
 * Tests the ink limiter. OpenZEINKLimitParam takes a plane count, a percent, an error slot, a
 * 16-bit scale flag and a black factor. ZEINKLimit16 then cuts a run of pixels given as one
 * pointer per plane, and CloseZEINKLimitParam releases the handle. Cases check exact single-pixel
 * results, that random pixels never gain ink, which open values are refused, and which handles the
 * other calls reject.
 */
#include "pipeline/colour/ink_limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// An all-bits-set pointer: what a refused open returns, and what the other calls reject alongside
// null.
void* const kInvalid = reinterpret_cast<void*>(~uintptr_t{0});

// One pixel through ZEINKLimit16; planes K, Y, C, M.
std::vector<uint16_t> limitPixel(int percent, float factor, std::vector<uint16_t> pixel, int8_t scale16 = 1) {
  // Non-zero start so an open that leaves err alone fails the check.
  int32_t err = 1;
  // The plane count is the pixel's length, four in every case here.
  void* h = OpenZEINKLimitParam(static_cast<int32_t>(pixel.size()), percent, &err, scale16, factor);
  EXPECT_EQ(err, 0);
  std::vector<uint16_t*> planes;
  // Each element's address serves as its plane, so a count of 1 cuts this single pixel in place
  // inside the by-value copy that is returned.
  for (auto& v : pixel) planes.push_back(&v);
  EXPECT_EQ(ZEINKLimit16(h, planes.data(), 1), 0);
  EXPECT_EQ(CloseZEINKLimitParam(h), 0);
  return pixel;
}

struct LimitCase {
  const char* name;
  int percent;
  float factor;
  std::vector<uint16_t> in, out;  // K, Y, C, M
};

class InkLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(InkLimit, Pixel) {
  const LimitCase& c = GetParam();
  EXPECT_EQ(limitPixel(c.percent, c.factor, c.in), c.out);
}

// Each case name becomes the test's name suffix, so names must be unique identifiers. Worked
// example: at 50 % the limit is 32640, half of 65280, so BlackOverLimitAlone cuts black to that
// limit and the colours go to 0. At 100 % full black takes all 65280, leaving the colours nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, InkLimit,
    ::testing::Values(
        // 180 % is 117504; the three colours share 117504 - 30000.
        LimitCase{"OthersShareWhatBlackLeaves", 180, 1.0f, {30000, 40000, 40000, 40000}, {30000, 29168, 29168, 29168}},
        // The colours alone stay under the limit: nothing changes.
        LimitCase{"OthersUnderLimitUntouched", 180, 1.0f, {10000, 10000, 50000, 50000}, {10000, 10000, 50000, 50000}},
        LimitCase{"FullBlackUnderLimit", 180, 1.0f, {65280, 20000, 20000, 20000}, {65280, 20000, 20000, 20000}},
        LimitCase{"FullBlackAtLimitOthersSmall", 100, 1.0f, {65280, 20000, 20000, 20000}, {65280, 20000, 20000, 20000}},
        LimitCase{"FullBlackAtLimitOthersScaledToZero", 100, 1.0f, {65280, 30000, 30000, 30000}, {65280, 0, 0, 0}},
        LimitCase{"BlackOverLimitAlone", 50, 1.0f, {40000, 1000, 2000, 3000}, {32640, 0, 0, 0}},
        LimitCase{"ZeroPercent", 0, 1.0f, {1, 1, 1, 1}, {0, 0, 0, 0}},
        // With a black factor every plane shares, black included.
        LimitCase{"FactorScalesAllPlanes", 180, 2.0f, {40000, 40000, 40000, 40000}, {19376, 19376, 19376, 19376}},
        LimitCase{"FactorBlackOverLimit", 50, 1.5f, {60000, 100, 100, 100}, {32640, 0, 0, 0}},
        // Black above the limit but under limit x factor: the ratio would be
        // negative and wrap the amounts; it is held at 0.
        LimitCase{"FactorNegativeRatioClampedToZero", 50, 2.0f, {40000, 10000, 0, 0}, {0, 0, 0, 0}},
        LimitCase{"FactorTotalUnderLimit", 180, 2.0f, {30000, 30000, 30000, 20000}, {30000, 30000, 30000, 20000}}),
    [](const auto& info) { return info.param.name; });

TEST(InkLimit, EightBitScaleIgnoresTheFactor) {
  // 100 % of 255; the factor of 2 is dropped on this scale, so black over 255
  // is cut on its own.
  EXPECT_EQ(limitPixel(100, 2.0f, {300, 10, 10, 10}, 0), (std::vector<uint16_t>{255, 0, 0, 0}));
}

// No amount ever grows or wraps, whatever the factor.
TEST(InkLimit, NeverRaisesAnAmount) {
  // A fixed seed keeps the random amounts the same on every run.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> amount(0, 65280);
  for (float factor : {1.0f, 1.2f, 2.0f, 7.5f, 1000.0f}) {
    for (int percent : {0, 40, 100, 180, 300}) {
      int32_t err = 0;
      // Six planes of 500 pixels each, for every pairing of the five factors and five percents.
      void* h = OpenZEINKLimitParam(6, percent, &err, 1, factor);
      ASSERT_EQ(err, 0);
      const int count = 500;
      std::vector<std::vector<uint16_t>> planes(6, std::vector<uint16_t>(count));
      for (auto& p : planes) {
        for (auto& v : p) v = static_cast<uint16_t>(amount(rng));
      }
      // A deep copy of all six planes, so each amount can be compared with its value before
      // limiting.
      const auto before = planes;
      std::vector<uint16_t*> ptrs;
      for (auto& p : planes) ptrs.push_back(p.data());
      ASSERT_EQ(ZEINKLimit16(h, ptrs.data(), count), 0);
      for (int q = 0; q < 6; ++q) {
        for (int x = 0; x < count; ++x) {
          ASSERT_LE(planes[q][x], before[q][x]) << factor << " " << percent << " plane " << q << " x " << x;
        }
      }
      CloseZEINKLimitParam(h);
    }
  }
}

TEST(InkLimit, OpenRefusesOutOfRangeValues) {
  // Accepted bounds are 0..400 percent and a factor of 1..1000 inclusive. One past either end, a
  // NaN factor or zero planes is refused.
  struct Case {
    int planes, percent;
    float factor;
    bool ok;
  } cases[] = {
      {4, 400, 1.0f, true},
      {4, 0, 1000.0f, true},
      {4, 401, 1.0f, false},
      {4, -1, 1.0f, false},
      {4, 180, 0.5f, false},
      {4, 180, 1000.5f, false},
      {4, 180, std::numeric_limits<float>::quiet_NaN(), false},
      {0, 180, 1.0f, false},
  };
  for (const Case& c : cases) {
    int32_t err = 1;
    void* h = OpenZEINKLimitParam(c.planes, c.percent, &err, 1, c.factor);
    if (c.ok) {
      EXPECT_EQ(err, 0) << c.percent << " " << c.factor;
      EXPECT_NE(h, kInvalid);
      CloseZEINKLimitParam(h);
    } else {
      // A refused open reports -124 and returns kInvalid, not null.
      EXPECT_EQ(err, -124) << c.planes << " " << c.percent << " " << c.factor;
      EXPECT_EQ(h, kInvalid);
    }
  }
}

TEST(InkLimit, InvalidHandles) {
  uint16_t k = 0;
  uint16_t* planes[1] = {&k};
  // Null and kInvalid both count as invalid for limiting and for closing, each giving -123.
  EXPECT_EQ(ZEINKLimit16(nullptr, planes, 1), -123);
  EXPECT_EQ(ZEINKLimit16(kInvalid, planes, 1), -123);
  EXPECT_EQ(CloseZEINKLimitParam(kInvalid), -123);
  EXPECT_EQ(CloseZEINKLimitParam(nullptr), -123);
}

}  // namespace
