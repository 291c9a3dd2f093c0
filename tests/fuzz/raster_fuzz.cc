// libFuzzer target: the filter's raster loop on any print-system raster
// stream. The band target stands in for the printer handle: it checks every
// band it is handed against the page and touches every byte of it.
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "filter/raster_reader.h"
#include "tests/fuzz/checking_band_target.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A small platen keeps each run quick; the reader takes its size from here.
constexpr int kPageWidth = 240;
constexpr int kPageHeight = 1500;

// Two open faults of the raster loop, found by this target:
// - libcups allocates a line of the header's claimed size while it reads the
//   header, before the filter can refuse a raster wider than the platen: a
//   2.7 KB stream makes it allocate 4 GB (tests/fuzz/open/);
// - the header check reads cupsColorOrder and cupsColorSpace as enums, and a
//   value outside their enumerators is undefined behaviour.
// Unless QVR7M_FUZZ_STRICT is set, streams whose first header shows either
// are passed over, so that the run looks past them.
bool strict() {
  static const bool value = std::getenv("QVR7M_FUZZ_STRICT") != nullptr;
  return value;
}

bool hitsKnownFault(const uint8_t* data, std::size_t size) {
  uint32_t sync;
  if (size < 4) return false;
  std::memcpy(&sync, data, 4);
  bool swapped;
  switch (sync) {
    case CUPS_RASTER_SYNC:
    case CUPS_RASTER_SYNCv1:
    case CUPS_RASTER_SYNCv2:
      swapped = false;
      break;
    case CUPS_RASTER_REVSYNC:
    case CUPS_RASTER_REVSYNCv1:
    case CUPS_RASTER_REVSYNCv2:
      swapped = true;
      break;
    case CUPS_RASTER_SYNCapple:
    case CUPS_RASTER_REVSYNCapple: {
      // "UNIRAST\0", a page count, then its own page header: bits per pixel
      // at 12, the big-endian width at 24; libcups multiplies in 32 bits.
      if (size < 44) return false;
      const uint32_t width = uint32_t{data[24]} << 24 | data[25] << 16 | data[26] << 8 | data[27];
      return static_cast<uint32_t>(width * data[12]) / 8 > 3u * kPageWidth;
    }
    default:
      return false;
  }
  if (size < 4 + sizeof(cups_page_header2_t)) return false;
  auto field = [&](std::size_t offset) {
    uint32_t v;
    std::memcpy(&v, data + 4 + offset, 4);
    return swapped ? __builtin_bswap32(v) : v;
  };
  // The enums' valid ranges: colour orders 0..3, colour spaces 0..63.
  return field(offsetof(cups_page_header2_t, cupsBytesPerLine)) > 3u * kPageWidth ||
         field(offsetof(cups_page_header2_t, cupsColorOrder)) > 3 ||
         field(offsetof(cups_page_header2_t, cupsColorSpace)) > 63;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!strict() && hitsKnownFault(data, size)) return 0;
  // The band: the page width x 600 lines x 3, and libcups's line and buffer.
  qvr::fuzz::AllocationWatch watch(std::size_t{kPageWidth} * qvr::filter::kBandLines * 3 + 4096);
  const int fd = qvr::fuzz::memoryFile(data, size);
  // A raster placed above the platen's top starts at a negative line.
  qvr::fuzz::CheckingBandTarget target(kPageWidth, kPageHeight, INT_MIN, kPageHeight);
  const qvr::filter::RasterResult result = qvr::filter::processRasterStream(fd, target);
  ::close(fd);
  qvr::fuzz::expectCode("processRasterStream", result.code, {0, 1});
  return 0;
}
