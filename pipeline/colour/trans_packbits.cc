// PackBits coding of trans-file rows: the line sender's rules, so a trans row
// and a raster line of the same bytes code alike.
#include <cstring>

#include "pipeline/colour/trans_file.h"

namespace qvr {

// Returns the coded length, or -1 when the output reached m bytes.
// out holds packBitsBound(m) bytes; the caller owns both buffers.
int packBitsEncode(const uint8_t* src, int m, uint8_t* out) {
  // out[litStart] is the count byte of the literal run being collected; it is
  // reserved before the run's first byte and dropped when no literal follows.
  int o = 1;
  int litStart = 0;
  int litLen = 0;
  int i = 0;
  while (m - i >= 3 && o < m) {
    const uint8_t b = src[i];
    if (src[i + 1] != b || src[i + 2] != b) {
      if (litLen == 128) {
        out[litStart] = 127;
        litStart = o++;
        litLen = 0;
      }
      out[o++] = b;
      ++litLen;
      ++i;
      continue;
    }
    if (litLen > 0) {
      out[litStart] = static_cast<uint8_t>(litLen - 1);
    } else {
      o = litStart;
    }
    int end = i + 3;
    while (end < m && src[end] == b) ++end;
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
