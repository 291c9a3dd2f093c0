// The raster loop: the first page of a print-system raster stream, placed on
// the platen and handed over in bands.
#pragma once

#include <cups/raster.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "filter/band_target.h"

namespace qvr::filter {

// Where a raster page lands on the platen, in 600-dpi pixels.
struct Placement {
  int left = 0;
  int top = 0;
};

// Returns "" when a line of width pixels in bytesPerLine bytes fits a platen
// pageWidth pixels wide (3 bytes per pixel, no padding), else the reason for
// the ERROR line.
std::string checkRasterLine(uint32_t width, uint64_t bytesPerLine, int pageWidth);

// Returns "" when the header describes a raster the filter can print on a
// platen pageWidth pixels wide, else the reason for the ERROR line. Only
// 8-bit RGB, chunky, 3 bytes per pixel, no wider than the platen.
std::string checkRasterHeader(const cups_page_header2_t& header, int pageWidth);

// Returns where a page narrower than the platen goes: the print system's
// image filter crops its raster to the placed image and gives the image's
// box in points; a full-page raster lands at 0, 0. The left edge is pulled
// in so that the raster stays on the platen.
Placement placeRaster(const cups_page_header2_t& header, int pageWidth);

// The raster stream of a job with its first page header read. The header
// is read before anything of the job is written: a stream without a page
// must leave no job behind.
class RasterPage {
 public:
  RasterPage() = default;
  ~RasterPage();
  RasterPage(const RasterPage&) = delete;
  RasterPage& operator=(const RasterPage&) = delete;

  // Opens the raster file (argument 6), or standard input when rasterFile is
  // null, and reads the first page header. Returns false, after an ERROR
  // line, when the file cannot be opened or holds no readable page header,
  // or when that header's line does not fit a platen pageWidth pixels wide
  // (refused before libcups would allocate it).
  bool open(const char* rasterFile, int pageWidth);
  // The same on a stream the caller owns.
  bool openStream(int fd, int pageWidth);
  const cups_page_header2_t& header() const { return header_; }
  // Returns whether the page can be printed on a platen pageWidth pixels
  // wide; writes the ERROR line when not.
  bool fits(int pageWidth) const;
  // Hands the page to target in bands of up to 600 lines on a platen-wide
  // white band. Returns 0 (also when the stream ends before the first
  // line), 1 for a page of no lines, or a negative band code.
  int print(BandTarget& target);

  // What libcups reads through: the bytes read ahead for the header check,
  // then the descriptor.
  struct Stream {
    int fd = -1;
    std::vector<uint8_t> head;
    std::size_t served = 0;
  };

 private:
  int fd_ = -1;
  bool ownsFd_ = false;
  Stream stream_;
  cups_raster_t* raster_ = nullptr;
  cups_page_header2_t header_{};
};

// Outcome of the raster loop.
struct RasterResult {
  int code = 0;          // 0, 1 (nothing printed), or a negative band code
  bool refused = false;  // unusable input: ERROR written, the job fails (exit 1)
};

// The whole raster loop on one target: opens the page (argument 6 when
// given, else standard input), checks it against the target's page width
// and prints it.
RasterResult processRaster(const char* rasterFile, BandTarget& target);

}  // namespace qvr::filter
