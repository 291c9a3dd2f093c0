// White amount: scales the calibrated white plane per pixel by a percentage
// picked from a lightness x hue table by the pixel's colour.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "qvr7m_option.h"

namespace qvr {
inline constexpr int kW400Rows = 64;
inline constexpr int kW400Sectors = 13;  // twelve hue sectors and a copy of the first
inline constexpr int kW400Lightnesses = 256;
inline constexpr int kW400Hues = 361;  // whole degrees 0 to 360
// Returns the table file name (without folder) for a highlight level, the
// horizontal resolution code and the eco flag; empty for level 0 or out of range.
std::string whiteAmountFileName(int highlight, uint32_t horizontal, bool eco);

// The row kernels of the colour chain after the lookup (white amount and the
// one pass with white): the portable ones, and ones that take eight columns
// at a time in AVX2 vectors, for processors that have AVX2. Both give the
// same values; Auto (the default) takes the AVX2 ones where they run.
enum class ColourKernel { Scalar, Avx2, Auto };
// Returns false (and changes nothing) when the processor lacks the kernel;
// else every later row in the process uses it. Meant for tests and
// benchmarks that compare the kernels.
bool useColourKernel(ColourKernel kernel);
// Returns true when rows take the AVX2 kernels now.
bool colourKernelAvx2();
}  // namespace qvr

// White-amount handle. Read-only after open and the white-enhance scaling
// that follows it; the conversion threads share it.
struct ZE_W400_PARAM {
  int32_t x0 = 0;
  int32_t width = 0;
  int32_t highlight = 0;
  RESOLUTION resolution{};
  int32_t rowCount = 0;
  uint8_t key[qvr::kW400Rows] = {};
  uint8_t grey[qvr::kW400Rows] = {};
  uint8_t hue[qvr::kW400Sectors][qvr::kW400Rows] = {};
  int8_t eco = 0;
  // The rows resolved by lightness and whole hue degree, rebuilt whenever
  // the rows change: the hue amount of every (lightness, hue) and the grey
  // amount of every lightness, so a colour's amount needs no row search.
  uint8_t hueAmount[qvr::kW400Lightnesses][qvr::kW400Hues] = {};
  uint8_t greyAmount[qvr::kW400Lightnesses] = {};
  // Room for the vector kernels' 4-byte reads of the last grey amounts.
  uint8_t gatherRoom[3] = {};
};

extern "C" {

// Returns the handle, or the all-ones pointer with *err = -553 when the table
// file cannot be read. The caller owns the handle (CloseZEW400Param).
ZE_W400_PARAM* OpenZEW400Param(int32_t width, int32_t x0, int32_t highlight, RESOLUTION resolution, int8_t eco,
                               int32_t* err);

// Returns 0, or -551 for an invalid handle. The handle is freed.
int32_t CloseZEW400Param(ZE_W400_PARAM* handle);

// Returns 0, or -554 for an invalid handle, after scaling the table rows
// below key 254 by 1 - 25 x whiteEnhance / whiteness.
int32_t ModifyZEW400ToWhiteEnhance(ZE_W400_PARAM* handle, int32_t whiteEnhance, int32_t whiteness);

// Returns 0, or -552 for an invalid handle, after scaling the white plane
// from column x0 by each pixel's amount. The caller owns rgb and plane.
int32_t ZEW400(ZE_W400_PARAM* handle, const uint8_t* rgb, uint16_t* plane);

}  // extern "C"

namespace qvr {
// Returns the amount (percent of the calibrated white) of one colour by the
// rows themselves, the rule the resolved amounts follow. The caller keeps
// the handle.
int whiteAmountOf(const ZE_W400_PARAM& h, int r, int g, int b);

// Reciprocals that turn n / d into a multiplication for every quotient the
// hue takes (n = 60 x with x <= d <= 255): with m = ceil(2^22 / d) =
// (2^22 + e) / d, e < d, n m / 2^22 exceeds n / d by n e / (d 2^22) < 1 / d,
// less than the distance from n / d up to the next integer.
constexpr int kW400HueShift = 22;
struct W400HueReciprocals {
  uint32_t of[256];
};
constexpr W400HueReciprocals makeW400HueReciprocals() {
  W400HueReciprocals t{};
  for (uint32_t d = 1; d < 256; ++d) t.of[d] = ((1u << kW400HueShift) + d - 1) / d;
  return t;
}
constexpr W400HueReciprocals kW400HueReciprocal = makeW400HueReciprocals();

inline int w400HueQuotient(int n, int d) {
  return static_cast<int>((static_cast<uint64_t>(n) * kW400HueReciprocal.of[d]) >> kW400HueShift);
}

// Returns the amount of one colour from the resolved rows: whiteAmountOf
// without the row search, its hue by the same six-sector rule with the
// quotients multiplied out. The caller keeps the handle.
inline int resolvedWhiteAmount(const ZE_W400_PARAM& h, int r, int g, int b) {
  const int max = std::max({r, g, b}), min = std::min({r, g, b});
  const int d = max - min;
  const int lightness = (max + min) >> 1;  // r itself when grey
  int hueDeg = 0;
  if (d != 0) {
    if (r < g && b < g) {
      hueDeg = b > r ? 120 + w400HueQuotient(60 * (b - r), d) : 120 - w400HueQuotient(60 * (r - b), d);
    } else if (r >= g && b < r) {
      hueDeg = g >= b ? w400HueQuotient(60 * (g - b), d) : 360 - w400HueQuotient(60 * (b - g), d);
    } else {
      hueDeg = r < g ? 240 - w400HueQuotient(60 * (g - r), d) : 240 + w400HueQuotient(60 * (r - g), d);
    }
  }
  return (h.hueAmount[lightness][hueDeg] * d + h.greyAmount[lightness] * (255 - d)) / 255;
}

}  // namespace qvr
