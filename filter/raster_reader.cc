// The raster loop of the filter.
#include "filter/raster_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace qvr::filter {
namespace {

constexpr unsigned kDpi = 600;
constexpr unsigned kPointsPerInch = 72;

// Converts a length in points to 600-dpi pixels. The header's numbers come
// from outside: anything not finite counts as 0, and the result is bounded
// well inside 64 bits.
int64_t pointsToPixels(double points) {
  if (!std::isfinite(points)) return 0;
  const double pixels = std::clamp(points * kDpi / kPointsPerInch, -1e12, 1e12);
  return std::llround(pixels);
}

// The bytes of an enum field of the header as the number they hold.
template <typename Enum>
unsigned enumBits(const Enum& field) {
  static_assert(sizeof(Enum) == sizeof(unsigned));
  unsigned value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

}  // namespace

std::string checkRasterHeader(const cups_page_header2_t& h, int pageWidth) {
  char reason[200];
  // The stream's colour order and space are any 32-bit number: loading one
  // outside its enumerators as the enum type is undefined, so their bytes
  // are read as plain numbers.
  const unsigned order = enumBits(h.cupsColorOrder);
  const unsigned space = enumBits(h.cupsColorSpace);
  if (h.cupsBitsPerColor != 8 || h.cupsBitsPerPixel != 24 || order != CUPS_ORDER_CHUNKED ||
      (space != CUPS_CSPACE_RGB && space != CUPS_CSPACE_SRGB)) {
    std::snprintf(reason, sizeof reason,
                  "Unsupported raster (%u bits per colour, %u bits per pixel, colour space %u, order %u); "
                  "8-bit RGB is required",
                  h.cupsBitsPerColor, h.cupsBitsPerPixel, space, order);
    return reason;
  }
  if (h.cupsWidth == 0 || static_cast<uint64_t>(h.cupsBytesPerLine) != 3ull * h.cupsWidth) {
    std::snprintf(reason, sizeof reason, "Bad raster line: %u pixels in %u bytes", h.cupsWidth, h.cupsBytesPerLine);
    return reason;
  }
  if (h.HWResolution[0] != kDpi || h.HWResolution[1] != kDpi) {
    std::snprintf(reason, sizeof reason, "Unsupported raster resolution %ux%u; 600x600 is required", h.HWResolution[0],
                  h.HWResolution[1]);
    return reason;
  }
  if (pageWidth <= 0 || h.cupsWidth > static_cast<unsigned>(pageWidth)) {
    std::snprintf(reason, sizeof reason, "Raster of %u pixels is wider than the platen (%d pixels)", h.cupsWidth,
                  pageWidth);
    return reason;
  }
  return "";
}

Placement placeRaster(const cups_page_header2_t& h, int pageWidth) {
  // The floating-point page size and box of version 2 headers, else the
  // integer ones.
  const bool floats = h.cupsPageSize[1] > 0.0f;
  const double boxLeft = floats ? h.cupsImagingBBox[0] : h.ImagingBoundingBox[0];
  const double boxTop = floats ? h.cupsImagingBBox[3] : h.ImagingBoundingBox[3];
  const double pageHeight = floats ? h.cupsPageSize[1] : h.PageSize[1];
  const int64_t width = h.cupsWidth;
  const int64_t left = std::clamp<int64_t>(pointsToPixels(boxLeft), 0, std::max<int64_t>(0, pageWidth - width));
  const int64_t top = pointsToPixels(pageHeight - boxTop);
  Placement at;
  at.left = static_cast<int>(left);
  // A top beyond an int is off the platen either way.
  at.top = static_cast<int>(std::clamp<int64_t>(top, -(int64_t{1} << 30), int64_t{1} << 30));
  return at;
}

RasterPage::~RasterPage() {
  if (raster_) cupsRasterClose(raster_);
  if (ownsFd_) ::close(fd_);
}

bool RasterPage::open(const char* rasterFile) {
  if (!rasterFile) return openStream(STDIN_FILENO);
  const int fd = ::open(rasterFile, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    std::fprintf(stderr, "ERROR: Unable to open raster file - : %s\n", std::strerror(error));
    ::sleep(1);
    return false;
  }
  const bool ok = openStream(fd);
  ownsFd_ = true;
  return ok;
}

bool RasterPage::openStream(int fd) {
  fd_ = fd;
  // libcups reads the sync word at open and refuses headers it cannot use
  // itself (no width, line bytes that do not fit the width): both leave the
  // job without a page, which is a failure, not an empty job.
  raster_ = cupsRasterOpen(fd, CUPS_RASTER_READ);
  if (!raster_ || !cupsRasterReadHeader2(raster_, &header_)) {
    const char* why = cupsRasterErrorString();
    std::fprintf(stderr, "ERROR: The raster stream holds no readable page%s%s\n", why && *why ? ": " : "",
                 why ? why : "");
    return false;
  }
  return true;
}

bool RasterPage::fits(int pageWidth) const {
  const std::string problem = checkRasterHeader(header_, pageWidth);
  if (problem.empty()) return true;
  std::fprintf(stderr, "ERROR: %s\n", problem.c_str());
  return false;
}

int RasterPage::print(BandTarget& target) {
  if (!raster_ || header_.cupsHeight == 0) return 1;
  const int pageWidth = target.pageWidth();
  const Placement at = placeRaster(header_, pageWidth);
  const std::size_t rowBytes = static_cast<std::size_t>(pageWidth) * 3;
  const unsigned lineBytes = header_.cupsBytesPerLine;
  // Pure white gets no ink: columns beside a narrow raster stay white for
  // the whole page, so the band is filled once.
  std::vector<uint8_t> band;
  try {
    band.assign(rowBytes * kBandLines, 0xFF);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  int result = 0;
  const int64_t height = header_.cupsHeight;
  const int64_t pageHeight = target.pageHeight();
  for (int64_t y = 0; y < height; y += kBandLines) {
    const int64_t firstLine = at.top + y;
    if (firstLine >= pageHeight) break;  // the rest lies below the platen
    const int lines = static_cast<int>(std::min<int64_t>(kBandLines, height - y));
    int got = 0;
    while (got < lines) {
      uint8_t* row = band.data() + static_cast<std::size_t>(got) * rowBytes + static_cast<std::size_t>(at.left) * 3;
      if (cupsRasterReadPixels(raster_, row, lineBytes) != lineBytes) break;
      ++got;
    }
    // What was read whole is printed; a stream that ends early ends the page.
    if (got == 0) break;
    const int rc = target.processRgb(band.data(), pageWidth, got, static_cast<int>(firstLine));
    if (rc < 0) return rc;
    result = rc;
    if (got < lines) break;
  }
  return result;
}

RasterResult processRaster(const char* rasterFile, BandTarget& target) {
  RasterResult result;
  RasterPage page;
  if (!page.open(rasterFile) || !page.fits(target.pageWidth())) {
    result.code = 1;
    result.refused = true;
    return result;
  }
  result.code = page.print(target);
  return result;
}

}  // namespace qvr::filter
