// Calibration and colour balance: 12-bit ink values (0 to 4080) to the
// printer's 16-bit values (0 to 65280) through one 4081-entry table per plane.
#pragma once

#include <array>
#include <cstdint>

namespace qvr {
inline constexpr int kCalEntries = 4081;
using CalTable = std::array<uint16_t, kCalEntries>;
using CalCurve = std::array<uint16_t, 256>;

// Returns the 4081-entry table expanded from a 256-point curve: 16 linear
// steps between neighbouring points, the last entry the last point.
CalTable expandCurve(const CalCurve& curve);

// Bends a curve by the balance gamma g: resample at 255 (k / 255)^(1/g), then
// average each inner point's neighbours. g = 1 leaves the curve alone.
void balanceCurve(CalCurve& curve, double g);

// Stretches a table so that entry 4064 (input 254 x 16) already gives full
// ink; skipped when that entry is 0. Entry 4080 keeps its value.
void rescaleTable(CalTable& table);

// Returns 0 and the 11 gammas of the balance steps -5 to +5 from the balance
// file at path, or -102 (cannot open) / -104 (a value out of range).
int32_t readBalanceFile(const char* path, double gammas[11]);
}  // namespace qvr

// Calibration handle; read-only after open and shared by the conversion threads.
struct ZE_CALIBRATION_PARAM {
  std::array<qvr::CalTable, 6> colour{};  // plane order K, Y, C, M, special 1, special 2
  qvr::CalTable white{};                  // with the minimum white built in (unless plain)
  qvr::CalTable plainWhite{};             // without minimum white
  int32_t colourCount = 0;
};

extern "C" {

// Returns the calibration handle, or the all-ones pointer with *err set
// (-102, -103, -104). The caller owns the handle (CloseZECalibration12Param).
ZE_CALIBRATION_PARAM* OpenZECalibration12Param(const char* path, int32_t colourCount, int32_t cyan, int32_t magenta,
                                               int32_t yellow, int32_t black, int32_t special1, int32_t special2,
                                               int8_t white, int32_t maskPercent, uint16_t minWhite, int32_t whiteLevel,
                                               int8_t materialBlack, int8_t plainWhite, int32_t* err, int8_t rescale);

// Returns 0, or -100 for an invalid handle. The handle is freed.
int32_t CloseZECalibration12Param(ZE_CALIBRATION_PARAM* handle);

// Return 0 (-101 / -106 for an invalid handle) after mapping the colour
// planes (and, for _W, the white plane) at columns x0 .. x0 + width - 1 in place.
int32_t ZECalibration12_16(ZE_CALIBRATION_PARAM* handle, uint16_t** planes, int32_t width, int32_t x0);
int32_t ZECalibration12_16_W(ZE_CALIBRATION_PARAM* handle, uint16_t** planes, int32_t width, int32_t x0);

// Return the plain white table / the white table (owned by the handle), or null.
const uint16_t* ZEGetForTransTable(ZE_CALIBRATION_PARAM* handle);
const uint16_t* ZEGetForNoTransTable(ZE_CALIBRATION_PARAM* handle);

}  // extern "C"
