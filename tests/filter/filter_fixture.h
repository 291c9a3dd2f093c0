// Helpers of the filter tests: a band recorder standing in for the printer
// handle, temp folders, and CUPS raster streams written with libcups.
#pragma once

#include <cups/raster.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filter/band_target.h"

namespace qvr::test {

// Keeps every band it is given.
class BandRecorder : public filter::BandTarget {
 public:
  struct Band {
    int width;
    int lines;
    int firstLine;
    bool rgba;
    std::vector<uint8_t> rows;
  };
  BandRecorder(int width, int height) : width_(width), height_(height) {}
  int pageWidth() const override { return width_; }
  int pageHeight() const override { return height_; }
  int processRgb(uint8_t* rows, int width, int lines, int firstLine) override;
  int processRgba(uint8_t* rows, int width, int lines, int firstLine) override;

  std::vector<Band> bands;
  int failWith = 0;  // returned (and nothing kept) when negative

 private:
  int width_;
  int height_;
};

// A temp folder removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Returns a 600-dpi 8-bit RGB chunky header of width x height pixels on a
// page of pageWidth x pageHeight points, the image box given in points.
cups_page_header2_t rgbHeader(unsigned width, unsigned height, unsigned pageWidthPt, unsigned pageHeightPt,
                              const unsigned box[4]);

// Writes a raster stream of one page to path: each pixel's bytes are
// (x, y, x + y) mod 256. Only `linesWritten` lines when not negative (a
// stream cut short). Returns false on failure.
bool writeRaster(const std::string& path, const cups_page_header2_t& header, int linesWritten = -1);

// The pixel writeRaster puts at x, y.
inline uint8_t rasterByte(unsigned x, unsigned y, int channel) {
  return static_cast<uint8_t>(channel == 0 ? x : channel == 1 ? y : x + y);
}

}  // namespace qvr::test
