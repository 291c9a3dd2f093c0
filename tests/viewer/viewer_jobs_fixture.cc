/*
 * Builds inputs for the viewer's tests. smallPageOptions fills a job option record, and
 * pipelineJob runs a synthetic page through the printer pipeline into an in-memory stream and
 * returns the job file's bytes. savePicture writes a decoded picture out as a PNG. pipelineJob
 * opens a printer handle on the stream, then feeds the page in bands from the top with each band's
 * first line, then closes the handle. Only after that does it copy the stream's buffer. Each
 * failure is reported through gtest expectations and gives an empty result.
 */
#include "viewer/viewer_jobs_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "pipeline/jobdata/preview_fit.h"
#include "qvr7m_printer.h"

namespace qvr::test {
namespace {

constexpr int kPageWidth = 4200;   // 7 inches at 600 dpi
constexpr int kPageHeight = 4800;  // 8 inches
// The page is sent as 4800 / 600 = 8 bands, and one 600 x 4200 x 3-byte buffer is reused for each
// of them.
constexpr int kBandLines = 600;

}  // namespace

_QVR7M_OPTION smallPageOptions(uint8_t inkMode, uint8_t resolution) {
  _QVR7M_OPTION o{};
  o.copies = 1;
  o.pageSize = 4;
  o.inkMode = inkMode;
  o.resolution = resolution;
  o.inkVolume = 10;
  o.highlight = 5;
  o.mask = 3;
  o.minWhite = 1;
  // Copies the twelve characters without a terminator; any bytes after them stay zero from the o{}
  // initialisation.
  std::memcpy(o.jobName, "gradient.png", 12);
  return o;
}

std::vector<uint8_t> pipelineJob(const _QVR7M_OPTION& options) {
  ::setenv("QVR7M_DRIVER_DIR", (std::string(QVR7M_BINARY_DIR) + "/driver/").c_str(), 0);
  char* buffer = nullptr;
  size_t size = 0;
  // buffer and size are owned by the caller and hold valid values only after a flush or close.
  FILE* stream = ::open_memstream(&buffer, &size);
  EXPECT_NE(stream, nullptr);
  if (stream == nullptr) return {};
  _PRINTER_PARAM* h = nullptr;
  // If the open fails, r stays non-zero, so the band loop is skipped and the function returns
  // empty.
  int r = QVOpenPrinterFile(&h, stream, options);
  EXPECT_EQ(r, 0) << "open";
  std::vector<uint8_t> rows(static_cast<size_t>(kBandLines) * kPageWidth * 3);
  // Stops at the first band that fails, and r carries that failure to the return.
  for (int first = 0; r == 0 && first < kPageHeight; first += kBandLines) {
    for (int y = 0; y < kBandLines; ++y) {
      const int line = first + y;
      for (int x = 0; x < kPageWidth; ++x) {
        // Three bytes per pixel, row-major within the band; for example y 1 and x 2 give (4200 +
        // 2) x 3 = 12606.
        uint8_t* px = &rows[(static_cast<size_t>(y) * kPageWidth + x) * 3];
        // Hue across, lightness down; a white stripe and a white corner
        // (no ink) show the underbase and the garment.
        px[0] = static_cast<uint8_t>(x * 255 / kPageWidth);
        px[1] = static_cast<uint8_t>(line * 255 / kPageHeight);
        px[2] = static_cast<uint8_t>(255 - x * 255 / kPageWidth);
        if ((line / 400) % 4 == 3) px[0] = px[1] = px[2] = 250;
        if (x < 600 && line < 600) px[0] = px[1] = px[2] = 255;
      }
    }
    // first is the page line at the top of this band, so the pipeline can place it.
    r = QVProcessImage(h, {kPageWidth, kBandLines}, rows.data(), first);
    EXPECT_EQ(r, 0) << "band at " << first;
  }
  // The handle is closed even after a failed band, so the stream gets whatever was written.
  if (h != nullptr) {
    EXPECT_EQ(QVClosePrinter(h), 0);
  }
  // The flush makes buffer and size current; the bytes are copied before fclose, and the buffer is
  // freed only after it.
  std::fflush(stream);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  std::fclose(stream);
  std::free(buffer);
  return r == 0 ? bytes : std::vector<uint8_t>();
}

void savePicture(const viewer::Picture& picture, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(QVR7M_BINARY_DIR) / "viewer-pictures";
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> png;
  // An ASSERT in a void function returns at once, so no file is written when encoding fails.
  ASSERT_EQ(qvr::encodeRgbPng(picture.rgb.data(), picture.width, picture.height, 1, &png), 0);
  FILE* f = std::fopen((dir / (name + ".png")).c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
}

}  // namespace qvr::test
