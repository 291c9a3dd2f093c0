// Writes a one-page CUPS raster (8-bit RGB, chunked) of the synthetic
// photo-like picture, for running print filters side by side on the same
// picture:
//
//   make_raster out.ras widthInches heightInches xdpi ydpi [compression rowFeed]
//
// The last two fill cupsCompression and cupsRowFeed, which some drivers read
// as their resolution and quality choice.
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/synthetic_page.h"

// Parses the page size in inches and the two resolutions, writes one CUPS raster header for an
// 8-bit chunked RGB page, then writes the pixels in bands; exits with 2 on bad usage or an empty
// page and with 1 on a write failure.
int main(int argc, char** argv) {
  if (argc != 6 && argc != 8) {
    std::fprintf(stderr, "usage: %s out.ras widthInches heightInches xdpi ydpi [compression rowFeed]\n", argv[0]);
    return 2;
  }
  const double widthInches = std::atof(argv[2]), heightInches = std::atof(argv[3]);
  const int xdpi = std::atoi(argv[4]), ydpi = std::atoi(argv[5]);
  // Pixel counts round to nearest: 4.1 inches at 96 dpi is 393.6, plus 0.5 gives 394.1, truncated
  // to 394.
  const int width = static_cast<int>(widthInches * xdpi + 0.5), height = static_cast<int>(heightInches * ydpi + 0.5);
  // Non-numeric arguments parse as 0, so they also end here.
  if (width < 1 || height < 1 || xdpi < 1 || ydpi < 1) {
    std::fprintf(stderr, "make_raster: empty page\n");
    return 2;
  }
  const int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
  cups_page_header2_t h;
  std::memset(&h, 0, sizeof h);
  std::strcpy(h.MediaClass, "PwgRaster");
  h.HWResolution[0] = static_cast<unsigned>(xdpi);
  h.HWResolution[1] = static_cast<unsigned>(ydpi);
  // PageSize is in points, 72 per inch, so an 8.5 inch width gives 612.
  h.PageSize[0] = static_cast<unsigned>(widthInches * 72 + 0.5);
  h.PageSize[1] = static_cast<unsigned>(heightInches * 72 + 0.5);
  h.ImagingBoundingBox[2] = h.PageSize[0];
  h.ImagingBoundingBox[3] = h.PageSize[1];
  h.cupsPageSize[0] = static_cast<float>(h.PageSize[0]);
  h.cupsPageSize[1] = static_cast<float>(h.PageSize[1]);
  h.cupsImagingBBox[2] = h.cupsPageSize[0];
  h.cupsImagingBBox[3] = h.cupsPageSize[1];
  h.NumCopies = 1;
  h.cupsWidth = static_cast<unsigned>(width);
  h.cupsHeight = static_cast<unsigned>(height);
  h.cupsBitsPerColor = 8;
  h.cupsBitsPerPixel = 24;
  // Chunked RGB at 8 bits stores R, G and B together in each pixel, so each pixel takes three
  // bytes.
  h.cupsBytesPerLine = static_cast<unsigned>(width) * 3;
  h.cupsColorOrder = CUPS_ORDER_CHUNKED;
  h.cupsColorSpace = CUPS_CSPACE_RGB;
  h.cupsNumColors = 3;
  // Without both optional arguments, compression and row feed stay zero from the memset.
  if (argc == 8) {
    h.cupsCompression = static_cast<unsigned>(std::atoi(argv[6]));
    h.cupsRowFeed = static_cast<unsigned>(std::atoi(argv[7]));
  }
  if (!raster || !cupsRasterWriteHeader2(raster, &h)) {
    std::fprintf(stderr, "make_raster: header not written\n");
    return 1;
  }
  std::vector<uint8_t> rows;
  constexpr int kBand = 256;
  // Bands cap the row buffer at 256 rows; the last band takes what is left, so a height of 600
  // gives 256, 256 and 88.
  for (int y = 0; y < height; y += kBand) {
    const int n = std::min(kBand, height - y);
    qvr::bench::photoRows(width, height, y, n, rows);
    if (cupsRasterWritePixels(raster, rows.data(), static_cast<unsigned>(n) * h.cupsBytesPerLine) == 0) {
      std::fprintf(stderr, "make_raster: pixels not written\n");
      return 1;
    }
  }
  cupsRasterClose(raster);
  return close(fd) == 0 ? 0 : 1;
}
