// libFuzzer target: the filter's raster loop on any print-system raster
// stream. The band target stands in for the printer handle: it checks every
// band it is handed against the page and touches every byte of it.
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>

#include "filter/raster_reader.h"
#include "tests/fuzz/checking_band_target.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A small platen keeps each run quick; the reader takes its size from here.
constexpr int kPageWidth = 240;
constexpr int kPageHeight = 1500;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The band: the page width x 600 lines x 3, and libcups's line and buffer.
  qvr::fuzz::AllocationWatch watch(std::size_t{kPageWidth} * qvr::filter::kBandLines * 3 + 4096);
  const int fd = qvr::fuzz::memoryFile(data, size);
  // A raster placed above the platen's top starts at a negative line.
  qvr::fuzz::CheckingBandTarget target(kPageWidth, kPageHeight, INT_MIN, kPageHeight);
  int code = 1;
  {
    qvr::filter::RasterPage page;
    if (page.openStream(fd, kPageWidth) && page.fits(kPageWidth)) code = page.print(target);
  }
  ::close(fd);
  qvr::fuzz::expectCode("RasterPage::print", code, {0, 1});
  return 0;
}
