/*
 * Applies a transparent key colour and a white mask to ink planes, one RGB row per thread slot.
 * OpenZETransColorParam fixes the key and radii, and ZESetRGBData_TransColor stores a slot's row,
 * borrowed or copied. The three pass functions then read that row against the plane columns x0 to
 * x0 + width - 1. ZETransColor fades colour planes near the key and sets up white,
 * ZETransColor_White fades white within the wider radius, and ZETransColor_Only255Whtie zeroes
 * white again under pure white pixels. Slot n belongs to one thread, so threads share only
 * read-only fields.
 */
#include "pipeline/colour/transparent_colour.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour/fade_table.h"

namespace {

// Valid slot indices are 0 to kSlots - 1; the setter and slotRow both check this range.
constexpr int kSlots = kColourSlots;

inline bool pureWhite(const uint8_t* p) {
  return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

inline int32_t distance2(const _TRANS_COLOR_PARAM& h, const uint8_t* p) {
  // Each difference lies within ±255, so d2 is at most 195075 and d2 * 255 still fits in int32.
  const int32_t dr = p[0] - h.key[0], dg = p[1] - h.key[1], db = p[2] - h.key[2];
  return dr * dr + dg * dg + db * db;
}

// Returns the slot's row, or null when the slot is empty or out of range.
inline const uint8_t* slotRow(const _TRANS_COLOR_PARAM& h, int32_t slot) {
  return slot >= 0 && slot < kSlots ? h.rows[slot] : nullptr;
}

// Colour fade of one pixel: inside the colour radius every colour plane
// keeps the fade factor's share; the key colour itself loses all colour ink.
inline void colourTrans(const _TRANS_COLOR_PARAM& h, const uint8_t* p, uint16_t** planes, int32_t column) {
  const int32_t d2 = distance2(h, p);
  // With tolerance 0 the radius is 0 and every pixel returns here, so the division below never
  // divides by zero.
  if (d2 >= h.colourRadius2) return;
  // d2 < radius keeps the index in 0 to 254; for example, tolerance 10 gives radius 100, and d2 =
  // 50 reads entry 127.
  const int32_t f = qvr::iTRANS_TABLE[d2 * 255 / h.colourRadius2];
  // Planes 0 to whitePlane - 1 are the colour planes; the white plane is left for the white
  // passes.
  for (int32_t c = 0; c < h.whitePlane; ++c) planes[c][column] = static_cast<uint16_t>(planes[c][column] * f / 255);
}

// White fade of one pixel within the three times wider white radius.
inline void whiteTrans(const _TRANS_COLOR_PARAM& h, const uint8_t* p, uint16_t* white, int32_t column) {
  const int32_t d2 = distance2(h, p);
  if (d2 >= h.whiteRadius2) return;
  const int32_t f = qvr::iTRANS_TABLE[d2 * 255 / h.whiteRadius2];
  white[column] = static_cast<uint16_t>(white[column] * f / 255);
}

inline uint16_t calibratedWhite(const uint16_t* table, uint16_t w) {
  // Clamping to 4080 means every calibration table needs at least 4081 entries.
  return table[std::min<uint16_t>(w, 4080)];
}

}  // namespace

extern "C" {

_TRANS_COLOR_PARAM* OpenZETransColorParam(int8_t transparentOn, uint32_t keyColour, int32_t tolerance, int32_t x0,
                                          int32_t width, uint8_t copyRows, WHITE_IN_TYPE whiteIn, int32_t colourCount,
                                          int32_t* err) {
  try {
    auto h = std::make_unique<_TRANS_COLOR_PARAM>();
    h->transparentOn = transparentOn;
    // The low byte is red, then green, then blue.
    h->key[0] = static_cast<int32_t>(keyColour & 0xFF);
    h->key[1] = static_cast<int32_t>(keyColour >> 8 & 0xFF);
    h->key[2] = static_cast<int32_t>(keyColour >> 16 & 0xFF);
    h->colourRadius2 = tolerance * tolerance;
    // Rounds 3t to the nearest integer for non-negative t: tolerance 10 gives w = trunc(30.5) = 30
    // and whiteRadius2 = 900.
    const int32_t w = static_cast<int32_t>(std::trunc(tolerance * 3.0f + 0.5f));
    h->whiteRadius2 = w * w;
    h->x0 = x0;
    h->width = width;
    h->copyRows = copyRows;
    h->whiteIn = whiteIn;
    h->whitePlane = colourCount;
    if (copyRows) {
      // Each slot gets 3 * width bytes, with a negative width treated as 0, so a copy never needs
      // to allocate later.
      for (auto& buffer : h->slotBuffers) buffer.resize(3 * static_cast<size_t>(std::max(width, 0)));
    }
    if (err) *err = 0;
    return h.release();
  } catch (...) {
    // Only memory can fail here; the stage reports it like a failed open.
    if (err) *err = -542;
    return qvr::failedHandle<_TRANS_COLOR_PARAM>();
  }
}

int32_t CloseZETransColorParam(_TRANS_COLOR_PARAM* handle) {
  if (!qvr::liveHandle(handle)) return -542;
  delete handle;
  return 0;
}

int32_t SetWhiteCalibrationTable(_TRANS_COLOR_PARAM* handle, const uint16_t* forTrans, const uint16_t* noTrans) {
  if (!qvr::liveHandle(handle)) return -547;
  handle->whiteForTrans = forTrans;
  handle->whiteTable = noTrans;
  return 0;
}

int32_t ZESetRGBData_TransColor(_TRANS_COLOR_PARAM* handle, const uint8_t* rgb, int32_t slot) {
  if (!qvr::liveHandle(handle) || slot < 0 || slot >= kSlots) return -543;
  // A null row clears the slot, and later passes on it change nothing.
  if (!handle->copyRows || rgb == nullptr) {
    handle->rows[slot] = rgb;
    return 0;
  }
  std::vector<uint8_t>& buffer = handle->slotBuffers[slot];
  // Copies the whole 3 * width bytes, so rgb must be at least that long when rows are copied.
  if (!buffer.empty()) std::memcpy(buffer.data(), rgb, buffer.size());
  handle->rows[slot] = buffer.data();
  return 0;
}

int32_t ZETransColor(_TRANS_COLOR_PARAM* handle, uint16_t** planes, int32_t slot) {
  if (!qvr::liveHandle(handle)) return -544;
  const _TRANS_COLOR_PARAM& h = *handle;
  const uint8_t* row = slotRow(h, slot);
  // An empty or out-of-range slot leaves the planes untouched and still returns 0.
  if (row == nullptr) return 0;
  uint16_t* white = planes[h.whitePlane];
  for (int32_t x = 0; x < h.width; ++x) {
    const uint8_t* p = row + 3 * x;
    const int32_t column = h.x0 + x;
    if (h.transparentOn) {
      // The colour fade reads only the RGB row, so running it before the white update does not
      // change its result.
      colourTrans(h, p, planes, column);
      // The white plane is calibrated here, so the colour match then
      // calibrates the colour planes only.
      if (pureWhite(p)) {
        white[column] = 0;
      } else if (h.whiteTable) {
        white[column] = calibratedWhite(h.whiteTable, white[column]);
      }
    } else if (pureWhite(p)) {
      white[column] = 0;
    }
  }
  return 0;
}

int32_t ZETransColor_White(_TRANS_COLOR_PARAM* handle, uint16_t** planes, int32_t slot) {
  if (!qvr::liveHandle(handle)) return -544;
  const _TRANS_COLOR_PARAM& h = *handle;
  const uint8_t* row = slotRow(h, slot);
  // The white fade runs only when transparency is on; pure white needs no case here because
  // ZETransColor already zeroed it.
  if (row == nullptr || !h.transparentOn) return 0;
  uint16_t* white = planes[h.whitePlane];
  for (int32_t x = 0; x < h.width; ++x) whiteTrans(h, row + 3 * x, white, h.x0 + x);
  return 0;
}

int32_t ZETransColor_Only255Whtie(_TRANS_COLOR_PARAM* handle, uint16_t** planes, int32_t slot) {
  if (!qvr::liveHandle(handle)) return -545;
  const _TRANS_COLOR_PARAM& h = *handle;
  const uint8_t* row = slotRow(h, slot);
  if (row == nullptr) return 0;
  uint16_t* white = planes[h.whitePlane];
  for (int32_t x = 0; x < h.width; ++x)
    if (pureWhite(row + 3 * x)) white[h.x0 + x] = 0;
  return 0;
}

void _white_255(_TRANS_COLOR_PARAM* handle, const uint8_t* rgb, uint16_t** planes, int32_t column) {
  if (!qvr::liveHandle(handle)) return;
  if (pureWhite(rgb)) planes[handle->whitePlane][column] = 0;
}

void _white_pancake(_TRANS_COLOR_PARAM* handle, const uint8_t* rgb, uint16_t** planes, int32_t column) {
  if (!qvr::liveHandle(handle)) return;
  // Every column gets a white value: 0 under pure white, and otherwise 4080, the same cap
  // calibratedWhite uses.
  planes[handle->whitePlane][column] = pureWhite(rgb) ? 0 : 4080;
}

void _white_cal(_TRANS_COLOR_PARAM* handle, const uint8_t* rgb, uint16_t** planes, int32_t column) {
  if (!qvr::liveHandle(handle)) return;
  uint16_t& w = planes[handle->whitePlane][column];
  if (pureWhite(rgb)) {
    w = 0;
  } else if (handle->whiteTable) {
    w = calibratedWhite(handle->whiteTable, w);
  }
}

}  // extern "C"
