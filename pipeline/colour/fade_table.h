// Fade factors of the key (transparent) colour, shared by the preview and the
// transparent-colour stage.
#pragma once

#include <cstdint>

namespace qvr {

inline constexpr int kFadeTableSize = 256;

// Factor out of 255 that a pixel keeps, indexed by d2 * 255 / r2 for a squared
// distance d2 below the squared radius r2 (so indices 0 to 254 are used):
// 0 at the key colour, non-decreasing, 254 from index 218 on.
extern const int32_t iTRANS_TABLE[kFadeTableSize];

}  // namespace qvr
