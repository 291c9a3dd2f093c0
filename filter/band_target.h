// Where the filter's pixel sources deliver their bands: the printer handle
// in the filter program, a recorder in tests.
#pragma once

#include <cstdint>

namespace qvr::filter {

class BandTarget {
 public:
  virtual ~BandTarget() = default;
  // Page size the handle prints, in 600-dpi pixels and lines.
  virtual int pageWidth() const = 0;
  virtual int pageHeight() const = 0;
  // Return 0 or a negative code. rows: lines x width x 3 (RGB) or x 4
  // (RGBA) bytes, packed; they stay the caller's (the RGBA call may rewrite
  // them in place).
  virtual int processRgb(uint8_t* rows, int width, int lines, int firstLine) = 0;
  virtual int processRgba(uint8_t* rows, int width, int lines, int firstLine) = 0;
};

// Rows per band handed to the pipeline.
inline constexpr int kBandLines = 600;

}  // namespace qvr::filter
