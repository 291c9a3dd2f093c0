// Re-encoding of the page preview so that it fits the job trailer.
#include "pipeline/jobdata/preview_fit.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

struct ReadCursor {
  const uint8_t* data;
  std::size_t size;
  std::size_t at;
};

void appendToVector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

void flushNothing(png_structp) {}

void readFromCursor(png_structp png, png_bytep data, png_size_t n) {
  auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
  if (cursor->size - cursor->at < n) png_error(png, "truncated PNG");
  std::memcpy(data, cursor->data + cursor->at, n);
  cursor->at += n;
}

// libpng's own handlers print to standard error; failures are reported
// through the return value instead.
void pngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp: this frame holds no object with a
// destructor, the rows and the output live in the caller's frame.
int writePng(png_bytep* rows, int width, int height, int level, std::vector<uint8_t>* out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (png == nullptr) return -1;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return -1;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return -1;
  }
  png_set_write_fn(png, out, appendToVector, flushNothing);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 0;
}

int readPng(ReadCursor* cursor, std::vector<uint8_t>* rgb, int* width, int* height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (png == nullptr) return -1;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return -1;
  }
  // Only plain pointers cross the longjmp; the row table is built from rgb's
  // storage, which is sized before any row is read.
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_free(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return -1;
  }
  png_set_read_fn(png, cursor, readFromCursor);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  if (w == 0 || h == 0 || w > 16384 || h > 16384) png_error(png, "preview size out of range");
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 3) png_error(png, "unexpected row layout");
  rgb->assign(static_cast<std::size_t>(w) * h * 3, 0);
  rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * h));
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = rgb->data() + static_cast<std::size_t>(y) * w * 3;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_free(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return 0;
}

}  // namespace

namespace qvr {

int encodeRgbPng(const uint8_t* rgb, int width, int height, int level, std::vector<uint8_t>* png) {
  if (rgb == nullptr || png == nullptr || width <= 0 || height <= 0) return -1;
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rgb + static_cast<std::size_t>(y) * width * 3);
  png->clear();
  return writePng(rows.data(), width, height, level, png);
}

int decodePngToRgb(const uint8_t* png, std::size_t n, std::vector<uint8_t>* rgb, int* width, int* height) {
  if (png == nullptr || rgb == nullptr || width == nullptr || height == nullptr || n < 8) return -1;
  if (png_sig_cmp(png, 0, 8) != 0) return -1;
  ReadCursor cursor{png, n, 0};
  return readPng(&cursor, rgb, width, height);
}

int fitPreviewPng(const uint8_t* rgb, int width, int height, std::size_t maxBytes, std::vector<uint8_t>* png) {
  if (encodeRgbPng(rgb, width, height, 9, png) != 0) return -1;
  if (png->size() <= maxBytes) return 0;
  // Fewer bits per channel give longer runs and repeated rows that deflate
  // well; the picture keeps its size and layout, only its colours get coarser.
  // Each channel keeps the middle of its band so that the picture does not darken.
  std::vector<uint8_t> coarse(static_cast<std::size_t>(width) * height * 3);
  for (int bits = 7; bits >= 0; --bits) {
    const unsigned keep = (0xFFu << (8 - bits)) & 0xFFu;
    const unsigned middle = bits == 0 ? 0x80u : (0x80u >> bits);
    for (std::size_t i = 0; i < coarse.size(); ++i) coarse[i] = static_cast<uint8_t>((rgb[i] & keep) | middle);
    if (encodeRgbPng(coarse.data(), width, height, 9, png) != 0) return -1;
    if (png->size() <= maxBytes) return 0;
  }
  return -1;
}

}  // namespace qvr
