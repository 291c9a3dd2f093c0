// Image files for printing and the PNG functions of the job information
// export: a PNG loader and writer on a plain bitmap record and a bilinear
// resize. Internal to the library.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/image_loader.h"

// A bitmap of the PNG functions. Rows are stored bottom-up (the first row in
// memory is the image's last), width x channels bytes each without padding,
// colour samples in the order B, G, R(, A).
struct _IMAGE_DATA {
  int32_t xResolution;  // dots per inch
  int32_t yResolution;
  uint8_t resolutionGiven;  // 1 when the two resolutions are valid
  uint8_t reserved[3];
  uint32_t width;
  uint32_t height;
  uint32_t channels;  // 1 grey, 2 grey + alpha, 3 colour, 4 colour + alpha
  uint32_t bitDepth;  // 8
  uint8_t* pixels;    // malloc'ed; freed with freeImageData
};

// Frees the record's pixels and sets the pointer to null.
void freeImageData(_IMAGE_DATA* image);

// Files whose last dot-suffix is ".png" (any case) are read as PNG, all
// others by content (PNG or JPEG). Return null when nothing was loaded.
std::unique_ptr<qvr::platform::Bitmap> imageRepWithContentsOfFile(const char* path);
std::unique_ptr<qvr::platform::Bitmap> imageRepWithPNGContentsOfFile(const char* path);

// True when path's last dot-suffix is ".png" in any case.
bool hasPngSuffix(const char* path);
// True when the suffix is ".png" and the file starts with the first 4 bytes
// of the PNG signature.
bool CheckPNG(const char* path);
// Loads a PNG into out (cleared first; its pixels are the caller's to free).
// Returns false, with nothing allocated, on any failure.
bool LoadPNG(const char* path, _IMAGE_DATA* out);
// Writes an 8-bit record as a PNG. Returns false when it can't.
bool SavePNG(const char* path, const _IMAGE_DATA* image);
// Fills destination's pixels (allocated by the caller for its width, height
// and channels) from source by bilinear interpolation with the corners
// aligned. Returns true.
bool ResizeImage(const _IMAGE_DATA* source, _IMAGE_DATA* destination);
