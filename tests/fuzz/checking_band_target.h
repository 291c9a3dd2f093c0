// The printer handle's stand-in for the filter's targets: it checks every
// band it is handed against the page and touches every byte of it, so that
// a band shorter than it claims shows as a read outside its buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "filter/band_target.h"
#include "tests/fuzz/fuzz_support.h"

namespace qvr::fuzz {

class CheckingBandTarget : public filter::BandTarget {
 public:
  // Bands must start at lines [lowestLine, endLine).
  CheckingBandTarget(int width, int height, int lowestLine, int endLine)
      : width_(width), height_(height), lowestLine_(lowestLine), endLine_(endLine) {}

  int pageWidth() const override { return width_; }
  int pageHeight() const override { return height_; }
  int processRgb(uint8_t* rows, int width, int lines, int firstLine) override {
    return check(rows, width, lines, firstLine, 3);
  }
  int processRgba(uint8_t* rows, int width, int lines, int firstLine) override {
    return check(rows, width, lines, firstLine, 4);
  }

 private:
  int check(const uint8_t* rows, int width, int lines, int firstLine, int bytesPerPixel) {
    if (width != width_ || lines < 1 || lines > filter::kBandLines || firstLine < lowestLine_ || firstLine >= endLine_)
      fail("band of %d x %d at line %d on a %d x %d page", width, lines, firstLine, width_, height_);
    const std::size_t bytes = static_cast<std::size_t>(width) * lines * bytesPerPixel;
    for (std::size_t i = 0; i < bytes; ++i) sum_ += rows[i];
    return 0;
  }

  int width_, height_, lowestLine_, endLine_;
  unsigned sum_ = 0;
};

}  // namespace qvr::fuzz
