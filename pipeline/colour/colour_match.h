// Colour conversion of a line: one row of 8-bit RGB becomes the 16-bit ink
// planes of one line. Two stages make it up: the RGB-to-ink stage (lookup
// table or two-level conversion, special planes) and the colour-match stage
// (transparent colour, calibration, white amount and limits, trans-file mask,
// ink limit), which the RGB-to-ink stage calls at the end of every row.
//
// Both stages are opened once per job and then used by several threads at once,
// each on its own rows and lines and its own thread slot (0 to 7). They are
// read-only during rows; the only changing state lives in the transparent
// colour's per-slot rows.
#pragma once

#include <cstdint>

#include "pipeline/colour/calibration.h"
#include "pipeline/colour/lut_rgb_to_ink.h"
#include "pipeline/colour/transparent_colour.h"
#include "pipeline/colour/white_amount.h"
#include "qvr7m_lines.h"
#include "qvr7m_option.h"

namespace qvr {
// Codes of the two stages.
inline constexpr int32_t kColourMatchCloseInvalid = -61;
inline constexpr int32_t kColourMatchInvalid = -65;
inline constexpr int32_t kColourMatchCmykInvalid = -66;
inline constexpr int32_t kColourMatchBadLine = -67;     // line too small or not 16-bit, row not the stage's
inline constexpr int32_t kColourMatchOpenFailed = -68;  // out of memory at open
inline constexpr int32_t kColourMatchSetRgbInvalid = -69;
inline constexpr int32_t kRgbToInkCloseInvalid = -901;
inline constexpr int32_t kRgbToInkInvalid = -902;
inline constexpr int32_t kRgbToInkBadLine = -903;     // line too small or not 16-bit for the row
inline constexpr int32_t kRgbToInkOpenFailed = -904;  // out of memory at open

// Full ink on the 12-bit scale of the lookup table and the two-level conversion.
inline constexpr uint16_t kFullInk12 = 4080;

// With on (the default) the chain with white runs as one pass over the row
// where the job's settings allow it, else always step by step; both give the
// same line. Meant for tests that compare the two.
void useOneColourPass(bool on);
}  // namespace qvr

// Colour-match stage: the sub-stages and the white settings of the job.
struct ZE_COLORMATCH_PARAM {
  ZE_CALIBRATION_PARAM* calibration = nullptr;
  void* inkLimit = nullptr;                   // handle of OpenZEINKLimitParam
  _TRANS_COLOR_PARAM* transColour = nullptr;  // null when white ink is not used
  ZE_W400_PARAM* whiteAmount = nullptr;       // null when not opened
  double whiteScale = 1.0;                    // whiteness / maximum whiteness (x 0.95 with correction)
  uint8_t cmykInputCalibration = 0;
  int32_t minWhite = 0;  // 16-bit scale
  int32_t maxWhite = 0;  // 16-bit scale
  uint8_t transparentOn = 0;
  int32_t whiteIn = 0;  // WHITE_IN_TYPE
  // Shape the stage was opened for; the white sub-stages work on exactly it.
  int32_t colourCount = 0;
  int32_t width = 0;
  int32_t x0 = 0;
};

// RGB-to-ink stage: the lookup table and the flags that choose its use.
struct ZE_RGB8TOCMYK16_PARAM {
  ZE_LUT_PARAM* lut = nullptr;
  int8_t whiteUsed = 0;
  uint8_t blackOnly = 0;  // ink mode 3: black from luminance, no grid
  int32_t inkCount = 0;   // planes the stage writes: colour planes, then white
};

extern "C" {

// Returns the colour-match stage, or the all-ones pointer with *err set to the
// failing sub-stage's code. The caller owns the stage (CloseZEColorMatchParam).
ZE_COLORMATCH_PARAM* OpenZEColorMatchParam(OUTPUT_INFO output, int32_t colourCount, int32_t width, int8_t greyFlag,
                                           int32_t* err, int32_t x0);

// Returns the ink-limit close code if negative, else the calibration close
// code if negative, else 0; -61 for an invalid handle. The stage is freed.
int32_t CloseZEColorMatchParam(ZE_COLORMATCH_PARAM* handle);

// Returns 0 (also without a transparent-colour stage), -69 for an invalid
// handle, or the sub-stage's code. Hands the row's RGB to the thread's slot;
// the caller keeps the row (it is copied when the band turns rows grey).
int32_t ZESetRGBData_ForTransColor(ZE_COLORMATCH_PARAM* handle, const uint8_t* rgb, int32_t thread);

// Returns 0 or the first negative sub-stage code (-65 invalid handle, -67 a
// line or row the stage cannot hold). The chain with white, on the 12-bit
// planes of line; rgb (width x 3) and mask (width, may be null) stay the caller's.
int32_t ZEColorMatch_OnlyTR_Cal_InKLimit(ZE_COLORMATCH_PARAM* handle, const uint8_t* rgb, const uint8_t* mask,
                                         int32_t width, _LINE_ORDERING_DATA* line, int32_t x0, int32_t lineNumber,
                                         int8_t colourFlag, int32_t thread);

// Returns 0 or the first negative code (-65, -67, sub-stage codes). The chain
// without white; arguments as above.
int32_t ZEColorMatch_Only_Cal_InKLimit(ZE_COLORMATCH_PARAM* handle, const uint8_t* rgb, const uint8_t* mask,
                                       int32_t width, _LINE_ORDERING_DATA* line, int32_t x0, int32_t lineNumber,
                                       int8_t colourFlag);

// Returns 0, -66 for an invalid handle or -67 for a line that cannot hold the
// row. Converts a row of inverted CMYK bytes (width x 4, caller's; null makes
// the line blank) into planes 0 to 3 of line from column x0.
int32_t ZEColorMatch_CMYKInput(ZE_COLORMATCH_PARAM* handle, const uint8_t* cmyk, int32_t width,
                               _LINE_ORDERING_DATA* line, int32_t x0);

// Returns the RGB-to-ink stage, or the all-ones pointer with *err set (lookup
// table and adjustment codes). The caller owns it (CloseZE_RGB8toCMYK16Param).
ZE_RGB8TOCMYK16_PARAM* OpenZE_RGB8toCMYK16Param(OUTPUT_INFO output, PRINT_INFO print, int32_t inkCount, int32_t* err);

// Returns 0, or -901 for an invalid handle. The stage and its table are freed.
int32_t CloseZE_RGB8toCMYK16Param(ZE_RGB8TOCMYK16_PARAM* handle);

// Returns the colour-match result for the row, -902 for an invalid handle,
// -903 for a line that cannot hold the row, or the lookup's code. Converts
// one row completely into line; rgb (width x 3), mask (width, may be null)
// and special (width x 2, may be null) stay the caller's.
int32_t ZE_RGB8toCMYK16(ZE_RGB8TOCMYK16_PARAM* handle, const uint8_t* rgb, const uint8_t* mask, const uint8_t* special,
                        int32_t width, _LINE_ORDERING_DATA* line, int32_t x0, int32_t lineNumber, int8_t colourFlag,
                        ZE_COLORMATCH_PARAM* colourMatch, int32_t thread);

}  // extern "C"
