// Image files written with libpng and libjpeg for the tests.
#include "library/jobfile/image_files_fixture.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>

namespace qvr::test {

// A palette index cycles over the four palette entries, so it is always valid; other samples are a
// wrapping 32-bit hash of position and channel reduced below 2^bitDepth, e.g. depth 1 at (0, 0, 0)
// gives 11 × 2654435761, odd, so 1.
uint32_t pngSample(const PngSpec& spec, uint32_t x, uint32_t y, int c) {
  if (spec.colourType == PNG_COLOR_TYPE_PALETTE) return (x + 2 * y) % 4;
  const uint32_t max = (1u << spec.bitDepth) - 1;
  return (x * 37 + y * 91 + static_cast<uint32_t>(c) * 53 + 11) * 2654435761u % (max + 1);
}

void writePng(const std::string& path, const PngSpec& spec) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (spec.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_color palette[4] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {255, 255, 255}};
    png_set_PLTE(png, info, palette, 4);
    if (spec.transparency) {
      png_byte alpha[4] = {255, 128, 0, 64};
      png_set_tRNS(png, info, alpha, 4, nullptr);
    }
  }
  // The vertical density is half the horizontal, so the two axes differ; mode 2 gives only an
  // aspect ratio with no unit.
  if (spec.phys == 1) png_set_pHYs(png, info, spec.pixelsPerMetre, spec.pixelsPerMetre / 2, PNG_RESOLUTION_METER);
  if (spec.phys == 2) png_set_pHYs(png, info, 10, 20, PNG_RESOLUTION_UNKNOWN);
  png_write_info(png, info);
  const int channels = png_get_channels(png, info);
  // Rows start zeroed because sub-byte samples are ORed in below.
  const png_size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<std::vector<png_byte>> rows(spec.height, std::vector<png_byte>(rowBytes, 0));
  for (uint32_t y = 0; y < spec.height; ++y) {
    for (uint32_t x = 0; x < spec.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        const uint32_t v = pngSample(spec, x, y, c);
        // Bit offset of the sample in its row; PNG packs the leftmost sample in the high bits,
        // e.g. depth 2, one channel, x = 3 gives bit 6, byte 0, shift 0.
        const std::size_t bit = (static_cast<std::size_t>(x) * channels + c) * spec.bitDepth;
        png_byte* row = rows[y].data();
        // Sixteen-bit samples are stored big-endian, as PNG requires.
        if (spec.bitDepth == 16) {
          row[bit / 8] = static_cast<png_byte>(v >> 8);
          row[bit / 8 + 1] = static_cast<png_byte>(v);
        } else {
          row[bit / 8] |= static_cast<png_byte>(v << (8 - spec.bitDepth - bit % 8));
        }
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

void writeRgbaPng(const std::string& path, uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
  // The simplified API needs a zeroed struct with its version set; row stride 0 means tightly
  // packed rows of width × 4 bytes.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr), 0);
}

void writeJpeg(const std::string& path, uint32_t width, uint32_t height, int components,
               const std::vector<uint8_t>& samples, int quality) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // jpeg_std_error's default error exit ends the process on a libjpeg error.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = components;
  // Any component count other than 1 or 3 is written as CMYK.
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  // jpeg_set_defaults picks the file's colour space from in_color_space, so it must come after it
  // is set.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < height) {
    // Rows are tightly packed and top-down; the cast is needed because libjpeg's row type is not
    // const.
    JSAMPROW row = const_cast<JSAMPROW>(samples.data() + std::size_t{cinfo.next_scanline} * width * components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

TempDir::TempDir() {
  char pattern[] = "/tmp/qvr-images-XXXXXX";
  // mkdtemp fills in the Xs in place; on failure path_ stays empty and file() gives "/name".
  if (::mkdtemp(pattern) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

}  // namespace qvr::test
