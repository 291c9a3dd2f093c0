// Image file loading on libpng and libjpeg. Both libraries report errors by
// longjmp: the frames that call setjmp hold no object with a destructor, and
// everything they own is released by hand on both paths.
#include "platform/image_loader.h"

#include <jpeglib.h>
#include <png.h>

// After jpeglib.h, which it needs.
#include <jerror.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace qvr::platform {
namespace {

// libpng's error callback must not return; jumping to the setjmp in readPng abandons the failed
// read.
void pngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}

// Returns malloc'd space for width x height RGBA pixels, or null for a zero size, for a product
// that wrapped (caught by dividing back) or for more than kMaxBitmapBytes; 32768 x 16384 gives
// exactly 2^31 bytes and is still allowed.
uint8_t* allocatePixels(uint64_t width, uint64_t height) {
  const uint64_t bytes = width * height * 4;
  if (width == 0 || height == 0 || bytes / 4 / width != height || bytes > kMaxBitmapBytes) return nullptr;
  return static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(bytes)));
}

// Returns the pixels (malloc) and their size, or null.
uint8_t* readPng(FILE* file, uint32_t* width, uint32_t* height) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (png == nullptr) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  // These are volatile because they change after setjmp and are read in its error branch; without
  // volatile their values there would be indeterminate.
  uint8_t* volatile pixels = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    png_free(png, rows);
    std::free(pixels);
    png_destroy_read_struct(&png, &info, nullptr);
    return nullptr;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  const int colourType = png_get_color_type(png, info);
  if (png_get_bit_depth(png, info) < 8 || colourType == PNG_COLOR_TYPE_PALETTE ||
      png_get_valid(png, info, PNG_INFO_tRNS) != 0)
    png_set_expand(png);
  png_set_strip_16(png);
  png_set_packing(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Lets png_read_image run every interlace pass into the same rows; png_read_update_info then
  // reports the row size after all the transforms registered here.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Each row must be exactly width x 4 bytes after the transforms; any other layout fails through
  // png_error instead of overrunning the buffer.
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4) png_error(png, "unexpected row layout");
  pixels = allocatePixels(w, h);
  if (pixels == nullptr) png_error(png, "image too large");
  // Every row pointer points into the one pixel block. A failing png_malloc also longjmps, and the
  // error branch then frees pixels.
  rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * h));
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels + static_cast<std::size_t>(y) * w * 4;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_free(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  *width = w;
  *height = h;
  return pixels;
}

struct JpegError {
  jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
  std::jmp_buf jump;
  bool endOfFile;
};

void jpegError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
// A cut-short file only makes libjpeg warn and pad the rest with grey; that
// warning fails the load.
void jpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JpegError*>(cinfo->err)->endOfFile = true;
}

uint8_t* readJpeg(FILE* file, uint32_t* width, uint32_t* height) {
  jpeg_decompress_struct cinfo;
  JpegError error;
  // jpeg_std_error installs the defaults; overriding error_exit and emit_message afterwards sends
  // fatal errors to the longjmp and warnings to the end-of-file flag.
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegError;
  error.manager.emit_message = jpegMessage;
  error.endOfFile = false;
  uint8_t* volatile pixels = nullptr;
  // Error branch: pixels is volatile, so a buffer allocated after setjmp is still known here and
  // gets freed.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(pixels);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK || cinfo.num_components == 4) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  // Asks libjpeg for RGBA output; the component count is checked again once decompression has
  // started.
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 4) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  pixels = allocatePixels(cinfo.output_width, cinfo.output_height);
  if (pixels == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  // Reads one scanline per call into that scanline's row of the pixel block; output_scanline
  // advances with each call.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels + static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width * 4;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  // A cut-short file still decodes to full size, with padding, so the end-of-file warning is
  // checked here and the pixels are dropped below.
  const bool truncated = error.endOfFile;
  jpeg_finish_decompress(&cinfo);
  *width = cinfo.output_width;
  *height = cinfo.output_height;
  jpeg_destroy_decompress(&cinfo);
  if (truncated) {
    std::free(pixels);
    return nullptr;
  }
  return pixels;
}

using Reader = uint8_t* (*)(FILE*, uint32_t*, uint32_t*);

// Opens the file and lets reader fill a malloc'd pixel block and report its size, then hands the
// block to a Bitmap whose deleter frees it; the file is closed before the result is checked.
std::unique_ptr<Bitmap> loadWith(const char* path, Reader reader) {
  if (path == nullptr) return nullptr;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t* pixels = reader(file, &width, &height);
  std::fclose(file);
  if (pixels == nullptr) return nullptr;
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->rgba.reset(pixels);
  return bitmap;
}

uint8_t* readPngChecked(FILE* file, uint32_t* width, uint32_t* height) {
  uint8_t signature[8];
  // The signature is checked here, then the file is rewound because readPng makes libpng read from
  // the signature onward.
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return nullptr;
  std::rewind(file);
  return readPng(file, width, height);
}

}  // namespace

std::unique_ptr<Bitmap> loadPngFile(const char* path) {
  // Turns a bad_alloc thrown during loading into a null result.
  try {
    return loadWith(path, readPngChecked);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

std::unique_ptr<Bitmap> loadJpegFile(const char* path) {
  try {
    return loadWith(path, readJpeg);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Only the first 8 bytes are read to choose a loader, which then opens the file again; a file
// shorter than 3 bytes, or one with neither signature, gives null.
std::unique_ptr<Bitmap> loadImageFile(const char* path) {
  if (path == nullptr) return nullptr;
  uint8_t magic[8] = {};
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  const std::size_t n = std::fread(magic, 1, sizeof magic, file);
  std::fclose(file);
  if (n == 8 && png_sig_cmp(magic, 0, 8) == 0) return loadPngFile(path);
  if (n >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) return loadJpegFile(path);
  return nullptr;
}

}  // namespace qvr::platform
