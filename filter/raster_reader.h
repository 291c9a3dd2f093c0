// The raster loop: the first page of a print-system raster stream, placed on
// the platen and handed over in bands.
#pragma once

#include <cups/raster.h>

#include <cstdint>
#include <string>

#include "filter/band_target.h"

namespace qvr::filter {

// Where a raster page lands on the platen, in 600-dpi pixels.
struct Placement {
  int left = 0;
  int top = 0;
};

// Returns "" when the header describes a raster the filter can print on a
// platen pageWidth pixels wide, else the reason for the ERROR line. Only
// 8-bit RGB, chunky, 3 bytes per pixel, no wider than the platen.
std::string checkRasterHeader(const cups_page_header2_t& header, int pageWidth);

// Returns where a page narrower than the platen goes: the print system's
// image filter crops its raster to the placed image and gives the image's
// box in points; a full-page raster lands at 0, 0. The left edge is pulled
// in so that the raster stays on the platen.
Placement placeRaster(const cups_page_header2_t& header, int pageWidth);

// Outcome of the raster loop.
struct RasterResult {
  int code = 0;          // 0, 1 (nothing printed), or a negative band code
  bool refused = false;  // unusable input: ERROR written, the job fails (exit 1)
};

// Reads the first page of the raster stream on fd and hands it to target in
// bands of up to 600 lines on a platen-wide white band. Writes ERROR lines
// to standard error for refused input. fd stays the caller's.
RasterResult processRasterStream(int fd, BandTarget& target);

// The raster loop of the program: argument 6 (a raster file) when given,
// else standard input.
RasterResult processRaster(const char* rasterFile, BandTarget& target);

}  // namespace qvr::filter
