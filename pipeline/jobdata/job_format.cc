/*
 * Computes, in one pass, the big-endian word checksum and the plain 32-bit byte sum of a buffer,
 * using SSE2 for whole sixteen-byte blocks and a scalar loop for the rest.
 */
#include "pipeline/jobdata/job_format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qvr::jobformat {

ByteSums byteSums(const std::uint8_t* p, std::size_t n) {
  std::uint32_t lane[4] = {};
  std::size_t i = 0;
#if defined(__SSE2__)
  // Each 32-bit element holds the sums of the bytes at positions 0..3 of the
  // words it has seen, one vector of elements per position.
  const __m128i low = _mm_set1_epi32(0xFF);
  __m128i s0 = _mm_setzero_si128(), s1 = s0, s2 = s0, s3 = s0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    s0 = _mm_add_epi32(s0, _mm_and_si128(v, low));
    s1 = _mm_add_epi32(s1, _mm_and_si128(_mm_srli_epi32(v, 8), low));
    s2 = _mm_add_epi32(s2, _mm_and_si128(_mm_srli_epi32(v, 16), low));
    s3 = _mm_add_epi32(s3, _mm_srli_epi32(v, 24));
  }
  alignas(16) std::uint32_t parts[4][4];
  _mm_store_si128(reinterpret_cast<__m128i*>(parts[0]), s0);
  _mm_store_si128(reinterpret_cast<__m128i*>(parts[1]), s1);
  _mm_store_si128(reinterpret_cast<__m128i*>(parts[2]), s2);
  _mm_store_si128(reinterpret_cast<__m128i*>(parts[3]), s3);
  // Four elements per byte position fold into one lane. Because i only grows in steps of 16, the
  // tail loop's i % 4 still names the byte's place in its word.
  for (int k = 0; k < 4; ++k) lane[k] = parts[k][0] + parts[k][1] + parts[k][2] + parts[k][3];
#endif
  for (; i < n; ++i) lane[i % 4] += p[i];
  ByteSums sums;
  // Bytes 01 02 03 04 give lanes 1, 2, 3, 4 and words 0x01020304. Lanes wrap, but each result is
  // only needed modulo 2^32.
  sums.words = (lane[0] << 24) + (lane[1] << 16) + (lane[2] << 8) + lane[3];
  sums.bytes = lane[0] + lane[1] + lane[2] + lane[3];
  return sums;
}

}  // namespace qvr::jobformat
