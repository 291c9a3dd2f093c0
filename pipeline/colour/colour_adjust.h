// Contrast, saturation and brightness: baked into the lookup table once per
// job by resampling its grid, never applied per pixel.
#pragma once

#include <array>
#include <cstdint>

#include "pipeline/colour/lut_rgb_to_ink.h"

// Contrast handle: the contrast curve interpolated for the job's level.
struct ZE_IMPROVE_COLOR_PARAM {
  std::array<uint16_t, 256> curve{};  // 10-bit
};

namespace qvr {

using ToneCurve = std::array<uint16_t, 256>;  // 10-bit: identity curve[i] = 4i

// Colour in the adjustment models: lightness, chroma, hue in degrees.
struct Lch {
  double l = 0, c = 0, h = 0;
};

// Brightness node positions of the levels 0, 10, 20, 30 and 40.
extern const double kBrightnessNodes[5][17];

// Returns the contrast curve for level c (0 to 40) from the five file curves.
// The caller owns both arrays.
ToneCurve MakeVividTable(const ToneCurve curves[5], int c);

// Fills p with the node positions of brightness level b (1 to 40), each the
// blend of the two neighbouring rows rounded to a byte.
void brightnessPositions(int b, uint8_t p[17]);

// Returns the chroma curve for level s (0 to 40) from the curves S10 to S40.
ToneCurve chromaCurveForLevel(const ToneCurve curves[4], int s);

}  // namespace qvr

extern "C" {

// Returns the contrast handle, or the all-ones pointer with *err = -501, -502, -503.
// The caller owns the handle and releases it with CloseZEImproveColorParam.
ZE_IMPROVE_COLOR_PARAM* OpenZEImproveColorParam(const char* path, int32_t contrast, int32_t* err);

// Returns 0, or -500 for an invalid handle. The handle is freed.
int32_t CloseZEImproveColorParam(ZE_IMPROVE_COLOR_PARAM* handle);

// Returns the handle's curve (owned by the handle), or null with *err = -506.
const uint16_t* ZEGetImproveColorTable(ZE_IMPROVE_COLOR_PARAM* handle, int32_t* err);

// Returns 0, or -504 for an invalid handle, after mapping count RGB pixels
// channel by channel through the curve into out (count x 3 values, caller's).
int32_t ZEImproveColor(ZE_IMPROVE_COLOR_PARAM* handle, const uint8_t* rgb, uint16_t* out, int32_t count);

// Returns 0, or -708 for an invalid table handle, after resampling the grid
// through the contrast curve (256 values, caller's) and keeping the curve.
int32_t ZEAdjustLUT_KYCM(ZE_LUT_PARAM* lut, const uint16_t* curve);

// Returns 0, -711 for an invalid handle or a level outside 0 to 40, or a
// chroma-file code (-712, -713, -714), after the saturation resampling.
int32_t AdjustChroma(ZE_LUT_PARAM* lut, int32_t saturation);

// Returns 0 or a chroma-file code after filling curve (256 values, caller's)
// with the chroma curve of the level, read from "QVR7m.zecp".
int32_t OpenZecpFile(uint16_t* curve, int32_t level);

// Returns 0, or -716 unless 1 <= brightness <= 40 and the handle is valid,
// after the brightness resampling; the brightness curve is kept in the table.
int32_t AdjustBrightness(ZE_LUT_PARAM* lut, int32_t brightness);

// Moves one colour's chroma along the curve; outputs on the 10-bit scale.
void AdjustChroma_ONE(int32_t r, int32_t g, int32_t b, int32_t* outR, int32_t* outG, int32_t* outB,
                      const uint16_t* curve);

// CIE L*C*h under D50 of an sRGB colour (pure 2.2 gamma), and back to 10-bit RGB.
void sRGB2LCH(int32_t r, int32_t g, int32_t b, double* L, double* C, double* h);
void LCH2sRGB10(double L, double C, double h, int32_t* r, int32_t* g, int32_t* b);

// The simple lightness / chroma / hue model and its inverse (8-bit result).
void RGBtoLCH(int32_t r, int32_t g, int32_t b, double* L, double* C, double* h);
void LCHtoRGB(double L, double C, double h, int32_t* r, int32_t* g, int32_t* b);

}  // extern "C"
