// Ink limit: caps the total colour ink of a pixel, black first, the other
// colour planes sharing what is left.
#pragma once

#include <cstdint>

// Returns a handle owned by the caller (free with CloseZEINKLimitParam) and
// *err = 0; or the all-ones pointer with *err = -124 for a percent outside
// 0..400, a black factor outside 1.0..1000.0 (or not a number) or no planes.
void* OpenZEINKLimitParam(int32_t planeCount, int32_t percent, int32_t* err, int8_t scale16, float blackFactor);

// Returns 0, or -123 for a null or all-ones handle; frees the handle.
int CloseZEINKLimitParam(void* handle);

// Returns 0, or -123 for an invalid handle or null planes; limits samples
// 0..count-1 of the handle's colour planes (plane 0 black) in place.
int ZEINKLimit16(void* handle, uint16_t** planes, int count);

namespace qvr {
// The settings of an open ink limit, for a chain that limits a pixel's inks
// as ZEINKLimit16 does within its own pass over the row.
struct InkLimitSettings {
  int32_t limit = 0;          // on the scale of the samples
  float blackFactor = 1.0f;   // 1.0: black first, the others share the rest
  int32_t planeCount = 0;
};
// Returns false for a null or all-ones handle; else true and the settings.
bool inkLimitSettings(const void* handle, InkLimitSettings* out);

// Limits the inks v[0 .. planeCount - 1] of one pixel (v[0] black) exactly
// as ZEINKLimit16 limits a column of the planes. N > 0 fixes the plane count
// (it must equal planeCount), so the loops unroll.
template <int N = 0>
inline void limitPixelInk(const InkLimitSettings& s, uint16_t* v) {
  const int32_t limit = s.limit;
  const int n = N > 0 ? N : s.planeCount;
  const int32_t k = v[0];
  if (s.blackFactor == 1.0f) {
    if (k > limit) {
      v[0] = static_cast<uint16_t>(limit);
      for (int q = 1; q < n; ++q) v[q] = 0;
      return;
    }
    int32_t others = 0;
    for (int q = 1; q < n; ++q) others += v[q];
    if (others <= limit) return;
    const float ratio = static_cast<float>(limit - k) / static_cast<float>(others);
    for (int q = 1; q < n; ++q) v[q] = static_cast<uint16_t>(static_cast<float>(v[q]) * ratio);
    return;
  }
  if (static_cast<float>(k) / s.blackFactor > limit) {
    v[0] = static_cast<uint16_t>(limit);
    for (int q = 1; q < n; ++q) v[q] = 0;
    return;
  }
  int32_t total = 0;
  for (int q = 0; q < n; ++q) total += v[q];
  if (total <= limit) return;
  float ratio = static_cast<float>(limit - k) / static_cast<float>(total);
  if (ratio < 0.0f) ratio = 0.0f;
  for (int q = 0; q < n; ++q) v[q] = static_cast<uint16_t>(static_cast<float>(v[q]) * ratio);
}
}  // namespace qvr
