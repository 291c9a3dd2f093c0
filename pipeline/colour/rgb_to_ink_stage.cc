// RGB-to-ink stage: the first step of a row's colour chain, from 8-bit RGB
// to 12-bit ink planes, handing the line on to the colour-match stage.
#include <cstring>
#include <new>
#include <string>

#include "pipeline/colour/colour_adjust.h"
#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour/colour_match.h"
#include "pipeline/options/print_submode.h"

namespace qvr {
namespace {

template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Bakes the contrast of the job into the table through the contrast file's
// curve. Returns 0 or the contrast file's code.
int32_t applyContrast(ZE_LUT_PARAM* lut, const std::string& path, int32_t contrast) {
  int32_t code = 0;
  ZE_IMPROVE_COLOR_PARAM* improve = OpenZEImproveColorParam(path.c_str(), contrast, &code);
  if (code < 0 || !liveHandle(improve)) return code < 0 ? code : kRgbToInkOpenFailed;
  const uint16_t* curve = ZEGetImproveColorTable(improve, &code);
  if (curve != nullptr) code = ZEAdjustLUT_KYCM(lut, curve);
  CloseZEImproveColorParam(improve);
  return code;
}

// Opens the table and applies the picture adjustments, each only while no
// error occurred. Returns 0 or the first failing code.
int32_t openStage(ZE_RGB8TOCMYK16_PARAM& h, const OUTPUT_INFO& o, const PRINT_INFO& print, int32_t inkCount) {
  const bool white = o.white.whiteUsed != 0;
  const bool whiteOnly = o.greyLut != 0 || o.white.whiteIn == WHITE_IN_WHITE_ONLY;
  h.whiteUsed = white ? 1 : 0;
  h.blackOnly = print.inkMode == 3 ? 1 : 0;
  h.inkCount = inkCount;

  int32_t code = 0;
  const std::string lutPath = fieldText(o.lutPath);
  h.lut = OpenZELutParam_OutCMYKW(lutPath.c_str(), IsSpFlPrintMode(print.subMode) ? 1 : 0, h.whiteUsed,
                                  whiteOnly ? 1 : 0, inkCount, &code);
  if (code < 0 || !liveHandle(h.lut)) return code < 0 ? code : kRgbToInkOpenFailed;
  if (o.contrast != 0) {
    code = applyContrast(h.lut, fieldText(o.contrastPath), static_cast<int32_t>(o.contrast));
    if (code < 0) return code;
  }
  if (o.saturation != 0) {
    code = AdjustChroma(h.lut, static_cast<int32_t>(o.saturation));
    if (code < 0) return code;
  }
  if (o.brightness != 0) {
    code = AdjustBrightness(h.lut, static_cast<int32_t>(o.brightness));
    if (code < 0) return code;
  }
  return 0;
}

void closeStage(ZE_RGB8TOCMYK16_PARAM* h) {
  if (liveHandle(h->lut)) CloseZELutParam(h->lut);
  delete h;
}

// Two-level conversion without the table: each ink full or nothing by its
// share of the pixel's grey-component-replaced separation; white under every
// pixel that is not dark.
void twoLevelRow(const uint8_t* rgb, uint16_t** planes, int32_t width, int32_t x0, int32_t whitePlane) {
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* p = rgb + 3 * static_cast<size_t>(x);
    int c = 255 - p[0], m = 255 - p[1], y = 255 - p[2];
    const int k = c < m ? (c < y ? c : y) : (m < y ? m : y);
    c -= k;
    m -= k;
    y -= k;
    const int32_t column = x0 + x;
    planes[0][column] = k >= 128 ? kFullInk12 : 0;
    planes[1][column] = y >= 128 ? kFullInk12 : 0;
    planes[2][column] = c >= 128 ? kFullInk12 : 0;
    planes[3][column] = m >= 128 ? kFullInk12 : 0;
    if (whitePlane >= 0) planes[whitePlane][column] = k < 128 ? kFullInk12 : 0;
  }
}

// Returns the mask of the planes that the conversion step of a row writes
// at every column of the row; the others must be cleared there.
uint32_t writtenPlanes(const ZE_RGB8TOCMYK16_PARAM& h, int8_t colourFlag) {
  const uint32_t all = (1u << h.inkCount) - 1u;
  if (colourFlag != 0) return 0xFu | (h.whiteUsed ? 1u << (h.inkCount - 1) : 0u);
  if (!h.whiteUsed && h.blackOnly) return 0xFu;
  return all;
}

// Clears every plane of the line over its whole length, except the row's
// columns of the planes the conversion writes anyway: the result is that of
// clearing everything, at half the stores on a full-width row.
void clearLine(_LINE_ORDERING_DATA* line, int32_t x0, int32_t width, uint32_t written) {
  for (uint32_t p = 0; p < line->inkNum; ++p) {
    uint16_t* plane = line->data16[p];
    if (p < 32 && (written >> p & 1u)) {
      std::memset(plane, 0, sizeof(uint16_t) * static_cast<size_t>(x0));
      std::memset(plane + x0 + width, 0, sizeof(uint16_t) * (line->size - static_cast<size_t>(x0 + width)));
    } else {
      std::memset(plane, 0, sizeof(uint16_t) * line->size);
    }
  }
}

}  // namespace
}  // namespace qvr

extern "C" {

ZE_RGB8TOCMYK16_PARAM* OpenZE_RGB8toCMYK16Param(OUTPUT_INFO output, PRINT_INFO print, int32_t inkCount, int32_t* err) {
  using namespace qvr;
  if (err) *err = 0;
  auto* h = new (std::nothrow) ZE_RGB8TOCMYK16_PARAM;
  int32_t code = kRgbToInkOpenFailed;
  if (h != nullptr) {
    try {
      code = openStage(*h, output, print, inkCount);
    } catch (...) {
      code = kRgbToInkOpenFailed;
    }
    if (code == 0) return h;
    closeStage(h);
  }
  if (err) *err = code;
  return failedHandle<ZE_RGB8TOCMYK16_PARAM>();
}

int32_t CloseZE_RGB8toCMYK16Param(ZE_RGB8TOCMYK16_PARAM* handle) {
  if (!qvr::liveHandle(handle)) return qvr::kRgbToInkCloseInvalid;
  qvr::closeStage(handle);
  return 0;
}

int32_t ZE_RGB8toCMYK16(ZE_RGB8TOCMYK16_PARAM* handle, const uint8_t* rgb, const uint8_t* mask, const uint8_t* special,
                        int32_t width, _LINE_ORDERING_DATA* line, int32_t x0, int32_t lineNumber, int8_t colourFlag,
                        ZE_COLORMATCH_PARAM* colourMatch, int32_t thread) {
  using namespace qvr;
  if (!liveHandle(handle)) return kRgbToInkInvalid;
  const ZE_RGB8TOCMYK16_PARAM& h = *handle;
  // Every plane the table writes must exist, and the row must lie inside
  // the line; the black-only conversion writes four planes.
  const int32_t written = h.blackOnly && !h.whiteUsed ? 4 : h.inkCount;
  if (rgb == nullptr || line == nullptr || !line->b16bit || line->data16 == nullptr ||
      line->inkNum < static_cast<uint32_t>(written < 4 ? 4 : written) || x0 < 0 || width < 0 ||
      static_cast<int64_t>(x0) + width > static_cast<int64_t>(line->size)) {
    return kRgbToInkBadLine;
  }
  uint16_t** planes = line->data16;
  const int32_t colourCount = h.inkCount - (h.whiteUsed ? 1 : 0);
  clearLine(line, x0, width, writtenPlanes(h, colourFlag));
  int32_t r = 0;
  if (colourFlag != 0) {
    twoLevelRow(rgb, planes, width, x0, h.whiteUsed ? h.inkCount - 1 : -1);
  } else if (h.whiteUsed) {
    r = ZELutRGB8toCMYKW16(h.lut, rgb, planes, width, x0);
  } else if (h.blackOnly) {
    r = ZELutRGB8toK16(h.lut, rgb, planes, width, x0);
  } else {
    r = ZELutRGB8toCMYK16(h.lut, rgb, planes, width, x0);
  }
  if (r < 0) return r;

  if (special != nullptr && colourCount >= 6 && line->inkNum >= 6) {
    uint16_t* s1 = planes[4] + x0;
    uint16_t* s2 = planes[5] + x0;
    for (int32_t x = 0; x < width; ++x) {
      s1[x] = static_cast<uint16_t>(special[2 * x] * 16);
      s2[x] = static_cast<uint16_t>(special[2 * x + 1] * 16);
    }
  }

  if (h.whiteUsed) {
    return ZEColorMatch_OnlyTR_Cal_InKLimit(colourMatch, rgb, mask, width, line, x0, lineNumber, colourFlag, thread);
  }
  return ZEColorMatch_Only_Cal_InKLimit(colourMatch, rgb, mask, width, line, x0, lineNumber, colourFlag);
}

}  // extern "C"
