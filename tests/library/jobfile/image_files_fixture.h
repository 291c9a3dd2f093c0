// Image files for the tests of image printing and the PNG functions, written
// at test time with libpng and libjpeg.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvr::test {

struct PngSpec {
  int colourType = 2;  // PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  int bitDepth = 8;
  uint32_t width = 5;
  uint32_t height = 3;
  bool interlaced = false;
  int phys = 0;  // 0 no pHYs, 1 in metres, 2 without unit
  uint32_t pixelsPerMetre = 3780;
  bool transparency = false;  // tRNS (palette: alpha per index)
};

// The sample of channel c at (x, y) that writePng stores, within the depth.
uint32_t pngSample(const PngSpec& spec, uint32_t x, uint32_t y, int c);
// Writes a PNG of that kind; its samples are pngSample's.
void writePng(const std::string& path, const PngSpec& spec);
// Writes a PNG of 8-bit RGBA pixels (rows top-down).
void writeRgbaPng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);
// Writes a JPEG of 1 (grey), 3 (RGB) or 4 (CMYK) components per pixel.
void writeJpeg(const std::string& path, uint32_t width, uint32_t height, int components,
               const std::vector<uint8_t>& samples, int quality = 95);

// A temporary folder, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace qvr::test
