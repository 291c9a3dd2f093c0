// White amount: scales the calibrated white plane per pixel by a percentage
// picked from a lightness x hue table by the pixel's colour, cached per colour.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "qvr7m_option.h"

namespace qvr {
inline constexpr int kW400Rows = 64;
inline constexpr int kW400Sectors = 13;  // twelve hue sectors and a copy of the first
inline constexpr uint32_t kW400CacheSize = 1u << 24;
// A cache entry is one byte accessed only atomically (std::atomic_ref): 0
// while the colour's amount is unknown, else the amount + 1, so the valid mark
// and the amount travel together. Amount 255 has no code and is computed each
// time (a table of percentages rarely reaches it). The bytes come zeroed from
// calloc: pages of colours a job never meets are never touched.
inline constexpr int kW400Uncached = 255;
// Returns the table file name (without folder) for a highlight level, the
// horizontal resolution code and the eco flag; empty for level 0 or out of range.
std::string whiteAmountFileName(int highlight, uint32_t horizontal, bool eco);
}  // namespace qvr

// White-amount handle. Everything but the colour cache is read-only after
// open (and the white-enhance scaling that follows it).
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
  struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], FreeDeleter> cache;  // 4 x 4 x 4 colour bricks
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
