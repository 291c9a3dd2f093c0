// The library's band and close functions of the printer handle: bands go to
// the pipeline (stream and own-file modes) or into the spool image file.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "library/printing/printer_handle.h"
#include "library/printing/spool_file.h"
#include "pipeline/colour/trans_file.h"
#include "qvr7m_image_process.h"

namespace qvr {
namespace {

constexpr int kBandHandle = QV_ERR_BAND_HANDLE;
constexpr int kBandPipeline = QV_ERR_BAND_PIPELINE;
constexpr int kBandSize = QV_ERR_BAND_SIZE;
constexpr int kBandWrite = QV_ERR_BAND_WRITE;
constexpr int kCloseHandle = QV_ERR_CLOSE_HANDLE;
constexpr int kCloseUnfinished = QV_ERR_CLOSE_UNFINISHED;

// Blank rows before a band go to the pipeline in bands of this height, so
// that a late first band never makes one band of the whole gap.
constexpr uint32_t kGapBandLines = 600;
constexpr uint32_t kPlanesAndBits = 1u | (24u << 16);

enum class Pixels { kRgb, kRgba, kRgbaSpecial };

// floor(v / 255) for 0 <= v <= 65025 without a division.
inline uint32_t divide255(uint32_t v) {
  return (v + 1 + (v >> 8)) >> 8;
}

// Composites RGBA pixels on white for colour-only jobs.
void compositeOnWhite(uint8_t* p, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, p += 4) {
    const uint32_t a = p[3];
    p[0] = static_cast<uint8_t>(255 - divide255((255u - p[0]) * a));
    p[1] = static_cast<uint8_t>(255 - divide255((255u - p[1]) * a));
    p[2] = static_cast<uint8_t>(255 - divide255((255u - p[2]) * a));
    p[3] = 255;
  }
}

// Pure white would print no white ink; 254 asks for it.
void fixPureWhite(uint8_t* p, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, p += 4) {
    if (p[0] == 255 && p[1] == 255 && p[2] == 255) p[0] = p[1] = p[2] = 254;
  }
}

// Builds the two special-ink channels (2 bytes per pixel) from the special
// image and marks the colour pixels under special ink.
void buildSpecialPlane(uint8_t* colour, const uint8_t* special, uint8_t* plane, std::size_t pixels, bool whiteInk) {
  for (std::size_t i = 0; i < pixels; ++i, colour += 4, special += 4, plane += 2) {
    const uint8_t r = special[0], g = special[1], b = special[2], a = special[3];
    const bool first = r >= 254 && b >= 254;
    const bool second = r >= 254 && g >= 254;
    if (!first && !second) continue;
    if (whiteInk) {
      if (first) plane[0] = static_cast<uint8_t>(255 - g);
      if (second) plane[1] = static_cast<uint8_t>(255 - b);
      colour[0] = colour[1] = colour[2] = 254;
      colour[3] = a;
    } else {
      if (first) plane[0] = static_cast<uint8_t>(divide255((255u - g) * a));
      if (second) plane[1] = static_cast<uint8_t>(divide255((255u - b) * a));
      colour[0] = colour[1] = colour[2] = colour[3] = 255;
    }
  }
}

// Gives up a spool image file that holds a cut record: removed, and its lock
// let go so that a reader that has it open fails the job at once.
void dropSpool(_PRINTER_PARAM* h) {
  if (h->spoolFd < 0) return;
  ::unlink(h->spoolPath);
  ::close(h->spoolFd);
  h->spoolFd = -1;
}

int sendToPipeline(_PRINTER_PARAM* h, Pixels kind, const uint8_t* rows, const uint8_t* plane, uint32_t rowsUsed,
                   uint32_t firstLine) {
  const uint32_t header[4] = {0, h->pageWidth, rowsUsed, kPlanesAndBits};
  switch (kind) {
    case Pixels::kRgb:
      return ZEImgProcess(h->imgProcess, rows, header, firstLine, 0, 0);
    case Pixels::kRgba:
      return ZEImgProcess_RGBA(h->imgProcess, rows, header, firstLine, 0, 0);
    case Pixels::kRgbaSpecial:
      return ZEImgProcess_RGBA_SP(h->imgProcess, rows, plane, header, firstLine, 0, 0);
  }
  return kBandPipeline;
}

int runBand(_PRINTER_PARAM* h, Pixels kind, tagSIZE size, uint8_t* rows, const uint8_t* special, int firstLine,
            bool fixWhite) {
  if (!isHandle(h)) return kBandHandle;
  const bool spool = h->mode == PrinterMode::kSpool;
  if (spool ? kind == Pixels::kRgb : !isHandle(h->imgProcess)) return kBandPipeline;
  const int64_t pageHeight = h->pageHeight;
  if (size.width != static_cast<int64_t>(h->pageWidth) || size.lines <= 0 || size.lines > pageHeight) return kBandSize;
  if (!rows || (kind == Pixels::kRgbaSpecial && !special)) return kBandSize;
  // A band wholly off the page, also one that ends exactly at the top.
  if (firstLine >= pageHeight || static_cast<int64_t>(firstLine) + size.lines <= 0) return 0;

  const std::size_t bytesPerPixel = kind == Pixels::kRgb ? 3 : 4;
  const std::size_t rowBytes = static_cast<std::size_t>(size.width) * bytesPerPixel;
  int lines = size.lines;
  if (firstLine < 0) {
    // Rows above the page top are dropped, of both images.
    const std::size_t drop = static_cast<std::size_t>(-static_cast<int64_t>(firstLine));
    rows += drop * rowBytes;
    if (special) special += drop * static_cast<std::size_t>(size.width) * 4;
    lines += firstLine;
    firstLine = 0;
  }
  const uint32_t used = static_cast<uint32_t>(std::min<int64_t>(lines, pageHeight - firstLine));
  const std::size_t pixels = static_cast<std::size_t>(size.width) * used;
  // Bands come in page order: one that starts above the next expected line
  // would print its lines a second time, past the platen's length (the
  // filter refuses such spool records too). Refused before the caller's
  // pixels are touched. The trans file keeps no line.
  if (!isHandle(h->transFile) && static_cast<uint32_t>(firstLine) < h->nextLine) return kBandSize;

  std::vector<uint8_t> plane;
  if (kind == Pixels::kRgbaSpecial) {
    plane.assign(pixels * 2, 0);
    buildSpecialPlane(rows, special, plane.data(), pixels, h->whiteInk != 0);
  }
  if (kind != Pixels::kRgb) {
    if (h->whiteInk && fixWhite)
      fixPureWhite(rows, pixels);
    else if (!h->whiteInk)
      compositeOnWhite(rows, pixels);
  }

  if (spool) {
    if (h->spoolFd < 0 || !appendSpoolRecord(h->spoolFd, h->pageWidth, used, firstLine, rows)) {
      dropSpool(h);
      return kBandWrite;
    }
    h->nextLine = static_cast<uint32_t>(firstLine) + used;
    return 0;
  }
  if (isHandle(h->transFile)) {
    // The writer reads R, G and B of each pixel, whatever the pixel size.
    const int rc = writeTransRows(static_cast<TransWriter*>(h->transFile), rows, size.width, static_cast<int>(used),
                                  rowBytes, static_cast<int>(bytesPerPixel), firstLine);
    return rc < 0 ? rc : 0;
  }
  for (uint32_t line = h->nextLine; line < static_cast<uint32_t>(firstLine);) {
    const uint32_t gap = std::min(kGapBandLines, static_cast<uint32_t>(firstLine) - line);
    const int rc = sendToPipeline(h, kind, nullptr, nullptr, gap, line);
    if (rc < 0) return rc;
    line += gap;
  }
  h->nextLine = static_cast<uint32_t>(firstLine) + used;
  const int rc =
      sendToPipeline(h, kind, rows, plane.empty() ? nullptr : plane.data(), used, static_cast<uint32_t>(firstLine));
  return rc < 0 ? rc : 0;
}

int band(_PRINTER_PARAM* h, Pixels kind, tagSIZE size, uint8_t* rows, const uint8_t* special, int firstLine,
         bool fixWhite) noexcept {
  int rc;
  try {
    rc = runBand(h, kind, size, rows, special, firstLine, fixWhite);
  } catch (...) {
    rc = kBandWrite;
  }
  // A job with a failed band is incomplete: its close does not hand it over.
  if (rc < 0 && isHandle(h)) h->bandFailed = true;
  return rc;
}

int closeSpool(_PRINTER_PARAM* h) {
  // Without its end marker the filter fails the job once the lock goes.
  const bool ended = h->spoolFd >= 0 && !h->bandFailed && appendSpoolEnd(h->spoolFd);
  if (!ended) {
    dropSpool(h);
    return kCloseUnfinished;
  }
  ::close(h->spoolFd);
  h->spoolFd = -1;
  return 0;
}

int closePrinter(_PRINTER_PARAM* h) {
  if (!isHandle(h)) return kCloseHandle;
  int result = 0;
  if (h->mode == PrinterMode::kSpool) {
    result = closeSpool(h);
  } else {
    result = closePipelineParts(h);
    if (h->mode == PrinterMode::kOwnFile) {
      const int finished = finishJobFile(h, result == 0 && !h->bandFailed);
      if (result == 0) result = h->bandFailed ? kCloseUnfinished : finished;
    }
  }
  delete h;
  return result;
}

}  // namespace
}  // namespace qvr

extern "C" {

int QVProcessImage(_PRINTER_PARAM* handle, tagSIZE size, uint8_t* rgb, int firstLine) {
  return qvr::band(handle, qvr::Pixels::kRgb, size, rgb, nullptr, firstLine, false);
}

int QVProcessImage_RGBA(_PRINTER_PARAM* handle, tagSIZE size, uint8_t* rgba, int firstLine, bool fixWhite) {
  return qvr::band(handle, qvr::Pixels::kRgba, size, rgba, nullptr, firstLine, fixWhite);
}

int QVProcessImage_RGBA_SP(_PRINTER_PARAM* handle, tagSIZE size, uint8_t* rgba, const uint8_t* special, int firstLine,
                           bool fixWhite) {
  return qvr::band(handle, qvr::Pixels::kRgbaSpecial, size, rgba, special, firstLine, fixWhite);
}

int QVClosePrinter(_PRINTER_PARAM* handle) {
  try {
    return qvr::closePrinter(handle);
  } catch (...) {
    return QV_ERR_CLOSE_HANDLE;
  }
}

}  // extern "C"
