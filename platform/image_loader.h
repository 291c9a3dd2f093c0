// Loads image files into 8-bit RGBA bitmaps: PNG through libpng, JPEG
// through libjpeg. Stands in for the platform's bitmap loader; the shared
// library links no toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace qvr::platform {

struct MallocDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};

// An RGBA image, 8 bits per sample, straight alpha, rows top-down without
// padding (width x 4 bytes each).
struct Bitmap {
  uint32_t width = 0;
  uint32_t height = 0;
  std::unique_ptr<uint8_t[], MallocDeleter> rgba;
};

// No image may take more than this (width x height x 4 bytes).
inline constexpr uint64_t kMaxBitmapBytes = uint64_t{1} << 31;

// Each returns the image, or null when the file can't be opened, is not of
// that kind, is damaged or cut short, or its pixels can't be held.
// PNG: every colour type and depth (palette and transparency expanded,
// 16-bit samples cut to 8, grey made RGB, an opaque alpha added).
std::unique_ptr<Bitmap> loadPngFile(const char* path);
// JPEG: grey and YCbCr (RGB) images, alpha 255. CMYK and YCCK are refused.
std::unique_ptr<Bitmap> loadJpegFile(const char* path);
// Chooses by content: a PNG signature or a JPEG start-of-image marker.
std::unique_ptr<Bitmap> loadImageFile(const char* path);

}  // namespace qvr::platform
