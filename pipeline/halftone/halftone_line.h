// One line as the halftoners of a band see it.
#pragma once

#include <cstdint>

namespace qvr {

// Plane pointers of a 16-bit input line and of its byte output line, the
// input pixels and the bytes each output plane holds.
struct HalftoneLine {
  uint16_t** in;
  uint8_t** out;
  int width;
  int outBytes;
};

}  // namespace qvr
