// PackBits coding of trans-file rows: the line sender's rules, so a trans row
// and a raster line of the same bytes code alike.
#include <algorithm>
#include <atomic>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "pipeline/colour/trans_file.h"

namespace qvr {

namespace {

std::atomic<bool> vectorScan{true};

// Returns the first j in [i, m - 3] that starts three equal bytes, or m - 2
// when none does. i <= m - 3.
int literalEndScalar(const uint8_t* src, int i, int m) {
  for (; i <= m - 3; ++i) {
    if (src[i] == src[i + 1] && src[i + 1] == src[i + 2]) return i;
  }
  return m - 2;
}

// Returns the first e >= i with e == m or src[e] != b. i <= m.
int runEndScalar(const uint8_t* src, int i, int m, uint8_t b) {
  while (i < m && src[i] == b) ++i;
  return i;
}

#ifdef __SSE2__
// The same scans sixteen positions at a time: each byte against its two
// neighbours, or against the run's byte.
int literalEndVector(const uint8_t* src, int i, int m) {
  for (; i + 18 <= m; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 1));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 2));
    const int mask = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c)));
    if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask));
  }
  return literalEndScalar(src, i, m);
}

int runEndVector(const uint8_t* src, int i, int m, uint8_t b) {
  const __m128i v = _mm_set1_epi8(static_cast<char>(b));
  for (; i + 16 <= m; i += 16) {
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), v));
    if (mask != 0xFFFF) return i + __builtin_ctz(~static_cast<unsigned>(mask));
  }
  return runEndScalar(src, i, m, b);
}
#endif

template <bool Vector>
int encode(const uint8_t* src, int m, uint8_t* out) {
  auto literalEnd = [&](int i) {
#ifdef __SSE2__
    if constexpr (Vector) return literalEndVector(src, i, m);
#endif
    return literalEndScalar(src, i, m);
  };
  auto runEnd = [&](int i, uint8_t b) {
#ifdef __SSE2__
    if constexpr (Vector) return runEndVector(src, i, m, b);
#endif
    return runEndScalar(src, i, m, b);
  };
  // out[litStart] is the count byte of the literal run being collected; it is
  // reserved before the run's first byte and dropped when no literal follows.
  int o = 1;
  int litStart = 0;
  int litLen = 0;
  int i = 0;
  while (m - i >= 3 && o < m) {
    // The literals up to the next three equal bytes, in pieces of at most
    // 128, each piece stopping where the coding reaches m bytes.
    const int j = literalEnd(i);
    while (i < j && o < m) {
      if (litLen == 128) {
        out[litStart] = 127;
        litStart = o++;
        litLen = 0;
      }
      const int n = std::min({j - i, 128 - litLen, std::max(m - o, 1)});
      std::memcpy(out + o, src + i, static_cast<size_t>(n));
      o += n;
      litLen += n;
      i += n;
    }
    if (o >= m) return -1;
    if (j > m - 3) break;  // no three equal bytes left: the rest are literals
    const uint8_t b = src[i];
    if (litLen > 0) {
      out[litStart] = static_cast<uint8_t>(litLen - 1);
    } else {
      o = litStart;
    }
    const int end = runEnd(i + 3, b);
    int r = end - i;
    while (r > 127) {
      out[o++] = 0x82;
      out[o++] = b;
      r -= 127;
    }
    // A rest of 1 becomes (0x00, b): a one-byte literal, still valid PackBits.
    out[o++] = static_cast<uint8_t>(1 - r);
    out[o++] = b;
    litStart = o++;
    litLen = 0;
    i = end;
  }
  if (o >= m) return -1;
  for (; i < m; ++i) {
    if (litLen == 128) {
      out[litStart] = 127;
      litStart = o++;
      litLen = 0;
    }
    out[o++] = src[i];
    ++litLen;
  }
  if (litLen == 0) return litStart;
  out[litStart] = static_cast<uint8_t>(litLen - 1);
  return o;
}

}  // namespace

void usePackBitsVectorScan(bool on) {
  vectorScan.store(on, std::memory_order_relaxed);
}

// Returns the coded length, or -1 when the output reached m bytes.
// out holds packBitsBound(m) bytes; the caller owns both buffers.
int packBitsEncode(const uint8_t* src, int m, uint8_t* out) {
  if (vectorScan.load(std::memory_order_relaxed)) return encode<true>(src, m, out);
  return encode<false>(src, m, out);
}

// Returns true when the n bytes decode to exactly m bytes; false at the first
// run that would read past in or write past out. The caller owns both buffers.
bool packBitsDecode(const uint8_t* in, size_t n, uint8_t* out, size_t m) {
  size_t i = 0;
  size_t o = 0;
  while (i < n) {
    const int c = static_cast<int8_t>(in[i++]);
    if (c >= 0) {
      const size_t k = static_cast<size_t>(c) + 1;
      if (k > n - i || k > m - o) return false;
      std::memcpy(out + o, in + i, k);
      i += k;
      o += k;
    } else {
      // -128 repeats 129 times here, as the job-file readers take it.
      const size_t k = static_cast<size_t>(1 - c);
      if (i >= n || k > m - o) return false;
      std::memset(out + o, in[i++], k);
      o += k;
    }
  }
  return o == m;
}

}  // namespace qvr
