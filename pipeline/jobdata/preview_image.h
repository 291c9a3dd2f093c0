// The page preview carried by the job data: the RGB rows of the page are
// sampled into a coarse grid of colour sums while the bands pass, and at page
// end the grid becomes a small RGB picture (raw or PNG in memory).
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

#include "qvr7m_option.h"

namespace qvr {

// Results besides 0.
inline constexpr int kPreviewNoPngWriter = -1;  // png_create_write_struct failed
inline constexpr int kPreviewNoPngInfo = -2;    // png_create_info_struct failed
inline constexpr int kPreviewPngFailed = -3;    // the PNG library stopped while writing
inline constexpr int kPreviewBadArgument = -4;  // null builder or result pointers

struct PreviewBuilder {
  int32_t pageWidth = 0;
  int32_t platenWidth = 0;
  int32_t platenHeight = 0;
  int32_t gridWidth = 1;
  int32_t gridHeight = 1;
  int32_t previewWidth = 0;
  int32_t previewHeight = 0;
  int32_t nextLine = 0;
  uint32_t inkMode = 0;
  PRINT_SUBMODE subMode = PRINT_SUBMODE_NONE;
  uint8_t transparentOn = 0;
  int32_t keyColour[3] = {};
  int64_t keyRadius2 = 0;
  int32_t step = 1;                   // sampling step across and down
  int64_t cellArea = 1;               // platen dots per grid cell
  std::vector<uint32_t> cells;        // gridWidth x gridHeight x (R, G, B, alpha) sums
  std::vector<int32_t> cellOfSample;  // grid column of every sampled page column
};

// Returns a new builder for the platen of `print` (owned by the caller, freed
// with CloseZEMakePreViewParam). Never null.
PreviewBuilder* OpenZEMakePreViewParam(const PRINT_INFO& print, const OUTPUT_INFO& output, int32_t pageWidth);

// Returns 0; frees the builder (null is fine).
// The caller's pointer is dangling afterwards.
int CloseZEMakePreViewParam(PreviewBuilder* builder);

// Returns 0; samples `rows` rows starting at page line firstLine. rgb holds
// rows x page width x 3 bytes, mask rows x page width bytes or null, special
// rows x page width x 2 bytes or null. Nothing is kept of the caller's data.
int ZEMakePreview(PreviewBuilder* builder, const uint8_t* rgb, const uint8_t* mask, const uint8_t* special,
                  int32_t firstLine, int32_t rows);

// Returns 0; samples one row of page line `line` into the grid. `flag` is not read.
// The row pointers are only read during the call.
int ZEMakePreviewX(PreviewBuilder* builder, const uint8_t* row, const uint8_t* maskRow, const uint8_t* specialRow,
                   int flag, int32_t line);

// Returns 0 and *buffer = previewWidth x previewHeight x 3 RGB bytes (the
// caller frees them with free()), *size their count. Finishes the grid: a
// second call averages the averages again.
int ZEGetPreviewRAW(PreviewBuilder* builder, uint32_t* size, uint8_t** buffer);

// Returns 0 and *buffer = the finished picture as a PNG file image of *size
// bytes (the caller frees it with free()), or a negative kPreview* code with
// nothing allocated.
int ZEGetPreviewPNG(PreviewBuilder* builder, uint32_t* size, uint8_t** buffer);

// Resizes a grid of gw x gh RGBA cells (values 0..255 in 32 bits) to ow x oh
// RGBA bytes in `out`; output pixels beyond the grid's last full cell are 0.
void Bilinear(const uint32_t* cells, int32_t gw, int32_t gh, uint8_t* out, int32_t ow, int32_t oh);

// Write and flush callbacks of the PNG writer: append to the growing memory
// buffer behind png_get_io_ptr; flushing has nothing to do.
void PNGWrite(png_structp png, png_bytep data, png_size_t length);
void PNGFlush(png_structp png);

}  // namespace qvr
