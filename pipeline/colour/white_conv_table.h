// White factor per trans-mask byte: 0 for bytes 0..5, rising monotonically to
// 65535 at 255; the white planes are scaled by wConvTable[m] / 65535.
#pragma once

#include <cstdint>

extern const uint16_t wConvTable[256];
