// Tables of the job-file preview colours: the measured 65-entry curves (by dot
// count 0..64, rising from 0 to 255), the tables defined by a rule, and the
// 33 x 33 x 33 colour cube. Shared by the library's and the viewer's colour
// functions, so both show a job the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qvr {

inline constexpr int kCurveSize = 65;
inline constexpr int kCubeSide = 33;
inline constexpr std::size_t kColorCubeBytes = std::size_t{kCubeSide} * kCubeSide * kCubeSide * 3;

// Measured curves (library/preview/preview_colour_tables.cc, generated).
extern const int32_t CalW[kCurveSize];   // white opacity
extern const int32_t CalW2[kCurveSize];  // second white opacity (high resolution)
extern const int32_t CalC[kCurveSize];   // cube coordinates, standard no-white colour
extern const int32_t CalM[kCurveSize];
extern const int32_t CalY[kCurveSize];
extern const int32_t CalM2[kCurveSize];       // darkness of cyan and magenta alone
extern const int32_t CalY2[kCurveSize];       // darkness of yellow alone
extern const int32_t CalK_HR[kCurveSize];     // black offset, high resolution
extern const int32_t CalM_HR[kCurveSize];     // cube coordinates of cyan and magenta, high resolution
extern const int32_t (&CalY_HR)[kCurveSize];  // the same curve as CalY
extern const int32_t CalK3[kCurveSize];       // black offset of the high-resolution ink-only colour
extern const int32_t CalC3[kCurveSize];
extern const int32_t CalY3[kCurveSize];
extern const int32_t CalY4[kCurveSize];

// Black offset of the standard set: 4 x index, 255 at 64.
extern const std::array<int32_t, kCurveSize> CalK2;
// floor(255 x (i / 255)^1.05), computed when the library is loaded.
extern const std::array<int32_t, 256> Pow105Table;

// Colour cube: red, green, blue of quantised cyan c, magenta m, yellow y
// (0..32) at byte (c x 1089 + m x 33 + y) x 3.
extern const uint8_t ViewerColorTable[kColorCubeBytes];

}  // namespace qvr
