// Transparent colour and white mask: fades colour ink near the key colour,
// zeroes white under pure white pixels and fades white near the key colour.
#pragma once

#include <cstdint>
#include <vector>

#include "qvr7m_option.h"

// Thread slots of the colour stage: its workers and the job's pool.
inline constexpr int kColourSlots = 8;

// Transparent-colour handle. Everything but the thread slots is read-only
// after open; slot n is written and read only by thread n.
struct _TRANS_COLOR_PARAM {
  int8_t transparentOn = 0;
  int32_t key[3] = {};                     // R, G, B of the key colour
  int32_t colourRadius2 = 0;               // t^2
  int32_t whiteRadius2 = 0;                // w^2, w = trunc(3t + 0.5)
  const uint8_t* rows[kColourSlots] = {};  // the RGB row of each thread slot
  int32_t x0 = 0;
  int32_t width = 0;
  uint8_t copyRows = 0;
  WHITE_IN_TYPE whiteIn = 0;
  int32_t whitePlane = 0;  // colour count: the white plane's index
  const uint16_t* whiteForTrans = nullptr;
  const uint16_t* whiteTable = nullptr;
  std::vector<uint8_t> slotBuffers[kColourSlots];  // owned copies when copyRows is set
};

extern "C" {

// Returns the handle (*err = 0); the all-ones pointer only when memory runs
// out. The caller owns the handle and releases it with CloseZETransColorParam.
_TRANS_COLOR_PARAM* OpenZETransColorParam(int8_t transparentOn, uint32_t keyColour, int32_t tolerance, int32_t x0,
                                          int32_t width, uint8_t copyRows, WHITE_IN_TYPE whiteIn, int32_t colourCount,
                                          int32_t* err);

// Returns 0, or -542 for an invalid handle. The handle is freed.
int32_t CloseZETransColorParam(_TRANS_COLOR_PARAM* handle);

// Returns 0, or -547 for an invalid handle; the tables stay the caller's.
int32_t SetWhiteCalibrationTable(_TRANS_COLOR_PARAM* handle, const uint16_t* forTrans, const uint16_t* noTrans);

// Returns 0, or -543 for an invalid handle, after taking the slot's RGB row
// (copied when the handle copies rows, else borrowed from the caller).
int32_t ZESetRGBData_TransColor(_TRANS_COLOR_PARAM* handle, const uint8_t* rgb, int32_t slot);

// Before calibration (12-bit planes): colour fade and white set-up. -544 for an invalid handle.
int32_t ZETransColor(_TRANS_COLOR_PARAM* handle, uint16_t** planes, int32_t slot);
// After the white amount (16-bit white plane): white fade. -544 for an invalid handle.
int32_t ZETransColor_White(_TRANS_COLOR_PARAM* handle, uint16_t** planes, int32_t slot);
// After calibration: white 0 under pure white pixels again. -545 for an invalid handle.
int32_t ZETransColor_Only255Whtie(_TRANS_COLOR_PARAM* handle, uint16_t** planes, int32_t slot);

// Single-pixel white rules (no stage calls them); column is the plane column.
void _white_255(_TRANS_COLOR_PARAM* handle, const uint8_t* rgb, uint16_t** planes, int32_t column);
void _white_pancake(_TRANS_COLOR_PARAM* handle, const uint8_t* rgb, uint16_t** planes, int32_t column);
void _white_cal(_TRANS_COLOR_PARAM* handle, const uint8_t* rgb, uint16_t** planes, int32_t column);

}  // extern "C"
