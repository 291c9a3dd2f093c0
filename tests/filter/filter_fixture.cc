/*
 * Test helpers for the filter tests. BandRecorder copies every band handed to it, at 3 or 4 bytes
 * per pixel, unless failWith is negative. TempFolder creates a unique folder and removes it again.
 * rgbHeader builds an 8-bit chunky RGB header, and writeRaster writes one page through libcups
 * with the pixel pattern from rasterByte, so a test can predict every byte.
 */
#include "filter/filter_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qvr::test {

int BandRecorder::processRgb(uint8_t* rows, int width, int lines, int firstLine) {
  // The failure is returned before copying, so failed bands never appear in bands.
  if (failWith < 0) return failWith;
  bands.push_back(
      {width, lines, firstLine, false, std::vector<uint8_t>(rows, rows + static_cast<std::size_t>(width) * lines * 3)});
  return 0;
}

int BandRecorder::processRgba(uint8_t* rows, int width, int lines, int firstLine) {
  if (failWith < 0) return failWith;
  bands.push_back(
      {width, lines, firstLine, true, std::vector<uint8_t>(rows, rows + static_cast<std::size_t>(width) * lines * 4)});
  return 0;
}

TempFolder::TempFolder() {
  char pattern[] = "/tmp/qvr-filter-XXXXXX";
  // On failure path_ stays empty, and the destructor then removes nothing.
  if (::mkdtemp(pattern)) path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

cups_page_header2_t rgbHeader(unsigned width, unsigned height, unsigned pageWidthPt, unsigned pageHeightPt,
                              const unsigned box[4]) {
  cups_page_header2_t h;
  std::memset(&h, 0, sizeof h);
  h.HWResolution[0] = h.HWResolution[1] = 600;
  h.PageSize[0] = pageWidthPt;
  h.PageSize[1] = pageHeightPt;
  h.cupsPageSize[0] = static_cast<float>(pageWidthPt);
  h.cupsPageSize[1] = static_cast<float>(pageHeightPt);
  for (int i = 0; i < 4; ++i) {
    h.ImagingBoundingBox[i] = box[i];
    h.cupsImagingBBox[i] = static_cast<float>(box[i]);
  }
  h.cupsWidth = width;
  h.cupsHeight = height;
  h.cupsBitsPerColor = 8;
  h.cupsBitsPerPixel = 24;
  // Three bytes per pixel with no padding, for example 4200 pixels giving 12600 bytes per line.
  h.cupsBytesPerLine = 3 * width;
  h.cupsColorOrder = CUPS_ORDER_CHUNKED;
  h.cupsColorSpace = CUPS_CSPACE_RGB;
  h.cupsNumColors = 3;
  h.NumCopies = 1;
  return h;
}

bool writeRaster(const std::string& path, const cups_page_header2_t& header, int linesWritten) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_WRITE);
  cups_page_header2_t h = header;
  bool ok = raster && cupsRasterWriteHeader2(raster, &h);
  // A negative count writes the full height; 0 writes only the header.
  const unsigned lines = linesWritten < 0 ? header.cupsHeight : static_cast<unsigned>(linesWritten);
  std::vector<uint8_t> row(header.cupsBytesPerLine);
  for (unsigned y = 0; ok && y < lines; ++y) {
    for (unsigned x = 0; x < header.cupsWidth; ++x)
      for (int c = 0; c < 3; ++c) row[3 * x + c] = rasterByte(x, y, c);
    // A short write ends the loop and makes the result false.
    ok = cupsRasterWritePixels(raster, row.data(), header.cupsBytesPerLine) == header.cupsBytesPerLine;
  }
  if (raster) cupsRasterClose(raster);
  ::close(fd);
  return ok;
}

}  // namespace qvr::test
