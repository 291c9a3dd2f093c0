/*
 * Makes the benchmark page a band at a time, fixes the options every benchmark shares, points the
 * driver folder at the build and supplies a write callback that only counts bytes. The gradients,
 * disc and bars depend only on a pixel's page position, while the noise restarts from each band's
 * first line.
 */
#include "bench/synthetic_page.h"

#include <cstdlib>
#include <string>

namespace qvr::bench {

void photoRows(int width, int height, int firstLine, int rows, std::vector<uint8_t>& out) {
  out.resize(static_cast<size_t>(width) * rows * 3);
  uint32_t noise = 0x9E3779B9u ^ static_cast<uint32_t>(firstLine);
  for (int r = 0; r < rows; ++r) {
    const int y = firstLine + r;
    uint8_t* row = &out[static_cast<size_t>(r) * width * 3];
    for (int x = 0; x < width; ++x) {
      noise = noise * 1664525u + 1013904223u;
      // The top four bits minus 8 give noise from -8 to 7; at x = 2400 of a 4800-pixel line, red
      // is 30 + 100 + n before clamping.
      const int n = static_cast<int>(noise >> 28) - 8;
      int red = 30 + (x * 200) / width + n;
      int green = 20 + (y * 210) / (height > 0 ? height : 1) + n;
      int blue = 128 + ((x / 7 + y / 5) % 120) - 60 + n;
      const int dx = x - width / 3, dy = y - height / 3;
      if (dx * dx + dy * dy < (width / 8) * (width / 8)) red = green = blue = 255;  // white disc
      // The bars are drawn after the disc, so where the two overlap the pixel ends up dark.
      if ((x / 600 + y / 600) % 5 == 0 && x % 600 < 120) red = green = blue = 12;   // dark bars
      row[3 * x] = static_cast<uint8_t>(red < 0 ? 0 : red > 255 ? 255 : red);
      row[3 * x + 1] = static_cast<uint8_t>(green < 0 ? 0 : green > 255 ? 255 : green);
      row[3 * x + 2] = static_cast<uint8_t>(blue < 0 ? 0 : blue > 255 ? 255 : blue);
    }
  }
}

_QVR7M_OPTION benchOptions(int pageSize, int antiBlur) {
  _QVR7M_OPTION o{};
  o.copies = 1;
  o.printMethod = 0;
  o.pageSize = static_cast<uint8_t>(pageSize);
  o.inkMode = 2;
  o.resolution = 1;
  o.inkVolume = 10;
  o.highlight = 5;
  o.mask = 3;
  o.minWhite = 1;
  o.choke = 2;
  o.antiBlur = static_cast<uint8_t>(antiBlur);
  o.whiteEnhance = static_cast<uint8_t>(antiBlur > 0 ? 3 : 0);
  return o;
}

void useGeneratedDriverFolder() {
  const std::string folder = std::string(QVR7M_BINARY_DIR) + "/driver/";
  setenv("QVR7M_DRIVER_DIR", folder.c_str(), 0);
}

int countingSink(const uint8_t*, int length, void* user, int8_t, int, int8_t flush) {
  // Flush calls add nothing, and a null user pointer turns the callback into a pure discard.
  if (!flush && user) *static_cast<uint64_t*>(user) += static_cast<uint64_t>(length);
  return 0;
}

}  // namespace qvr::bench
