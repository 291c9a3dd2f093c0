// Fitting the page preview into the room the job trailer leaves for it: the
// PNG is re-encoded at the strongest zlib level, then its colours coarsened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvr {

// Returns 0 and *png = the RGB picture (width × height × 3 bytes) as an 8-bit
// RGB PNG written with zlib level `level`, or -1 when libpng fails.
int encodeRgbPng(const uint8_t* rgb, int width, int height, int level, std::vector<uint8_t>* png);

// Returns 0 and the picture of an 8-bit PNG as RGB (alpha dropped, palette and
// grey expanded) with its size, or -1 for data libpng does not accept.
int decodePngToRgb(const uint8_t* png, std::size_t n, std::vector<uint8_t>* rgb, int* width, int* height);

// Returns 0 and a PNG of the picture of at most maxBytes bytes: level 9 first,
// then the colours cut to fewer bits per channel until it fits. -1 when even a
// single colour does not fit or libpng fails.
int fitPreviewPng(const uint8_t* rgb, int width, int height, std::size_t maxBytes, std::vector<uint8_t>* png);

}  // namespace qvr
