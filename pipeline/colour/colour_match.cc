// Colour-match stage: the part of a row's colour chain that runs after the
// lookup table, on the planes of one line.
#include "pipeline/colour/colour_match.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "pipeline/colour/colour_handles.h"
#include "pipeline/colour/ink_limit.h"
#include "pipeline/colour/trans_file.h"
#include "pipeline/colour/white_amount_avx2.h"

namespace qvr {
namespace {

// The white-correction factor as the white limits and the white scale use it:
// a single-precision 0.95 (widened to 0.949999988079071 for the scale).
constexpr float kWhiteCorrection = 0.95f;

// Returns a white limit times the correction factor, computed in single
// precision, truncated and kept to 16 bits.
int32_t correctedWhite(uint32_t v) {
  const float scaled = static_cast<float>(v) * kWhiteCorrection;
  return static_cast<int32_t>(static_cast<uint16_t>(static_cast<int64_t>(scaled)));
}

// Returns a fixed text field of the record as a string; a text that fills
// the whole field has no NUL of its own.
template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Returns true when line is a 16-bit line with at least planes planes whose
// samples hold columns x0 .. x0 + width - 1.
bool lineHolds(const _LINE_ORDERING_DATA* line, int32_t planes, int32_t x0, int32_t width) {
  if (line == nullptr || !line->b16bit || line->data16 == nullptr) return false;
  if (planes < 0 || line->inkNum < static_cast<uint32_t>(planes)) return false;
  return x0 >= 0 && width >= 0 && static_cast<int64_t>(x0) + width <= static_cast<int64_t>(line->size);
}

// Closes every sub-stage that is open and frees the stage. Returns the
// ink-limit close code if negative, else the calibration's, else 0.
int32_t closeStage(ZE_COLORMATCH_PARAM* h) {
  int32_t inkLimitCode = 0, calibrationCode = 0;
  if (liveHandle(h->whiteAmount)) CloseZEW400Param(h->whiteAmount);
  if (liveHandle(h->transColour)) CloseZETransColorParam(h->transColour);
  if (liveHandle(h->inkLimit)) inkLimitCode = CloseZEINKLimitParam(h->inkLimit);
  if (liveHandle(h->calibration)) calibrationCode = CloseZECalibration12Param(h->calibration);
  delete h;
  if (inkLimitCode < 0) return inkLimitCode;
  return calibrationCode < 0 ? calibrationCode : 0;
}

// Opens the sub-stages into h. Returns 0 or the first failing code.
int32_t openStage(ZE_COLORMATCH_PARAM& h, const OUTPUT_INFO& o, int32_t colourCount, int32_t width, int8_t greyFlag,
                  int32_t x0) {
  const bool white = o.white.whiteUsed != 0;
  const bool correction = o.white.whiteCorrection != 0;
  h.colourCount = colourCount;
  h.width = width;
  h.x0 = x0;
  if (white) {
    h.whiteIn = static_cast<int32_t>(o.white.whiteIn);
    h.cmykInputCalibration = o.cmykInputCalibration;
    h.minWhite = correction ? correctedWhite(o.white.minWhite) : static_cast<int32_t>(o.white.minWhite);
    h.maxWhite = correction ? correctedWhite(o.white.maxWhite) : static_cast<int32_t>(o.white.maxWhite);
    h.transparentOn = o.transparentOn;
  }

  int32_t code = 0;
  const std::string calibrationPath = fieldText(o.calibrationPath);
  h.calibration = OpenZECalibration12Param(
      calibrationPath.c_str(), colourCount, o.balance[0], o.balance[1], o.balance[2], o.balance[3], o.specialBalance1,
      o.specialBalance2, white ? 1 : 0, static_cast<int32_t>(o.white.maskPercent),
      static_cast<uint16_t>(o.white.minWhite), static_cast<int32_t>(o.white.whiteLevel),
      h.whiteIn == WHITE_IN_MATERIAL_BLACK ? 1 : 0, o.plainWhiteCurve, &code, 1);
  if (code < 0 || !liveHandle(h.calibration)) return code < 0 ? code : kColourMatchOpenFailed;

  h.inkLimit = OpenZEINKLimitParam(colourCount, o.inkLimit, &code, 1, o.blackFactor);
  if (code < 0 || !liveHandle(h.inkLimit)) return code < 0 ? code : kColourMatchOpenFailed;
  if (!white) return 0;

  h.transColour = OpenZETransColorParam(static_cast<int8_t>(h.transparentOn), o.transparentColor,
                                        static_cast<int32_t>(o.tolerance), x0, width, static_cast<uint8_t>(greyFlag),
                                        static_cast<WHITE_IN_TYPE>(h.whiteIn), colourCount, &code);
  if (code < 0 || !liveHandle(h.transColour)) return code < 0 ? code : kColourMatchOpenFailed;
  if (h.transparentOn) {
    // The transparent-colour stage calibrates the white plane itself.
    code =
        SetWhiteCalibrationTable(h.transColour, ZEGetForTransTable(h.calibration), ZEGetForNoTransTable(h.calibration));
    if (code < 0) return code;
  }
  if (static_cast<int32_t>(o.white.whiteLevel) > 0) {
    h.whiteAmount = OpenZEW400Param(width, x0, static_cast<int32_t>(o.white.highlight), o.resolution,
                                    static_cast<int8_t>(o.white.eco), &code);
    if (code < 0 || !liveHandle(h.whiteAmount)) return code < 0 ? code : kColourMatchOpenFailed;
    code = ModifyZEW400ToWhiteEnhance(h.whiteAmount, static_cast<int32_t>(o.white.whiteEnhance),
                                      static_cast<int32_t>(o.white.whiteness));
    if (code < 0) return code;
  }
  // A record without the plan's maximum (never the case after the
  // image-process open) would divide by 0; its white is left unscaled.
  const int32_t maximum = static_cast<int32_t>(o.white.whiteMax);
  h.whiteScale = maximum > 0 ? static_cast<double>(static_cast<int32_t>(o.white.whiteness)) / maximum : 1.0;
  if (correction) h.whiteScale *= static_cast<double>(kWhiteCorrection);
  return 0;
}

// The white limits of a job: the whiteness scale, the maximum and the
// minimum (none with layering 1, where small values are not raised).
struct WhiteLimits {
  double scale;
  uint32_t maxWhite;
  uint32_t minWhite;
  explicit WhiteLimits(const ZE_COLORMATCH_PARAM& h)
      : scale(h.whiteScale),
        maxWhite(static_cast<uint32_t>(h.maxWhite)),
        minWhite(h.whiteIn == WHITE_IN_MATERIAL_BLACK ? 0u : static_cast<uint32_t>(h.minWhite)) {}
  uint16_t operator()(uint16_t w) const {
    // Products beyond 16 bits saturate; only a whiteness above the plan's
    // maximum can get there, and the maximum cuts them anyway.
    const double scaled = w * scale;
    uint32_t v = scaled >= 65535.0 ? 65535u : static_cast<uint32_t>(scaled);
    if (v > maxWhite) {
      v = maxWhite;
    } else if (v != 0 && v < minWhite) {
      v = minWhite;
    }
    return static_cast<uint16_t>(v);
  }
};

// Scales a white plane by the job's whiteness and keeps it within the limits.
void limitWhite(const ZE_COLORMATCH_PARAM& h, uint16_t* w, int32_t width) {
  const WhiteLimits limits(h);
  for (int32_t x = 0; x < width; ++x) w[x] = limits(w[x]);
}

// The chain with white as one pass over the row: each pixel's colour inks
// and white are read once, taken through every step in registers and
// written once. It stands for the steps in their order where their state
// allows it: no transparent colour (which fades colour ink before the
// calibration and white after the limits), no trans-file mask (which scales
// after the white limits) and one white plane after the colour planes.
std::atomic<bool> onePassChain{true};

bool onePassFits(const ZE_COLORMATCH_PARAM& h, const uint8_t* mask, int32_t inkCount, const InkLimitSettings& ink) {
  return onePassChain.load(std::memory_order_relaxed) && mask == nullptr && !h.transparentOn &&
         liveHandle(h.calibration) && liveHandle(h.transColour) && !h.transColour->transparentOn &&
         h.transColour->whitePlane == h.colourCount && inkCount == h.colourCount + 1 && h.colourCount <= 6 &&
         h.calibration->colourCount == h.colourCount && ink.planeCount <= h.colourCount;
}

// Colours > 0 fixes the colour count (it must equal the stage's), and Limit
// the ink limit's plane count (0: none, -1: the handle's), so the loops
// unroll and a pixel's inks stay in registers. It takes columns from .. to - 1
// of the row (rgb and slotRow start at the row's first column).
template <int Colours, int Limit>
void onePassRowN(const ZE_COLORMATCH_PARAM& h, const uint8_t* rgb, const uint8_t* slotRow, uint16_t** planes,
                 int32_t x0, int32_t from, int32_t to, const InkLimitSettings* ink) {
  const int colours = Colours > 0 ? Colours : h.colourCount;
  const ZE_CALIBRATION_PARAM& cal = *h.calibration;
  const uint16_t* whiteTable = cal.white.data();
  const bool underColour = h.whiteIn == WHITE_IN_UNDER_COLOR;
  const ZE_W400_PARAM* amounts = h.whiteAmount;
  const WhiteLimits limits(h);
  uint16_t* white = planes[colours];
  uint32_t last = ~0u;  // packed colour of the previous amount; none at first
  uint32_t amount = 0;
  for (int32_t x = from; x < to; ++x) {
    const int32_t column = x0 + x;
    uint16_t v[6];
    for (int c = 0; c < colours; ++c) v[c] = cal.colour[c][std::min<uint16_t>(planes[c][column], 4080)];
    // No white under pure white, before and (under colour) after the
    // calibration, which may raise 0 to the minimum white.
    const uint8_t* s = slotRow ? slotRow + 3 * x : nullptr;
    const bool pureWhite = s && s[0] == 255 && s[1] == 255 && s[2] == 255;
    uint32_t w = pureWhite ? 0 : white[column];
    w = whiteTable[std::min<uint32_t>(w, 4080)];
    if (underColour && pureWhite) w = 0;
    if (amounts != nullptr) {
      const uint8_t* p = rgb + 3 * x;
      const uint32_t colour = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
      if (colour != 0xFEFEFE) {  // the white-only key colour keeps its white
        if (colour != last) {
          last = colour;
          amount = static_cast<uint32_t>(resolvedWhiteAmount(*amounts, p[0], p[1], p[2]));
        }
        w = std::min<uint32_t>(amount * w / 100, 65280);
      }
    }
    white[column] = limits(static_cast<uint16_t>(w));
    if constexpr (Limit > 0) {
      limitPixelInk<Limit>(*ink, v);
    } else if constexpr (Limit < 0) {
      limitPixelInk(*ink, v);
    }
    for (int c = 0; c < colours; ++c) planes[c][column] = v[c];
  }
}

#ifdef QVR_HAVE_AVX2_COLOUR
// The white limits of eight lanes (each below 2^16): the product with the
// scale in double precision as WhiteLimits takes it, then the maximum and
// the minimum.
QVR_COLOUR_AVX2 inline __m256i limitWhite8(__m256i w, __m256d scale, __m256i maxWhite, __m256i minWhite) {
  const __m256d top = _mm256_set1_pd(65535.0);
  auto scaled = [&](__m128i half) QVR_COLOUR_AVX2 {
    return _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(half), scale), top));
  };
  const __m256i v = _mm256_set_m128i(scaled(_mm256_extracti128_si256(w, 1)), scaled(_mm256_castsi256_si128(w)));
  // Above the maximum: the maximum; else, not 0 and below the minimum: the minimum.
  const __m256i withinMax = _mm256_cmpeq_epi32(_mm256_min_epu32(v, maxWhite), v);
  const __m256i atLeastMin = _mm256_cmpeq_epi32(_mm256_max_epu32(v, minWhite), v);
  const __m256i zero = _mm256_cmpeq_epi32(v, _mm256_setzero_si256());
  const __m256i raise = _mm256_andnot_si256(_mm256_or_si256(zero, atLeastMin), withinMax);
  const __m256i limited = _mm256_blendv_epi8(_mm256_min_epu32(v, maxWhite), minWhite, raise);
  return _mm256_and_si256(limited, _mm256_set1_epi32(0xFFFF));
}

// limitPixelInk on eight pixels: v[0] black, N planes.
template <int N>
QVR_COLOUR_AVX2 inline void limitInk8(const InkLimitSettings& s, __m256i* v) {
  const __m256i limit = _mm256_set1_epi32(s.limit);
  const __m256 limitF = _mm256_set1_ps(static_cast<float>(s.limit));
  const __m256i k = v[0];
  const bool blackFirst = s.blackFactor == 1.0f;
  const __m256i over = blackFirst ? _mm256_cmpgt_epi32(k, limit)
                                  : _mm256_castps_si256(_mm256_cmp_ps(
                                        _mm256_div_ps(_mm256_cvtepi32_ps(k), _mm256_set1_ps(s.blackFactor)), limitF,
                                        _CMP_GT_OQ));
  __m256i total = blackFirst ? _mm256_setzero_si256() : k;
  for (int q = 1; q < N; ++q) total = _mm256_add_epi32(total, v[q]);
  const __m256i scale = _mm256_andnot_si256(over, _mm256_cmpgt_epi32(total, limit));
  if (!_mm256_testz_si256(scale, scale)) {
    __m256 ratio = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(limit, k)), _mm256_cvtepi32_ps(total));
    if (!blackFirst) ratio = _mm256_max_ps(ratio, _mm256_setzero_ps());
    for (int q = blackFirst ? 1 : 0; q < N; ++q) {
      const __m256i scaled = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(v[q]), ratio));
      v[q] = _mm256_blendv_epi8(v[q], scaled, scale);
    }
  }
  if (!_mm256_testz_si256(over, over)) {
    v[0] = _mm256_blendv_epi8(v[0], limit, over);
    for (int q = 1; q < N; ++q) v[q] = _mm256_andnot_si256(over, v[q]);
  }
}

// onePassRowN eight columns at a time (Limit 0 or Colours); returns the
// columns done, a multiple of eight, the rest left to the portable pass.
template <int Colours, int Limit>
QVR_COLOUR_AVX2 int32_t onePassRowAvx2(const ZE_COLORMATCH_PARAM& h, const uint8_t* rgb, const uint8_t* slotRow,
                                       uint16_t** planes, int32_t x0, int32_t width, const InkLimitSettings* ink) {
  static_assert(Limit == 0 || Limit == Colours);
  const ZE_CALIBRATION_PARAM& cal = *h.calibration;
  const int* whiteTable = reinterpret_cast<const int*>(cal.white.data());
  const bool underColour = h.whiteIn == WHITE_IN_UNDER_COLOR;
  const ZE_W400_PARAM* amounts = h.whiteAmount;
  const WhiteLimits limits(h);
  const __m256d scale = _mm256_set1_pd(limits.scale);
  const __m256i maxWhite = _mm256_set1_epi32(static_cast<int>(limits.maxWhite));
  const __m256i minWhite = _mm256_set1_epi32(static_cast<int>(limits.minWhite));
  const __m256i full = _mm256_set1_epi32(4080), low16 = _mm256_set1_epi32(0xFFFF);
  uint16_t* white = planes[Colours] + x0;
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    // Table entries by 4-byte gathers of 16-bit entries: entry 4080 reads
    // into the next table of the handle.
    __m256i v[Colours];
    for (int c = 0; c < Colours; ++c) {
      const __m256i at = _mm256_min_epu32(avx2::load16x8(planes[c] + x0 + x), full);
      v[c] = _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(cal.colour[c].data()), at, 2), low16);
    }
    __m256i pureWhite = _mm256_setzero_si256();
    if (slotRow != nullptr) {
      const avx2::Rgb8 s = avx2::loadRgb8(slotRow + 3 * static_cast<size_t>(x));
      pureWhite = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_and_si256(s.r, s.g), s.b), _mm256_set1_epi32(255));
    }
    const __m256i at = _mm256_min_epu32(_mm256_andnot_si256(pureWhite, avx2::load16x8(white + x)), full);
    __m256i w = _mm256_and_si256(_mm256_i32gather_epi32(whiteTable, at, 2), low16);
    if (underColour) w = _mm256_andnot_si256(pureWhite, w);
    if (amounts != nullptr) {
      const avx2::Rgb8 p = avx2::loadRgb8(rgb + 3 * static_cast<size_t>(x));
      w = _mm256_blendv_epi8(avx2::scaleByAmount8(avx2::whiteAmount8(*amounts, p), w), w, avx2::keyColour8(p));
    }
    avx2::store16x8(white + x, limitWhite8(w, scale, maxWhite, minWhite));
    if constexpr (Limit > 0) limitInk8<Limit>(*ink, v);
    for (int c = 0; c < Colours; ++c) avx2::store16x8(planes[c] + x0 + x, v[c]);
  }
  return x;
}
#endif

void onePassRow(const ZE_COLORMATCH_PARAM& h, const uint8_t* rgb, const uint8_t* slotRow, uint16_t** planes,
                int32_t x0, int32_t width, const InkLimitSettings* ink) {
  const int colours = h.colourCount;
  const int limited = ink != nullptr ? ink->planeCount : 0;
  int32_t from = 0;
#ifdef QVR_HAVE_AVX2_COLOUR
  if (colourKernelAvx2()) {
    if (colours == 4 && limited == 4) from = onePassRowAvx2<4, 4>(h, rgb, slotRow, planes, x0, width, ink);
    if (colours == 4 && limited == 0) from = onePassRowAvx2<4, 0>(h, rgb, slotRow, planes, x0, width, ink);
    if (colours == 6 && limited == 6) from = onePassRowAvx2<6, 6>(h, rgb, slotRow, planes, x0, width, ink);
    if (colours == 6 && limited == 0) from = onePassRowAvx2<6, 0>(h, rgb, slotRow, planes, x0, width, ink);
  }
#endif
  if (colours == 4 && limited == 4) return onePassRowN<4, 4>(h, rgb, slotRow, planes, x0, from, width, ink);
  if (colours == 4 && limited == 0) return onePassRowN<4, 0>(h, rgb, slotRow, planes, x0, from, width, ink);
  if (colours == 6 && limited == 6) return onePassRowN<6, 6>(h, rgb, slotRow, planes, x0, from, width, ink);
  if (colours == 6 && limited == 0) return onePassRowN<6, 0>(h, rgb, slotRow, planes, x0, from, width, ink);
  if (limited == 0) return onePassRowN<0, 0>(h, rgb, slotRow, planes, x0, from, width, ink);
  onePassRowN<0, -1>(h, rgb, slotRow, planes, x0, from, width, ink);
}

}  // namespace

void useOneColourPass(bool on) {
  onePassChain.store(on, std::memory_order_relaxed);
}

}  // namespace qvr

extern "C" {

ZE_COLORMATCH_PARAM* OpenZEColorMatchParam(OUTPUT_INFO output, int32_t colourCount, int32_t width, int8_t greyFlag,
                                           int32_t* err, int32_t x0) {
  using namespace qvr;
  if (err) *err = 0;
  auto* h = new (std::nothrow) ZE_COLORMATCH_PARAM;
  int32_t code = kColourMatchOpenFailed;
  if (h != nullptr) {
    try {
      code = openStage(*h, output, colourCount, width, greyFlag, x0);
    } catch (...) {
      code = kColourMatchOpenFailed;
    }
    if (code == 0) return h;
    closeStage(h);
  }
  if (err) *err = code;
  return failedHandle<ZE_COLORMATCH_PARAM>();
}

int32_t CloseZEColorMatchParam(ZE_COLORMATCH_PARAM* handle) {
  if (!qvr::liveHandle(handle)) return qvr::kColourMatchCloseInvalid;
  return qvr::closeStage(handle);
}

int32_t ZESetRGBData_ForTransColor(ZE_COLORMATCH_PARAM* handle, const uint8_t* rgb, int32_t thread) {
  if (!qvr::liveHandle(handle)) return qvr::kColourMatchSetRgbInvalid;
  if (handle->transColour == nullptr) return 0;
  return ZESetRGBData_TransColor(handle->transColour, rgb, thread);
}

int32_t ZEColorMatch_OnlyTR_Cal_InKLimit(ZE_COLORMATCH_PARAM* handle, const uint8_t* rgb, const uint8_t* mask,
                                         int32_t width, _LINE_ORDERING_DATA* line, int32_t x0, int32_t /*lineNumber*/,
                                         int8_t colourFlag, int32_t thread) {
  using namespace qvr;
  if (!liveHandle(handle)) return kColourMatchInvalid;
  const ZE_COLORMATCH_PARAM& h = *handle;
  // The white sub-stages were opened for one row shape and read exactly
  // that many pixels of rgb from column x0.
  if (rgb == nullptr || width != h.width || x0 != h.x0 || !lineHolds(line, h.colourCount + 1, x0, width)) {
    return kColourMatchBadLine;
  }
  uint16_t** planes = line->data16;
  const int32_t inkCount = static_cast<int32_t>(line->inkNum);

  InkLimitSettings ink;
  if (inkLimitSettings(h.inkLimit, &ink) && onePassFits(h, mask, inkCount, ink)) {
    const uint8_t* slotRow = thread >= 0 && thread < kColourSlots ? h.transColour->rows[thread] : nullptr;
    onePassRow(h, rgb, slotRow, planes, x0, width, colourFlag == 0 ? &ink : nullptr);
    if (colourFlag != 0) return 0;
    // The ink limit covers the whole line: the columns either side of the row too.
    int32_t r = ZEINKLimit16(h.inkLimit, planes, x0);
    if (r < 0) return r;
    uint16_t* after[6];
    for (int p = 0; p < ink.planeCount; ++p) after[p] = planes[p] + x0 + width;
    return ZEINKLimit16(h.inkLimit, after, static_cast<int>(line->size) - (x0 + width));
  }

  int32_t r = ZETransColor(h.transColour, planes, thread);
  if (r < 0) return r;
  if (h.transparentOn) {
    r = ZECalibration12_16(h.calibration, planes, width, x0);
  } else {
    r = ZECalibration12_16_W(h.calibration, planes, width, x0);
    if (r >= 0 && h.whiteIn == WHITE_IN_UNDER_COLOR) r = ZETransColor_Only255Whtie(h.transColour, planes, thread);
  }
  if (r < 0) return r;

  for (int32_t p = h.colourCount; p < inkCount; ++p) {
    if (h.whiteAmount != nullptr) {
      r = ZEW400(h.whiteAmount, rgb, planes[p]);
      if (r < 0) return r;
    }
    limitWhite(h, planes[p] + x0, width);
  }

  r = ZETransColor_White(h.transColour, planes, thread);
  if (r < 0) return r;
  if (mask != nullptr) {
    r = ZEApplyTransFileCMYKW(planes, h.colourCount, inkCount, mask, width, x0);
    if (r < 0) return r;
  }
  if (colourFlag == 0) return ZEINKLimit16(h.inkLimit, planes, static_cast<int>(line->size));
  return 0;
}

int32_t ZEColorMatch_Only_Cal_InKLimit(ZE_COLORMATCH_PARAM* handle, const uint8_t* /*rgb*/, const uint8_t* mask,
                                       int32_t width, _LINE_ORDERING_DATA* line, int32_t x0, int32_t /*lineNumber*/,
                                       int8_t colourFlag) {
  using namespace qvr;
  if (!liveHandle(handle)) return kColourMatchInvalid;
  const ZE_COLORMATCH_PARAM& h = *handle;
  if (!lineHolds(line, h.colourCount, x0, width)) return kColourMatchBadLine;
  uint16_t** planes = line->data16;

  int32_t r = ZECalibration12_16(h.calibration, planes, width, x0);
  if (r < 0) return r;
  if (mask != nullptr) {
    r = ZEApplyTransFileCMYK(planes, h.colourCount, mask, width, x0);
    if (r < 0) return r;
  }
  if (colourFlag == 0) return ZEINKLimit16(h.inkLimit, planes, static_cast<int>(line->size));
  return 0;
}

int32_t ZEColorMatch_CMYKInput(ZE_COLORMATCH_PARAM* handle, const uint8_t* cmyk, int32_t width,
                               _LINE_ORDERING_DATA* line, int32_t x0) {
  using namespace qvr;
  if (!liveHandle(handle)) return kColourMatchCmykInvalid;
  if (line == nullptr) return kColourMatchBadLine;
  if (cmyk == nullptr) {
    ZESetNull_LineOrderingData(line, 1);
    return 0;
  }
  const ZE_COLORMATCH_PARAM& h = *handle;
  if (!lineHolds(line, h.colourCount < 4 ? 4 : h.colourCount, x0, width)) return kColourMatchBadLine;
  ZESetNull_LineOrderingData(line, 0);
  uint16_t** planes = line->data16;
  for (uint32_t p = 0; p < line->inkNum; ++p) std::memset(planes[p], 0, sizeof(uint16_t) * line->size);

  // With the calibration flag the bytes become 12-bit values for the
  // calibration; without it they are taken as final 16-bit amounts.
  const int shift = h.cmykInputCalibration ? 4 : 8;
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* b = cmyk + 4 * static_cast<size_t>(x);
    const int32_t column = x0 + x;
    planes[2][column] = static_cast<uint16_t>((255 - b[0]) << shift);
    planes[3][column] = static_cast<uint16_t>((255 - b[1]) << shift);
    planes[1][column] = static_cast<uint16_t>((255 - b[2]) << shift);
    planes[0][column] = static_cast<uint16_t>((255 - b[3]) << shift);
  }
  if (h.cmykInputCalibration) return ZECalibration12_16(h.calibration, planes, static_cast<int32_t>(line->size), 0);
  return 0;
}

}  // extern "C"
