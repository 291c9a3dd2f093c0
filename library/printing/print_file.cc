// Printing an image file: the image is drawn into a page rectangle and
// handed to a printer handle in bands of 600 lines.
#include <cstdlib>
#include <memory>

#include "library/jobfile/png_functions.h"
#include "platform/band_raster.h"
#include "platform/image_loader.h"
#include "qvr7m_job_file.h"
#include "qvr7m_printer.h"

namespace {

constexpr int kBandLines = 600;
constexpr int kImageNotLoaded = -2001;

// Page width and height in inches by the option record's page size.
struct PageInches {
  int width;
  int height;
};
constexpr PageInches kPages[] = {{16, 21}, {16, 18}, {14, 16}, {10, 12}, {7, 8}, {24, 24}, {18, 22}};

int printFile(const char* printerName, tagRECT rect, const char* imagePath, bool fixWhite,
              const _QVR7M_OPTION& option) {
  std::unique_ptr<qvr::platform::Bitmap> image = imageRepWithContentsOfFile(imagePath);
  if (!image) return kImageNotLoaded;
  if (fixWhite) {
    uint8_t* p = image->rgba.get();
    const std::size_t n = std::size_t{image->width} * image->height;
    for (std::size_t i = 0; i < n; ++i, p += 4)
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) p[0] = p[1] = p[2] = 254;
  }

  // An unknown page size is the option check's to refuse at the open.
  const PageInches page = option.pageSize < std::size(kPages) ? kPages[option.pageSize] : kPages[0];
  const int32_t width = page.width * 600;
  const int32_t height = page.height * 600;
  qvr::platform::BandRasteriser raster(image->rgba.get(), image->width, image->height, rect.left, rect.top, rect.right,
                                       rect.bottom, static_cast<uint32_t>(width));
  std::unique_ptr<uint8_t[]> band(new uint8_t[static_cast<std::size_t>(width) * kBandLines * 4]);

  _PRINTER_PARAM* handle = nullptr;
  const int opened = QVOpenPrinter(&handle, printerName, option);
  if (opened < 0) return opened;
  const int64_t end = std::min<int64_t>(height, rect.bottom);
  for (int64_t y = std::max<int32_t>(rect.top, 0); y < end; y += kBandLines) {
    raster.drawBand(y, kBandLines, band.get());
    const int r = QVProcessImage_RGBA(handle, {width, kBandLines}, band.get(), static_cast<int>(y), false);
    if (r < 0) {
      QVClosePrinter(handle);
      return r;
    }
  }
  return QVClosePrinter(handle);
}

}  // namespace

extern "C" int QVPrintFile(const char* printerName, tagRECT rect, const char* imagePath, bool fixWhite,
                           _QVR7M_OPTION option) {
  try {
    return printFile(printerName, rect, imagePath, fixWhite, option);
  } catch (...) {
    // Only the band buffer's allocation can throw, before the handle opens.
    return kImageNotLoaded;
  }
}
