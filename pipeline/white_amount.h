// White amount: scales the calibrated white plane per pixel by a percentage
// picked from a lightness x hue table by the pixel's colour.
#pragma once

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
// table, without the cache. The caller keeps the handle.
int whiteAmountOf(const ZE_W400_PARAM& h, int r, int g, int b);
}  // namespace qvr
