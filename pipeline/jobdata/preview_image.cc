// Page preview: grid sampling during the bands, bilinear resize, key-colour
// fade, composite over the ink mode's background, PNG in memory.
#include "pipeline/jobdata/preview_image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "pipeline/colour/fade_table.h"

namespace qvr {
namespace {

// Preview sizes by platen; the grid is platen x k / 600 cells each way.
struct PreviewRow {
  // k sets the grid: a platen of 4200 x 4800 with k = 40 gets 4200 x 40 / 600 = 280 columns and
  // 320 rows of cells.
  int32_t platenWidth, platenHeight, previewWidth, previewHeight, k;
};
// Looked up by exact platen width and height; a platen not listed falls back to one cell per 75
// platen dots and a 138 x 163 preview.
constexpr PreviewRow PreviewTbl[] = {
    {4200, 4800, 138, 157, 40},   {6000, 7200, 136, 163, 25},  {8400, 9600, 138, 159, 20},
    {9600, 10800, 138, 155, 15},  {9600, 12600, 120, 158, 15}, {10800, 13200, 133, 163, 15},
    {14400, 14400, 138, 138, 15},
};

// Division by 255 as the printer's previews have always done it.
inline uint32_t div255(uint64_t v) {
  // Worked numbers: v = 255 gives 1 and v = 65025 gives 255.
  return static_cast<uint32_t>((v * 16843010u) >> 32);
}

// Only these submodes let ZEMakePreviewX replace a sample's colour from the special row.
bool isSpecialOrFluor(PRINT_SUBMODE m) {
  return m == PRINT_SUBMODE_SPECIAL || m == PRINT_SUBMODE_FLUOR || m == PRINT_SUBMODE_SPECIAL_FINISHING;
}

// PNGWrite grows its buffer in steps of this many bytes.
constexpr size_t kPngChunk = 65536;

// A malloc'ed buffer that PNGWrite fills: size bytes are written, capacity bytes are allocated.
struct PngMemory {
  uint8_t* data = nullptr;
  size_t size = 0;
  size_t capacity = 0;
};

// Averages the grid and turns it into the RGB picture (malloc'ed, ow x oh x 3).
uint8_t* finishPicture(PreviewBuilder& b) {
  // Each cell took cellArea / step² samples: for the 4200 x 4800 platen, cellArea is 225 and step
  // is 3, so the sums are divided by 25. The division is done in place, so a second call divides
  // again.
  const int64_t samples = std::max<int64_t>(1, b.cellArea / (int64_t{b.step} * b.step));
  for (uint32_t& v : b.cells) v = static_cast<uint32_t>(v / samples);
  // No valid line can raise nextLine past platenHeight, so after this later rows are sampled only
  // when platenHeight is a multiple of step.
  b.nextLine = b.platenHeight;

  const int32_t ow = b.previewWidth;
  const int32_t oh = b.previewHeight;
  const size_t pixels = static_cast<size_t>(ow) * static_cast<size_t>(oh);
  std::vector<uint8_t> rgba(pixels * 4);
  Bilinear(b.cells.data(), b.gridWidth, b.gridHeight, rgba.data(), ow, oh);

  // Inside the key radius, alpha is scaled by the fade table entry for the squared distance mapped
  // onto 0..254; with keyRadius2 = 100 and d2 = 50 the index is 127.
  if (b.transparentOn && b.keyRadius2 > 0) {
    for (size_t i = 0; i < pixels; ++i) {
      uint8_t* p = &rgba[i * 4];
      const int64_t dr = p[0] - b.keyColour[0];
      const int64_t dg = p[1] - b.keyColour[1];
      const int64_t db = p[2] - b.keyColour[2];
      const int64_t d2 = dr * dr + dg * dg + db * db;
      if (d2 < b.keyRadius2) p[3] = static_cast<uint8_t>(p[3] * iTRANS_TABLE[d2 * 255 / b.keyRadius2] / 255);
    }
  }

  // At least one byte is allocated, so an empty picture still yields a non-null buffer.
  uint8_t* rgb = static_cast<uint8_t*>(std::malloc(std::max<size_t>(1, pixels * 3)));
  if (!rgb) return nullptr;
  for (int32_t y = 0; y < oh; ++y) {
    const uint8_t* src = &rgba[static_cast<size_t>(y) * ow * 4];
    uint8_t* dst = rgb + static_cast<size_t>(y) * ow * 3;
    // Checkerboard of 3-pixel squares behind white ink.
    int32_t xSquare = 0, xInSquare = 0;
    // The background alternates between 190 and 240 every three pixels across and every three rows
    // down.
    const int32_t ySquare = y / 3;
    for (int32_t x = 0; x < ow; ++x, src += 4, dst += 3) {
      const uint32_t bg = ((xSquare + ySquare) & 1) ? 190 : 240;
      if (++xInSquare == 3) xInSquare = 0, ++xSquare;
      const uint32_t alpha = src[3];
      // The weights add up to 256, so white (255, 255, 255) stays 255 after the shift.
      const uint32_t grey = (77u * src[0] + 150u * src[1] + 29u * src[2]) >> 8;
      switch (b.inkMode) {
        case 0:  // colour only: the sums are already weighed by coverage
          // Missing coverage is added back as white: src 100 with alpha 200 gives 155.
          for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>(std::min<uint32_t>(255, src[c] + 255 - alpha));
          break;
        case 1: {  // white only: the white laid down shows over the background
          // w is the white actually laid down; v blends the checkerboard towards 255 by w, so
          // alpha 255 with grey 255 gives pure white.
          const uint32_t w = div255(uint64_t{alpha} * grey);
          const uint8_t v = static_cast<uint8_t>(div255(uint64_t{255 - w} * bg + 255u * w));
          dst[0] = dst[1] = dst[2] = v;
          break;
        }
        case 3: {  // black only
          // Blends paper white with the grey of the sample by its coverage.
          const uint8_t v = static_cast<uint8_t>(div255(uint64_t{255 - alpha} * 255 + uint64_t{grey} * alpha));
          dst[0] = dst[1] = dst[2] = v;
          break;
        }
        default:  // white and colour
          for (int c = 0; c < 3; ++c) {
            // Composites the colour over the checkerboard by its coverage.
            dst[c] = static_cast<uint8_t>(div255(uint64_t{src[c]} * alpha + uint64_t{255 - alpha} * bg));
          }
          break;
      }
    }
  }
  return rgb;
}

// Encodes an RGB picture; only plain data lives in this frame because the PNG
// library leaves it by longjmp on errors.
int encodePng(const uint8_t* rgb, int32_t width, int32_t height, int level, PngMemory& out) {
  // With no handlers given, libpng reports errors by longjmp to the setjmp below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return kPreviewNoPngWriter;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return kPreviewNoPngInfo;
  }
  png_bytep* rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * std::max<int32_t>(1, height)));
  // When rows is null, setjmp is never reached. On any failure the partial output is freed and out
  // is emptied, so the caller's free of out.data frees nothing.
  if (!rows || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::free(rows);
    std::free(out.data);
    out = PngMemory{};
    return kPreviewPngFailed;
  }
  for (int32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3);
  png_set_write_fn(png, &out, PNGWrite, PNGFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // A negative level leaves libpng's default compression.
  if (level >= 0) png_set_compression_level(png, level);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  std::free(rows);
  return 0;
}

// Hands the encoded bytes to the caller, trimmed to their size.
void handOver(PngMemory& mem, uint32_t* size, uint8_t** buffer) {
  // If realloc fails, the larger buffer is still valid and is handed over as it is. One byte is
  // the minimum, so realloc is never asked for zero bytes.
  if (uint8_t* trimmed = static_cast<uint8_t*>(std::realloc(mem.data, std::max<size_t>(1, mem.size)))) {
    mem.data = trimmed;
  }
  *size = static_cast<uint32_t>(mem.size);
  *buffer = mem.data;
  // Emptied so that the caller alone owns the buffer.
  mem = PngMemory{};
}

}  // namespace

PreviewBuilder* OpenZEMakePreViewParam(const PRINT_INFO& print, const OUTPUT_INFO& output, int32_t pageWidth) {
  auto* b = new PreviewBuilder;
  b->pageWidth = pageWidth;
  b->platenWidth = print.platenWidth;
  b->platenHeight = print.platenHeight;
  b->inkMode = print.inkMode;
  b->subMode = print.subMode;
  b->transparentOn = output.transparentOn;
  // Red comes from the low byte, then green, then blue.
  b->keyColour[0] = static_cast<int32_t>(output.transparentColor & 0xFF);
  b->keyColour[1] = static_cast<int32_t>((output.transparentColor >> 8) & 0xFF);
  b->keyColour[2] = static_cast<int32_t>((output.transparentColor >> 16) & 0xFF);
  // The tolerance field already holds tolerance + 1.
  b->keyRadius2 = int64_t{output.tolerance} * output.tolerance;

  const PreviewRow* row = nullptr;
  for (const PreviewRow& r : PreviewTbl) {
    if (r.platenWidth == print.platenWidth && r.platenHeight == print.platenHeight) row = &r;
  }
  if (row) {
    b->gridWidth = row->platenWidth * row->k / 600;
    b->gridHeight = row->platenHeight * row->k / 600;
    b->previewWidth = row->previewWidth;
    b->previewHeight = row->previewHeight;
  } else {
    b->gridWidth = print.platenWidth / 75;
    b->gridHeight = print.platenHeight / 75;
    b->previewWidth = 138;
    b->previewHeight = 163;
  }
  // A platen narrower than one cell still gets one cell rather than none.
  b->gridWidth = std::max(1, b->gridWidth);
  b->gridHeight = std::max(1, b->gridHeight);

  const int64_t platenArea = int64_t{std::max(0, print.platenWidth)} * std::max(0, print.platenHeight);
  b->cellArea = platenArea / (int64_t{b->gridWidth} * b->gridHeight);
  const int64_t a = b->cellArea;
  // The largest of 4, 3, 2 whose square divides cellArea, so every cell takes a whole number of
  // samples: 225 gives 3. A cellArea of 0 would pass the first test, hence the reset to 1.
  b->step = a % 16 == 0 ? 4 : a % 9 == 0 ? 3 : a % 4 == 0 ? 2 : 1;
  if (a == 0) b->step = 1;

  b->cells.assign(static_cast<size_t>(b->gridWidth) * b->gridHeight * 4, 0);
  // Only columns that lie on both the page and the platen are sampled.
  const int32_t sampled = std::max(0, std::min(b->platenWidth, b->pageWidth));
  for (int32_t x = 0; x < sampled; x += b->step) {
    // With 280 columns over 4200 dots, page column 15 falls in grid column 1.
    b->cellOfSample.push_back(static_cast<int32_t>(int64_t{x} * b->gridWidth / b->platenWidth));
  }
  return b;
}

int CloseZEMakePreViewParam(PreviewBuilder* builder) {
  delete builder;
  return 0;
}

int ZEMakePreview(PreviewBuilder* builder, const uint8_t* rgb, const uint8_t* mask, const uint8_t* special,
                  int32_t firstLine, int32_t rows) {
  // Rows are handed on one by one; the mask advances by the page width per row and the special
  // data by twice that.
  if (!builder || !rgb) return 0;
  const size_t width = static_cast<size_t>(std::max(0, builder->pageWidth));
  for (int32_t i = 0; i < rows; ++i) {
    ZEMakePreviewX(builder, rgb + i * width * 3, mask ? mask + i * width : nullptr,
                   special ? special + i * width * 2 : nullptr, 0, firstLine + i);
  }
  return 0;
}

int ZEMakePreviewX(PreviewBuilder* builder, const uint8_t* row, const uint8_t* maskRow, const uint8_t* specialRow,
                   int /*flag*/, int32_t line) {
  if (!builder || !row) return 0;
  PreviewBuilder& b = *builder;
  // Lines off the platen have no cell; the band checks keep callers from
  // sending them, but a stray one must not write outside the grid.
  if (line < 0 || line >= b.platenHeight) return 0;
  if (line + 1 > b.nextLine) b.nextLine = line + 1;
  if (b.nextLine % b.step != 0) return 0;

  const int64_t cy = int64_t{b.gridHeight} * line / b.platenHeight;
  uint32_t* cellRow = &b.cells[static_cast<size_t>(cy) * b.gridWidth * 4];
  // The special row overrides the sample colour; a non-zero first channel wins over the second.
  const bool special = specialRow && isSpecialOrFluor(b.subMode);
  const bool fluor = b.subMode == PRINT_SUBMODE_FLUOR;
  const int32_t step = b.step;
  const size_t count = b.cellOfSample.size();
  for (size_t i = 0; i < count; ++i) {
    const size_t x = i * static_cast<size_t>(step);
    uint32_t r = row[x * 3], g = row[x * 3 + 1], bl = row[x * 3 + 2];
    if (special) {
      const uint32_t a = specialRow[x * 2];
      const uint32_t s2 = specialRow[x * 2 + 1];
      if (a != 0) {
        r = (fluor ? 255 : 233) * a / 255;
        g = (fluor ? 20 : 163) * a / 255;
        bl = (fluor ? 147 : 38) * a / 255;
      } else if (s2 != 0) {
        r = (fluor ? 204 : 71) * s2 / 255;
        g = (fluor ? 255 : 126) * s2 / 255;
        // The channel scales with s2; s2 = 255 gives 29.
        bl = fluor ? 0 : (s2 * 29 * 8225) >> 21;
      }
    }
    // Pure white samples add nothing to any sum, alpha included, so they show as uncovered in the
    // average.
    if (r == 255 && g == 255 && bl == 255) continue;
    // Without a mask every sample counts as fully covered.
    const uint32_t alpha = maskRow ? maskRow[x] : 255;
    uint32_t* cell = cellRow + static_cast<size_t>(b.cellOfSample[i]) * 4;
    cell[0] += r;
    cell[1] += g;
    cell[2] += bl;
    cell[3] += alpha;
  }
  return 0;
}

int ZEGetPreviewRAW(PreviewBuilder* builder, uint32_t* size, uint8_t** buffer) {
  if (!builder || !size || !buffer) return kPreviewBadArgument;
  // The buffer comes from finishPicture's malloc, and the caller frees it.
  uint8_t* rgb = finishPicture(*builder);
  if (!rgb) return kPreviewPngFailed;
  *buffer = rgb;
  *size = static_cast<uint32_t>(builder->previewWidth) * static_cast<uint32_t>(builder->previewHeight) * 3;
  return 0;
}

int ZEGetPreviewPNG(PreviewBuilder* builder, uint32_t* size, uint8_t** buffer) {
  if (!builder || !size || !buffer) return kPreviewBadArgument;
  uint8_t* rgb = finishPicture(*builder);
  if (!rgb) return kPreviewPngFailed;
  PngMemory mem;
  // -1 keeps libpng's default compression level.
  const int rc = encodePng(rgb, builder->previewWidth, builder->previewHeight, -1, mem);
  std::free(rgb);
  if (rc != 0) {
    std::free(mem.data);
    return rc;
  }
  handOver(mem, size, buffer);
  return 0;
}

void Bilinear(const uint32_t* cells, int32_t gw, int32_t gh, uint8_t* out, int32_t ow, int32_t oh) {
  if (ow <= 0 || oh <= 0) return;
  if (gw <= 0 || gh <= 0) {
    std::memset(out, 0, static_cast<size_t>(ow) * oh * 4);
    return;
  }
  // Output column X reads grid position X × gw / ow, which is precomputed for every column.
  const double sx = static_cast<double>(ow) / gw;
  const double sy = static_cast<double>(oh) / gh;
  // The cell column and weight of every output column are the same on every row.
  std::vector<int32_t> x0s(static_cast<size_t>(ow));
  std::vector<double> txs(static_cast<size_t>(ow));
  for (int32_t X = 0; X < ow; ++X) {
    const double fx = X / sx;
    x0s[X] = static_cast<int32_t>(fx);
    txs[X] = fx - x0s[X];
  }
  for (int32_t Y = 0; Y < oh; ++Y) {
    const double fy = Y / sy;
    const int32_t y0 = static_cast<int32_t>(fy);
    const double ty = fy - y0;
    uint8_t* o = out + static_cast<size_t>(Y) * ow * 4;
    for (int32_t X = 0; X < ow; ++X, o += 4) {
      const int32_t x0 = x0s[X];
      // The last cell row and column have no neighbour to blend with, so output that lands on them
      // is set to 0, transparent black.
      if (x0 >= gw - 1 || y0 >= gh - 1) {
        o[0] = o[1] = o[2] = o[3] = 0;
        continue;
      }
      const double tx = txs[X];
      const uint32_t* c00 = cells + (static_cast<size_t>(y0) * gw + x0) * 4;
      const uint32_t* c10 = c00 + 4;
      const uint32_t* c01 = c00 + static_cast<size_t>(gw) * 4;
      const uint32_t* c11 = c01 + 4;
      for (int c = 0; c < 4; ++c) {
        const double v =
            c00[c] * (1 - tx) * (1 - ty) + c10[c] * tx * (1 - ty) + c01[c] * (1 - tx) * ty + c11[c] * tx * ty + 0.5;
        o[c] = static_cast<uint8_t>(std::min(255.0, v));
      }
    }
  }
}

void PNGWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* mem = static_cast<PngMemory*>(png_get_io_ptr(png));
  if (mem->size + length > mem->capacity) {
    size_t capacity = mem->capacity;
    while (mem->size + length > capacity) capacity += kPngChunk;
    auto* grown = static_cast<uint8_t*>(std::realloc(mem->data, capacity));
    // png_error leaves by longjmp to encodePng's setjmp, which frees the buffer.
    if (!grown) png_error(png, "out of memory for the preview");
    mem->data = grown;
    mem->capacity = capacity;
  }
  std::memcpy(mem->data + mem->size, data, length);
  mem->size += length;
}

void PNGFlush(png_structp /*png*/) {}

}  // namespace qvr
