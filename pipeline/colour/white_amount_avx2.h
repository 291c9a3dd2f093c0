// The white amount of eight pixels at a time in AVX2 vectors, for the row
// kernels that take the colour chain eight columns at a time. Every value
// equals the one-pixel rule of white_amount.h bit for bit.
#pragma once

#include <cstdint>

#include "pipeline/colour/white_amount.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define QVR_HAVE_AVX2_COLOUR 1
#define QVR_COLOUR_AVX2 __attribute__((target("avx2")))

namespace qvr::avx2 {

// The channels of eight packed RGB pixels (exactly the 24 bytes at p),
// each widened to eight 32-bit lanes.
struct Rgb8 {
  __m256i r, g, b;
};

// One channel of the 24 bytes lo (0 to 15) and hi (16 to 23), by the
// positions each shuffle picks.
QVR_COLOUR_AVX2 inline __m256i channel8(__m128i lo, __m128i hi, __m128i fromLo, __m128i fromHi) {
  return _mm256_cvtepu8_epi32(_mm_or_si128(_mm_shuffle_epi8(lo, fromLo), _mm_shuffle_epi8(hi, fromHi)));
}

QVR_COLOUR_AVX2 inline Rgb8 loadRgb8(const uint8_t* p) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
  return {channel8(lo, hi, _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
                   _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, -1, -1, -1, -1, -1, -1, -1, -1)),
          channel8(lo, hi, _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
                   _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, -1, -1, -1, -1, -1, -1, -1, -1)),
          channel8(lo, hi, _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1),
                   _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, -1, -1, -1, -1, -1, -1, -1, -1))};
}

// Lanes all ones where the pixel is the white-only key colour (254, 254, 254).
QVR_COLOUR_AVX2 inline __m256i keyColour8(const Rgb8& p) {
  const __m256i k = _mm256_set1_epi32(254);
  return _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(p.r, k), _mm256_cmpeq_epi32(p.g, k)),
                          _mm256_cmpeq_epi32(p.b, k));
}

// floor(n / d) of non-negative n < 2^24 and 0 < d < 2^24, from an estimate
// n x reciprocal within one of it (so reciprocal ~ 1 / d to a relative error
// below 1 / (2 n / d)); the remainder puts it right.
QVR_COLOUR_AVX2 inline __m256i quotient8(__m256i n, __m256i d, __m256 reciprocal) {
  __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), reciprocal));
  const __m256i rest = _mm256_sub_epi32(n, _mm256_mullo_epi32(q, d));
  q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(_mm256_setzero_si256(), rest));  // rest < 0: one less
  return _mm256_sub_epi32(q, _mm256_cmpgt_epi32(rest, _mm256_sub_epi32(d, _mm256_set1_epi32(1))));
}

// The resolved amounts of eight pixels, as resolvedWhiteAmount gives them.
// The table reads are 4-byte gathers that keep one byte: the hue amounts are
// followed by the grey amounts and those by the handle's padding.
QVR_COLOUR_AVX2 inline __m256i whiteAmount8(const ZE_W400_PARAM& h, const Rgb8& p) {
  const __m256i max = _mm256_max_epi32(_mm256_max_epi32(p.r, p.g), p.b);
  const __m256i min = _mm256_min_epi32(_mm256_min_epi32(p.r, p.g), p.b);
  const __m256i d = _mm256_sub_epi32(max, min);
  const __m256i lightness = _mm256_srli_epi32(_mm256_add_epi32(max, min), 1);
  // The sector: green largest (base 120, b - r), else red largest (base 0,
  // g - b; 360 when negative), else blue largest (base 240, r - g). The hue
  // is the base plus 60 x the difference / d, truncated toward 0 (the
  // difference never exceeds d).
  const __m256i greenTop = _mm256_and_si256(_mm256_cmpgt_epi32(p.g, p.r), _mm256_cmpgt_epi32(p.g, p.b));
  const __m256i redTop = _mm256_andnot_si256(greenTop, _mm256_andnot_si256(_mm256_cmpgt_epi32(p.g, p.r),
                                                                          _mm256_cmpgt_epi32(p.r, p.b)));
  __m256i diff = _mm256_sub_epi32(p.r, p.g);
  diff = _mm256_blendv_epi8(diff, _mm256_sub_epi32(p.g, p.b), redTop);
  diff = _mm256_blendv_epi8(diff, _mm256_sub_epi32(p.b, p.r), greenTop);
  __m256i base = _mm256_set1_epi32(240);
  const __m256i negative = _mm256_cmpgt_epi32(_mm256_setzero_si256(), diff);
  base = _mm256_blendv_epi8(base, _mm256_and_si256(negative, _mm256_set1_epi32(360)), redTop);
  base = _mm256_blendv_epi8(base, _mm256_set1_epi32(120), greenTop);
  const __m256i grey = _mm256_cmpeq_epi32(d, _mm256_setzero_si256());
  const __m256i divisor = _mm256_or_si256(d, _mm256_and_si256(grey, _mm256_set1_epi32(1)));
  // The quotient is at most 60: the approximate reciprocal (relative error
  // below 2^-11) is good to within 0.03.
  const __m256i steps = quotient8(_mm256_mullo_epi32(_mm256_abs_epi32(diff), _mm256_set1_epi32(60)), divisor,
                                  _mm256_rcp_ps(_mm256_cvtepi32_ps(divisor)));
  __m256i hue = _mm256_add_epi32(base, _mm256_sign_epi32(steps, _mm256_or_si256(diff, _mm256_set1_epi32(1))));
  hue = _mm256_andnot_si256(grey, hue);

  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(lightness, _mm256_set1_epi32(qvr::kW400Hues)), hue);
  const __m256i hueAmount =
      _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(&h.hueAmount[0][0]), at, 1), byte);
  const __m256i greyAmount =
      _mm256_and_si256(_mm256_i32gather_epi32(reinterpret_cast<const int*>(h.greyAmount), lightness, 1), byte);
  const __m256i blend =
      _mm256_add_epi32(_mm256_mullo_epi32(hueAmount, d),
                       _mm256_mullo_epi32(greyAmount, _mm256_sub_epi32(_mm256_set1_epi32(255), d)));
  // blend <= 255 x 255: blend / 255 = (blend x 32897) >> 23 exactly.
  return _mm256_srli_epi32(_mm256_mullo_epi32(blend, _mm256_set1_epi32(32897)), 23);
}

// The white scaled by the amounts: min(amount x white / 100, 65280), white
// below 2^16.
QVR_COLOUR_AVX2 inline __m256i scaleByAmount8(__m256i amount, __m256i white) {
  const __m256i scaled =
      quotient8(_mm256_mullo_epi32(amount, white), _mm256_set1_epi32(100), _mm256_set1_ps(0.01f));
  return _mm256_min_epi32(scaled, _mm256_set1_epi32(65280));
}

// Eight 32-bit lanes (each below 2^16) stored as eight 16-bit values.
QVR_COLOUR_AVX2 inline void store16x8(uint16_t* out, __m256i v) {
  const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
}

QVR_COLOUR_AVX2 inline __m256i load16x8(const uint16_t* in) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
}

}  // namespace qvr::avx2
#endif
