// The raster loop of the filter.
#include "filter/raster_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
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

// The stream bytes up to the end of the first page header.
constexpr std::size_t kSyncBytes = 4;
constexpr std::size_t kCupsHeaderBytes = sizeof(cups_page_header2_t);
// An Apple raster stream: "UNIRAST\0" and a page count, then 32-byte page
// headers: bits per pixel at 0 and the big-endian width at 12.
constexpr std::size_t kAppleFileHeaderBytes = 12;
constexpr std::size_t kAppleHeaderBytes = 32;

uint32_t load32(const uint8_t* p, bool swapped) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return swapped ? __builtin_bswap32(v) : v;
}

// Reads up to n bytes; fewer only at the end of the stream or on an error.
std::size_t readUpTo(int fd, uint8_t* into, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, into + got, n - got);
    if (r > 0) {
      got += static_cast<std::size_t>(r);
    } else if (r == 0 || errno != EINTR) {
      break;
    }
  }
  return got;
}

// Returns the reason to refuse a first page header whose line the filter
// would refuse anyway, before libcups sees it: libcups allocates a line of
// the header's claimed size while reading the header. "" for any other
// header, also one libcups itself will refuse.
std::string checkLineOfFirstHeader(const std::vector<uint8_t>& head, int pageWidth) {
  if (head.size() < kSyncBytes) return "";
  const uint32_t sync = load32(head.data(), false);
  uint32_t width;
  uint64_t bytesPerLine;
  switch (sync) {
    case CUPS_RASTER_SYNC:
    case CUPS_RASTER_SYNCv1:
    case CUPS_RASTER_SYNCv2:
    case CUPS_RASTER_REVSYNC:
    case CUPS_RASTER_REVSYNCv1:
    case CUPS_RASTER_REVSYNCv2: {
      // Version 1 headers are shorter: only the fields checked must be there.
      constexpr std::size_t kLineEnd = offsetof(cups_page_header2_t, cupsBytesPerLine) + 4;
      static_assert(offsetof(cups_page_header2_t, cupsWidth) < kLineEnd);
      if (head.size() < kSyncBytes + kLineEnd) return "";
      const bool swapped =
          sync == CUPS_RASTER_REVSYNC || sync == CUPS_RASTER_REVSYNCv1 || sync == CUPS_RASTER_REVSYNCv2;
      const uint8_t* h = head.data() + kSyncBytes;
      width = load32(h + offsetof(cups_page_header2_t, cupsWidth), swapped);
      bytesPerLine = load32(h + offsetof(cups_page_header2_t, cupsBytesPerLine), swapped);
      break;
    }
    case CUPS_RASTER_SYNCapple:
    case CUPS_RASTER_REVSYNCapple: {
      if (head.size() < kAppleFileHeaderBytes + 16) return "";
      const uint8_t* h = head.data() + kAppleFileHeaderBytes;
      width = uint32_t{h[12]} << 24 | uint32_t{h[13]} << 16 | uint32_t{h[14]} << 8 | h[15];
      bytesPerLine = uint64_t{width} * h[0] / 8;
      break;
    }
    default:
      return "";
  }
  return checkRasterLine(width, bytesPerLine, pageWidth);
}

// Hands libcups the bytes already read for the check, then the rest of the
// stream.
ssize_t readRasterStream(void* context, unsigned char* buffer, std::size_t length) {
  auto& stream = *static_cast<RasterPage::Stream*>(context);
  if (stream.served < stream.head.size()) {
    const std::size_t n = std::min(length, stream.head.size() - stream.served);
    std::memcpy(buffer, stream.head.data() + stream.served, n);
    stream.served += n;
    return static_cast<ssize_t>(n);
  }
  for (;;) {
    const ssize_t r = ::read(stream.fd, buffer, length);
    if (r >= 0 || errno != EINTR) return r;
  }
}

}  // namespace

std::string checkRasterLine(uint32_t width, uint64_t bytesPerLine, int pageWidth) {
  char reason[200];
  if (width == 0 || bytesPerLine != 3ull * width) {
    std::snprintf(reason, sizeof reason, "Bad raster line: %u pixels in %llu bytes", width,
                  static_cast<unsigned long long>(bytesPerLine));
    return reason;
  }
  if (pageWidth <= 0 || width > static_cast<unsigned>(pageWidth)) {
    std::snprintf(reason, sizeof reason, "Raster of %u pixels is wider than the platen (%d pixels)", width, pageWidth);
    return reason;
  }
  return "";
}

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
  if (h.HWResolution[0] != kDpi || h.HWResolution[1] != kDpi) {
    std::snprintf(reason, sizeof reason, "Unsupported raster resolution %ux%u; 600x600 is required", h.HWResolution[0],
                  h.HWResolution[1]);
    return reason;
  }
  return checkRasterLine(h.cupsWidth, h.cupsBytesPerLine, pageWidth);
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

bool RasterPage::open(const char* rasterFile, int pageWidth) {
  if (!rasterFile) return openStream(STDIN_FILENO, pageWidth);
  const int fd = ::open(rasterFile, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    std::fprintf(stderr, "ERROR: Unable to open raster file - : %s\n", std::strerror(error));
    ::sleep(1);
    return false;
  }
  ownsFd_ = true;
  return openStream(fd, pageWidth);
}

bool RasterPage::openStream(int fd, int pageWidth) {
  fd_ = fd;
  stream_.fd = fd;
  // libcups allocates a line of the first header's claimed size while it
  // reads the header: the sync word and that header are read and their line
  // checked first, and then handed to libcups ahead of the rest.
  stream_.head.resize(kSyncBytes);
  stream_.head.resize(readUpTo(fd, stream_.head.data(), kSyncBytes));
  if (stream_.head.size() == kSyncBytes) {
    const uint32_t sync = load32(stream_.head.data(), false);
    // No more than libcups reads for the header: a pipe's writer need not
    // send more before the filter answers.
    const bool apple = sync == CUPS_RASTER_SYNCapple || sync == CUPS_RASTER_REVSYNCapple;
    const bool v1 = sync == CUPS_RASTER_SYNCv1 || sync == CUPS_RASTER_REVSYNCv1;
    const std::size_t headBytes = apple ? kAppleFileHeaderBytes + kAppleHeaderBytes
                                        : kSyncBytes + (v1 ? sizeof(cups_page_header_t) : kCupsHeaderBytes);
    stream_.head.resize(headBytes);
    stream_.head.resize(kSyncBytes + readUpTo(fd, stream_.head.data() + kSyncBytes, headBytes - kSyncBytes));
  }
  if (const std::string problem = checkLineOfFirstHeader(stream_.head, pageWidth); !problem.empty()) {
    std::fprintf(stderr, "ERROR: %s\n", problem.c_str());
    return false;
  }
  // libcups reads the sync word at open and refuses headers it cannot use
  // itself (no width, line bytes that do not fit the width): both leave the
  // job without a page, which is a failure, not an empty job.
  raster_ = cupsRasterOpenIO(readRasterStream, &stream_, CUPS_RASTER_READ);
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
  if (!page.open(rasterFile, target.pageWidth()) || !page.fits(target.pageWidth())) {
    result.code = 1;
    result.refused = true;
    return result;
  }
  result.code = page.print(target);
  return result;
}

}  // namespace qvr::filter
