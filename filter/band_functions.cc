// The filter's band and close functions.
#include "filter/band_functions.h"

#include <algorithm>
#include <cstdint>

#include "filter/band_target.h"

namespace qvr::filter {
namespace {

bool isHandle(const void* p) {
  return p != nullptr && reinterpret_cast<uintptr_t>(p) != ~uintptr_t{0};
}

// floor(v / 255) for 0 <= v <= 65025 without a division.
inline uint32_t divide255(uint32_t v) {
  return (v + 1 + (v >> 8)) >> 8;
}

constexpr uint32_t kPlanesAndBits = 1u | (24u << 16);

int runBand(FilterHandle* h, uint8_t* rows, bool rgba, int width, int lines, int firstLine, bool fixWhite) {
  if (!isHandle(h)) return kBandNoHandle;
  if (!h->pipeline || !h->pipeline->hasPipeline()) return kBandNoPipeline;
  if (lines < 1 || width != h->pageWidth || lines > h->pageHeight) return kBandDoesNotFit;
  if (firstLine >= h->pageHeight || static_cast<int64_t>(firstLine) + lines < 0) return 0;
  const std::size_t bytesPerPixel = rgba ? 4 : 3;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
  if (firstLine < 0) {
    // Rows above the page top are dropped; the page keeps its height.
    rows += static_cast<std::size_t>(-firstLine) * rowBytes;
    lines += firstLine;
    firstLine = 0;
  }
  const int used = std::min(lines, h->pageHeight - firstLine);
  // Bands come in page order: one that starts above the next expected line
  // would print its lines a second time, past the platen's length. Refused
  // before the caller's pixels are touched. The trans file keeps no line.
  if (!h->pipeline->hasTransWriter() && static_cast<uint32_t>(firstLine) < h->nextLine) return kBandDoesNotFit;
  if (rgba) {
    const std::size_t pixels = static_cast<std::size_t>(width) * used;
    if (!h->whiteInk)
      compositeOnWhite(rows, pixels);
    else if (fixWhite)
      fixPureWhite(rows, pixels);
  }
  uint32_t header[4] = {0, static_cast<uint32_t>(width), static_cast<uint32_t>(used), kPlanesAndBits};
  if (h->pipeline->hasTransWriter()) {
    const int rc = h->pipeline->makeTransFile(rows, rgba, header, firstLine);
    return rc < 0 ? rc : 0;
  }
  // A gap before the band prints blank, in bands of the usual height so a
  // late first band does not become one huge band.
  for (uint32_t line = h->nextLine; line < static_cast<uint32_t>(firstLine);) {
    const uint32_t gap = std::min<uint32_t>(kBandLines, static_cast<uint32_t>(firstLine) - line);
    const uint32_t blank[4] = {0, static_cast<uint32_t>(width), gap, kPlanesAndBits};
    const int rc = h->pipeline->process(nullptr, rgba, blank, line);
    if (rc < 0) return rc;
    line += gap;
  }
  h->nextLine = static_cast<uint32_t>(firstLine + used);
  const int rc = h->pipeline->process(rows, rgba, header, static_cast<uint32_t>(firstLine));
  return rc < 0 ? rc : 0;
}

}  // namespace

void compositeOnWhite(uint8_t* p, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, p += 4) {
    const uint32_t a = p[3];
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(255 - divide255((255u - p[c]) * a));
    p[3] = 255;
  }
}

void fixPureWhite(uint8_t* p, std::size_t pixels) {
  for (std::size_t i = 0; i < pixels; ++i, p += 4) {
    if (p[0] == 255 && p[1] == 255 && p[2] == 255) p[0] = p[1] = p[2] = 254;
  }
}

int processBand(FilterHandle* handle, uint8_t* rows, bool rgba, int width, int lines, int firstLine,
                bool fixWhite) noexcept {
  try {
    return runBand(handle, rows, rgba, width, lines, firstLine, fixWhite);
  } catch (...) {
    return kBandException;
  }
}

int closeFilterHandle(FilterHandle* h) noexcept {
  if (!isHandle(h) || !h->pipeline) return kCloseNoHandle;
  int result = 0;
  auto keep = [&result](int rc) {
    if (rc < 0) result = rc;
  };
  try {
    if (h->pipeline->hasTransWriter()) keep(h->pipeline->closeTransWriter());
    if (!h->pipeline->hasPipeline()) return kCloseNoHandle;
    keep(h->pipeline->endPage());
    keep(h->pipeline->closePipeline());
    keep(h->pipeline->closeSink());
  } catch (...) {
    return kBandException;
  }
  return result;
}

}  // namespace qvr::filter
