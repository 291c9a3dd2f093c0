// PNG functions on _IMAGE_DATA and the loading of image files for printing.
// libpng reports errors by longjmp: the frames that call setjmp hold no
// object with a destructor and release what they own on both paths.
#include "library/jobfile/png_functions.h"

#include <png.h>
#include <strings.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Error handler given to libpng. It never returns: it jumps back to the setjmp in readPngRecord or
// writePngRecord, which frees what that call owns and returns false.
void pngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
// Warnings are ignored, so a file that libpng only warns about still loads.
void pngWarning(png_structp, png_const_charp) {}

// Returns the last dot of path when it lies after the last slash, else null: "a/b.PNG" gives
// ".PNG" and "dir.d/file" gives null, so a dot in a directory name is never taken for a suffix.
const char* lastSuffix(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const char* dot = std::strrchr(path, '.');
  return dot != nullptr && (slash == nullptr || dot > slash) ? dot : nullptr;
}

// Reads the open PNG file into out. Returns false with nothing allocated.
bool readPngRecord(FILE* file, _IMAGE_DATA* out) {
  // Each early return frees what was created so far, so a false result leaves nothing allocated.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  // These are volatile so that values stored after setjmp are still seen when pngError jumps back.
  // All three start null, so the cleanup can free them at any stage.
  uint8_t* volatile pixels = nullptr;
  uint8_t* volatile image = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_free(png, rows);
    std::free(image);
    std::free(pixels);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // With these transforms, every image comes out as one byte per 8-bit sample. 16-bit samples are
  // cut to 8, packed low depths are unpacked, palettes and low grey depths are expanded,
  // transparency chunks become alpha, colour is ordered B, G, R, and interlaced images are
  // gathered into full rows.
  png_set_strip_16(png);
  png_set_packing(png);
  png_set_expand(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  // Updating the info makes the channels and row bytes below describe the transformed rows, not
  // the file's.
  png_read_update_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  const uint32_t channels = png_get_channels(png, info);
  const uint64_t rowBytes = uint64_t{w} * channels;
  // Rows must be exactly width × channels bytes with no padding, as the record requires; anything
  // else goes through png_error to the cleanup.
  if (png_get_bit_depth(png, info) != 8 || png_get_rowbytes(png, info) != rowBytes) png_error(png, "row layout");
  const uint64_t bytes = rowBytes * h;
  // An empty image, or one above the platform's bitmap limit, is refused before any buffer is
  // sized from it. The 64-bit product keeps, e.g., 100000 × 4 × 100000 from wrapping.
  if (bytes == 0 || bytes > qvr::platform::kMaxBitmapBytes) png_error(png, "image size");
  // libpng hands rows top-down; the record keeps them bottom-up.
  image = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(bytes)));
  pixels = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(bytes)));
  // free on null does nothing, so the cleanup also handles the case where only one allocation
  // succeeded.
  if (image == nullptr || pixels == nullptr) png_error(png, "no memory");
  // png_malloc reports its own failure through the error handler, so no null check follows.
  rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * h));
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = image + y * rowBytes;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  // Example with h = 3: file row 0 goes to memory row 2 and row 2 to row 0; row 1 stays.
  for (png_uint_32 y = 0; y < h; ++y) std::memcpy(pixels + (h - 1 - y) * rowBytes, image + y * rowBytes, rowBytes);
  png_uint_32 xPpm = 0;
  png_uint_32 yPpm = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  // Only a pHYs chunk in pixels per metre gives a resolution. Otherwise resolutionGiven stays 0,
  // because LoadPNG cleared the record.
  if (png_get_pHYs(png, info, &xPpm, &yPpm, &unit) != 0 && unit == PNG_RESOLUTION_METER) {
    // Pixels per metre × 0.0254 metres per inch, rounded: 2835 gives 72.
    out->xResolution = static_cast<int32_t>(xPpm * 0.0254 + 0.5);
    out->yResolution = static_cast<int32_t>(yPpm * 0.0254 + 0.5);
    out->resolutionGiven = 1;
  }
  out->width = w;
  out->height = h;
  out->channels = channels;
  out->bitDepth = 8;
  out->pixels = pixels;
  // Only pixels passes to out; the top-down buffer and the row table are freed here.
  png_free(png, rows);
  std::free(image);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Writes the record to the open file. Returns false after any libpng error, leaving whatever part
// was already written.
bool writePngRecord(FILE* file, const _IMAGE_DATA* image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_free(png, rows);
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  const uint32_t channels = image->channels;
  // The channel count picks the colour type; any count above 3 is written as colour with alpha,
  // and SavePNG limits it to 4.
  const int colourType = channels == 1   ? PNG_COLOR_TYPE_GRAY
                         : channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA
                         : channels == 3 ? PNG_COLOR_TYPE_RGB
                                         : PNG_COLOR_TYPE_RGB_ALPHA;
  if (image->resolutionGiven == 1) {
    // Dots per inch go back to pixels per metre, rounded: 72 gives 2835. Without a resolution, the
    // chunk says the unit is unknown.
    png_set_pHYs(png, info, static_cast<png_uint_32>(image->xResolution / 0.0254 + 0.5),
                 static_cast<png_uint_32>(image->yResolution / 0.0254 + 0.5), PNG_RESOLUTION_METER);
  } else {
    png_set_pHYs(png, info, 0, 0, PNG_RESOLUTION_UNKNOWN);
  }
  png_set_IHDR(png, info, image->width, image->height, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The record's B, G, R order is swapped back as the rows are written.
  png_set_bgr(png);
  const std::size_t rowBytes = std::size_t{image->width} * channels;
  rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * image->height));
  // Image row y is taken from memory row height - 1 - y, so the bottom-up record is written
  // top-down without a copy.
  for (uint32_t y = 0; y < image->height; ++y) rows[y] = image->pixels + (image->height - 1 - y) * rowBytes;
  png_write_image(png, rows);
  png_write_end(png, info);
  png_free(png, rows);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// Does nothing for a null record. Clearing the pointer makes a second call harmless.
void freeImageData(_IMAGE_DATA* image) {
  if (image == nullptr) return;
  std::free(image->pixels);
  image->pixels = nullptr;
}

bool hasPngSuffix(const char* path) {
  if (path == nullptr) return false;
  const char* suffix = lastSuffix(path);
  return suffix != nullptr && ::strcasecmp(suffix, ".png") == 0;
}

std::unique_ptr<qvr::platform::Bitmap> imageRepWithPNGContentsOfFile(const char* path) {
  return qvr::platform::loadPngFile(path);
}

// Dispatches by name only: a PNG file with another suffix goes to loadImageFile, which reads by
// content.
std::unique_ptr<qvr::platform::Bitmap> imageRepWithContentsOfFile(const char* path) {
  if (path == nullptr) return nullptr;
  return hasPngSuffix(path) ? imageRepWithPNGContentsOfFile(path) : qvr::platform::loadImageFile(path);
}

// Compares only the first 4 signature bytes. A file shorter than that, or one without the suffix,
// gives false.
bool CheckPNG(const char* path) {
  if (!hasPngSuffix(path)) return false;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t signature[4] = {};
  const bool read = std::fread(signature, 1, 4, file) == 4;
  std::fclose(file);
  return read && png_sig_cmp(signature, 0, 4) == 0;
}

bool LoadPNG(const char* path, _IMAGE_DATA* out) {
  if (path == nullptr || out == nullptr) return false;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t signature[8];
  bool loaded = false;
  // The full 8-byte signature must match before out is touched. For an unopenable or non-PNG file,
  // out is left as it was.
  if (std::fread(signature, 1, 8, file) == 8 && png_sig_cmp(signature, 0, 8) == 0) {
    // The file is rewound because libpng reads and checks the signature itself.
    std::rewind(file);
    *out = _IMAGE_DATA{};
    loaded = readPngRecord(file, out);
  }
  std::fclose(file);
  return loaded;
}

// Refuses records the writer can't express: null pixels, a zero size, a depth other than 8, or
// channels outside 1 to 4.
bool SavePNG(const char* path, const _IMAGE_DATA* image) {
  if (path == nullptr || image == nullptr || image->pixels == nullptr || image->width == 0 || image->height == 0 ||
      image->bitDepth != 8 || image->channels == 0 || image->channels > 4)
    return false;
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = writePngRecord(file, image);
  // A failed close fails the call as well, since buffered bytes are flushed there.
  return std::fclose(file) == 0 && written;
}

namespace {

// A destination position's two source samples and their weights, with the
// corners aligned: position i of n over a source of m.
struct Tap {
  uint64_t first;
  uint64_t second;  // clamped to the last sample: its weight is 0 there
  double firstWeight;
  double secondWeight;
};

// The source position is s = (m - 1) × i / (n - 1). Example: n = 5, m = 3, i = 1 gives s = 0.5,
// samples 0 and 1, and weights 0.5 each. The two weights add to 1. The callers only call it for i
// < n - 1, so n > 1.
Tap tapAt(uint64_t i, uint64_t n, uint64_t m) {
  const double s = static_cast<double>(m - 1) * static_cast<double>(i) / static_cast<double>(n - 1);
  const uint64_t first = static_cast<uint64_t>(s);
  return {first, first + 1 < m ? first + 1 : m - 1, static_cast<double>(first + 1) - s, s - static_cast<double>(first)};
}

}  // namespace

// Returns true even when a record is null or a size is zero; nothing is written then.
bool ResizeImage(const _IMAGE_DATA* source, _IMAGE_DATA* destination) {
  if (source == nullptr || destination == nullptr || source->pixels == nullptr || destination->pixels == nullptr)
    return true;
  const uint64_t ws = source->width;
  const uint64_t hs = source->height;
  const uint64_t cs = source->channels;
  const uint64_t wd = destination->width;
  const uint64_t hd = destination->height;
  const uint64_t cd = destination->channels;
  if (ws == 0 || hs == 0 || cs == 0 || wd == 0 || hd == 0 || cd == 0) return true;
  const uint8_t* s = source->pixels;
  uint8_t* d = destination->pixels;
  // Row r + 1 and column c + 1 carry weight 0 on the last source row and
  // column; they are clamped so that a one-row or one-column source is never
  // read outside. A destination channel the source lacks takes its last.
  auto at = [&](uint64_t row, uint64_t column, uint64_t channel) {
    // For example, a one-channel grey source read for a three-channel destination gives the grey
    // in all three channels. Source channels beyond the destination's count are never read.
    return static_cast<double>(s[row * ws * cs + column * cs + (channel < cs ? channel : cs - 1)]);
  };
  auto put = [&](uint64_t row, uint64_t column, uint64_t channel, double v) {
    // Rounds to nearest with halves up; results stay within 0 to 255 because the weights are
    // non-negative and add to 1.
    d[row * wd * cd + column * cd + channel] = static_cast<uint8_t>(std::floor(v + 0.5));
  };
  // Covers every row but the last: interior columns blend four samples and the last column blends
  // two.
  for (uint64_t y = 0; y + 1 < hd; ++y) {
    const Tap r = tapAt(y, hd, hs);
    const double a = r.firstWeight;
    const double b = r.secondWeight;
    for (uint64_t x = 0; x + 1 < wd; ++x) {
      const Tap c = tapAt(x, wd, ws);
      const double p = c.firstWeight;
      const double q = c.secondWeight;
      // sum is 1 up to rounding, since each pair of weights adds to 1. Dividing by it keeps the
      // result a weighted mean.
      const double sum = a * p + a * q + b * p + b * q;
      for (uint64_t k = 0; k < cd; ++k)
        put(y, x, k,
            (at(r.first, c.first, k) * a * p + at(r.first, c.second, k) * a * q + at(r.second, c.first, k) * b * p +
             at(r.second, c.second, k) * b * q) /
                sum);
    }
    // The last destination column maps exactly onto source column ws - 1, so only the two rows are
    // blended.
    for (uint64_t k = 0; k < cd; ++k)
      put(y, wd - 1, k, (at(r.first, ws - 1, k) * a + at(r.second, ws - 1, k) * b) / (a + b));
  }
  // The last destination row maps onto source row hs - 1, so only the columns are blended.
  for (uint64_t x = 0; x + 1 < wd; ++x) {
    const Tap c = tapAt(x, wd, ws);
    for (uint64_t k = 0; k < cd; ++k)
      put(hd - 1, x, k,
          (at(hs - 1, c.first, k) * c.firstWeight + at(hs - 1, c.second, k) * c.secondWeight) /
              (c.firstWeight + c.secondWeight));
  }
  // The last corner copies the source's last corner sample as it is.
  for (uint64_t k = 0; k < cd; ++k) put(hd - 1, wd - 1, k, at(hs - 1, ws - 1, k));
  return true;
}
