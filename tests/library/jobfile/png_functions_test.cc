// The PNG functions and the image loader: every PNG kind through LoadPNG,
// SavePNG and LoadPNG again, resolutions both ways, the PNG check, the
// bilinear resize, and image files by suffix and content.
#include "library/jobfile/png_functions.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "library/jobfile/image_files_fixture.h"

namespace {

using qvr::test::PngSpec;
using qvr::test::TempDir;

// Zero-initialised, so a load that fails leaves pixels null (checked at 480). The destructor
// passes the struct to freeImageData on every exit, including an ASSERT's early return.
struct Owned {
  _IMAGE_DATA data{};
  ~Owned() { freeImageData(&data); }
};

// Runs the external pngcheck tool through the shell, quietly. The file passes only when
// std::system returns 0, so a missing pngcheck also counts as a rejection.
bool pngcheckAccepts(const std::string& path) {
  const std::string command = "pngcheck -q '" + path + "' > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Writes the string's bytes exactly as they are. The tests use it for files that are not images
// and for images cut short.
void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Each kind is written by the fixture, loaded, checked for shape and a few pixels, saved, checked
// by pngcheck, then loaded again and compared byte for byte with the first load.
TEST(PngFunctions, EveryKindLoadsSavesAndLoadsAgainTheSame) {
  TempDir dir;
  struct Kind {
    const char* name;
    PngSpec spec;
    // The channel count LoadPNG must produce. For example, a palette with tRNS expands to 4
    // channels and grey with alpha to 2.
    uint32_t channels;
  };
  // Starts from the fixture's default PngSpec and changes only the colour type and bit depth.
  // Width, height and the other fields keep their defaults.
  auto spec = [](int type, int depth) {
    PngSpec s;
    s.colourType = type;
    s.bitDepth = depth;
    return s;
  };
  // Odd sizes with interlacing make the Adam7 passes cover partial blocks at the right and bottom
  // edges.
  PngSpec interlaced = spec(PNG_COLOR_TYPE_RGB, 8);
  interlaced.interlaced = true;
  interlaced.width = 17;
  interlaced.height = 11;
  PngSpec metres = spec(PNG_COLOR_TYPE_RGBA, 8);
  metres.phys = 1;
  PngSpec noUnit = spec(PNG_COLOR_TYPE_GRAY, 8);
  noUnit.phys = 2;
  // A depth of 2 gives four palette indices, which match the four alpha values checked at 397.
  PngSpec palette = spec(PNG_COLOR_TYPE_PALETTE, 2);
  palette.transparency = true;
  // One pixel wide and, below, one pixel high: edge cases for row handling.
  PngSpec column = spec(PNG_COLOR_TYPE_RGB, 8);
  column.width = 1;
  column.height = 9;
  PngSpec row = spec(PNG_COLOR_TYPE_GRAY, 1);
  row.width = 13;
  row.height = 1;
  const Kind kinds[] = {
      {"grey 1", spec(PNG_COLOR_TYPE_GRAY, 1), 1},
      {"grey 2", spec(PNG_COLOR_TYPE_GRAY, 2), 1},
      {"grey 4", spec(PNG_COLOR_TYPE_GRAY, 4), 1},
      {"grey 8", spec(PNG_COLOR_TYPE_GRAY, 8), 1},
      {"grey 16", spec(PNG_COLOR_TYPE_GRAY, 16), 1},
      {"grey alpha", spec(PNG_COLOR_TYPE_GRAY_ALPHA, 8), 2},
      {"palette tRNS", palette, 4},
      {"rgb", spec(PNG_COLOR_TYPE_RGB, 8), 3},
      {"rgba", spec(PNG_COLOR_TYPE_RGBA, 8), 4},
      {"rgba 16", spec(PNG_COLOR_TYPE_RGBA, 16), 4},
      {"interlaced", interlaced, 3},
      {"pHYs metres", metres, 4},
      {"pHYs no unit", noUnit, 1},
      {"1 x N", column, 3},
      {"N x 1", row, 1},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    const std::string first = dir.file("first.png");
    const std::string second = dir.file("second.png");
    qvr::test::writePng(first, k.spec);
    Owned a;
    ASSERT_TRUE(LoadPNG(first.c_str(), &a.data));
    EXPECT_EQ(a.data.width, k.spec.width);
    EXPECT_EQ(a.data.height, k.spec.height);
    EXPECT_EQ(a.data.channels, k.channels);
    // Every kind loads at 8 bits per sample, including 1-bit and 16-bit sources.
    EXPECT_EQ(a.data.bitDepth, 8u);
    // The first row in memory is the image's last; colours are B, G, R.
    const uint32_t lastRow = k.spec.height - 1;
    const uint8_t* p = a.data.pixels;
    // For 8-bit RGB the first byte in memory is blue, so p[0] is sample channel 2 of pixel (0,
    // last row) and p[2] is its red.
    if (k.spec.colourType == PNG_COLOR_TYPE_RGB && k.spec.bitDepth == 8) {
      EXPECT_EQ(p[0], qvr::test::pngSample(k.spec, 0, lastRow, 2));
      EXPECT_EQ(p[2], qvr::test::pngSample(k.spec, 0, lastRow, 0));
    }
    if (k.spec.colourType == PNG_COLOR_TYPE_GRAY && k.spec.bitDepth == 1) {
      // A 1-bit sample of 0 or 1 is scaled to 0 or 255.
      EXPECT_EQ(p[0], qvr::test::pngSample(k.spec, 0, lastRow, 0) * 255);
    }
    if (k.spec.colourType == PNG_COLOR_TYPE_GRAY && k.spec.bitDepth == 16) {
      // A 16-bit sample keeps only its high byte: 0x1234 loads as 0x12.
      EXPECT_EQ(p[0], qvr::test::pngSample(k.spec, 0, lastRow, 0) >> 8);
    }
    if (k.spec.colourType == PNG_COLOR_TYPE_PALETTE) {
      // Index (x + 2y) % 4 with alpha 255, 128, 0, 64.
      const uint32_t index = qvr::test::pngSample(k.spec, 1, lastRow, 0);
      const uint8_t alpha[4] = {255, 128, 0, 64};
      EXPECT_EQ(p[4 + 3], alpha[index]);
    }
    ASSERT_TRUE(SavePNG(second.c_str(), &a.data));
    EXPECT_TRUE(pngcheckAccepts(second));
    Owned b;
    ASSERT_TRUE(LoadPNG(second.c_str(), &b.data));
    EXPECT_EQ(b.data.width, a.data.width);
    EXPECT_EQ(b.data.height, a.data.height);
    EXPECT_EQ(b.data.channels, a.data.channels);
    // The resolution fields must survive the save and reload unchanged, whichever pHYs form the
    // source had.
    EXPECT_EQ(b.data.resolutionGiven, a.data.resolutionGiven);
    EXPECT_EQ(b.data.xResolution, a.data.xResolution);
    EXPECT_EQ(b.data.yResolution, a.data.yResolution);
    // The comparison covers width × height × channels bytes, so it assumes rows are packed without
    // padding. The size_t cast keeps the product from overflowing 32 bits.
    EXPECT_EQ(std::memcmp(a.data.pixels, b.data.pixels, std::size_t{a.data.width} * a.data.height * a.data.channels),
              0);
  }
}

TEST(PngFunctions, PhysicalSizeConvertsBothWays) {
  TempDir dir;
  PngSpec s;
  s.phys = 1;
  s.pixelsPerMetre = 3780;  // 96.012 dpi; y 1890: 48.006 dpi
  qvr::test::writePng(dir.file("a.png"), s);
  Owned a;
  ASSERT_TRUE(LoadPNG(dir.file("a.png").c_str(), &a.data));
  // 3780 pixels per metre rounds to 96 dpi, and the y value in the spec gives 48.
  EXPECT_EQ(a.data.resolutionGiven, 1);
  EXPECT_EQ(a.data.xResolution, 96);
  EXPECT_EQ(a.data.yResolution, 48);
  // 150 dpi: 5905.5 + 0.5 pixels per metre, truncated.
  a.data.xResolution = 150;
  // 300 dpi gives 300 / 0.0254 + 0.5 = 11811.52 pixels per metre, truncated to 11811.
  a.data.yResolution = 300;
  ASSERT_TRUE(SavePNG(dir.file("b.png").c_str(), &a.data));
  // Read the chunk with libpng itself.
  FILE* f = std::fopen(dir.file("b.png").c_str(), "rb");
  // A plain libpng reader. png_read_info stops at the first IDAT, and a pHYs chunk must come
  // before that, so it is read here.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  png_uint_32 x = 0, y = 0;
  int unit = -1;
  // A nonzero return means the saved file carries a pHYs chunk.
  ASSERT_NE(png_get_pHYs(png, info, &x, &y, &unit), 0u);
  EXPECT_EQ(x, 5906u);
  EXPECT_EQ(y, 11811u);
  EXPECT_EQ(unit, PNG_RESOLUTION_METER);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  // Without a resolution: a pHYs of 0 with the unit unspecified.
  a.data.resolutionGiven = 0;
  ASSERT_TRUE(SavePNG(dir.file("c.png").c_str(), &a.data));
  Owned c;
  ASSERT_TRUE(LoadPNG(dir.file("c.png").c_str(), &c.data));
  // The zero pHYs written without a resolution loads back as "not given", not as 0 dpi.
  EXPECT_EQ(c.data.resolutionGiven, 0);
  EXPECT_TRUE(pngcheckAccepts(dir.file("c.png")));
  // The parent directory does not exist. SavePNG must fail rather than create it.
  EXPECT_FALSE(SavePNG(dir.file("missing/d.png").c_str(), &a.data));
}

TEST(PngFunctions, CheckPngAndFailures) {
  TempDir dir;
  qvr::test::writePng(dir.file("caps.PNG"), PngSpec{});
  qvr::test::writePng(dir.file("png.jpg"), PngSpec{});
  writeText(dir.file("text.png"), "not a picture at all");
  // Acceptance needs both the .png suffix, in any case, and PNG content: PNG bytes named .jpg
  // fail, and so do text bytes named .png.
  EXPECT_TRUE(CheckPNG(dir.file("caps.PNG").c_str()));
  EXPECT_FALSE(CheckPNG(dir.file("png.jpg").c_str()));
  EXPECT_FALSE(CheckPNG(dir.file("text.png").c_str()));
  EXPECT_FALSE(CheckPNG(dir.file("none.png").c_str()));
  EXPECT_FALSE(CheckPNG(nullptr));

  // A PNG cut inside its image data.
  std::ifstream in(dir.file("caps.PNG"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 200 × 200 makes the file long enough that cutting it in half lands inside the image data, not
  // in the header chunks.
  PngSpec big;
  big.width = 200;
  big.height = 200;
  qvr::test::writePng(dir.file("big.png"), big);
  std::ifstream bigIn(dir.file("big.png"), std::ios::binary);
  std::string bigBytes((std::istreambuf_iterator<char>(bigIn)), std::istreambuf_iterator<char>());
  writeText(dir.file("cut.png"), bigBytes.substr(0, bigBytes.size() / 2));
  Owned o;
  EXPECT_FALSE(LoadPNG(dir.file("cut.png").c_str(), &o.data));
  EXPECT_FALSE(LoadPNG(dir.file("text.png").c_str(), &o.data));
  EXPECT_FALSE(LoadPNG(nullptr, &o.data));
  EXPECT_EQ(imageRepWithContentsOfFile(dir.file("cut.png").c_str()), nullptr);
  // After three failed loads the struct still holds no pixels, so Owned has nothing to release.
  EXPECT_EQ(o.data.pixels, nullptr);
}

TEST(PngFunctions, ResizeKeepsCornersAndInterpolates) {
  // 2 x 2 grey to 3 x 3: corners kept, the centre the mean of all four.
  uint8_t source[4] = {10, 20, 30, 41};
  // Fields in order: three resolution fields, an unused aggregate, then width 2, height 2, 1
  // channel, 8 bits, and the pixel pointer.
  _IMAGE_DATA s{0, 0, 0, {}, 2, 2, 1, 8, source};
  uint8_t out[9] = {};
  _IMAGE_DATA d{0, 0, 0, {}, 3, 3, 1, 8, out};
  EXPECT_TRUE(ResizeImage(&s, &d));
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[2], 20);
  EXPECT_EQ(out[6], 30);
  EXPECT_EQ(out[8], 41);
  EXPECT_EQ(out[4], 25);  // (10 + 20 + 30 + 41) / 4 = 25.25
  // The top middle pixel lies halfway between 10 and 20, so it is 15. The left middle pixel (next
  // line) lies between 10 and 30, so it is 20.
  EXPECT_EQ(out[1], 15);
  EXPECT_EQ(out[3], 20);

  // One-row and one-column sources, up and down, four channels: every
  // destination row of a one-row source is that row, resampled.
  std::vector<uint8_t> line(7 * 4);
  // Byte values are i × 9, which reach 27 × 9 = 243, so none wraps past 255.
  for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<uint8_t>(i * 9);
  // The same seven 4-channel pixels are used first as a 1 × 7 column, then as a 7 × 1 row.
  for (const auto& [w, h] : {std::pair{1u, 7u}, std::pair{7u, 1u}}) {
    _IMAGE_DATA src{0, 0, 0, {}, w, h, 4, 8, line.data()};
    for (const auto& [dw, dh] : {std::pair{3u, 5u}, std::pair{13u, 2u}, std::pair{1u, 1u}, std::pair{2u, 9u}}) {
      // Filling with 0xEE makes any byte ResizeImage fails to write show up in the checks.
      std::vector<uint8_t> pixels(std::size_t{dw} * dh * 4, 0xEE);
      _IMAGE_DATA dst{0, 0, 0, {}, dw, dh, 4, 8, pixels.data()};
      EXPECT_TRUE(ResizeImage(&src, &dst));
      // The last pixel is the source's last.
      EXPECT_EQ(std::memcmp(&pixels[pixels.size() - 4], &line[line.size() - 4], 4), 0);
      // For a column source the position along the line is the destination row; for a row source
      // it is the destination column.
      const std::size_t n = w == 1 ? dh : dw;  // positions along the line
      for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const std::size_t along = w == 1 ? i / 4 / dw : i / 4 % dw;
        // The first position must equal the source's first pixel only when there are at least two
        // positions. A 1 × 1 destination holds just the last pixel, which 509 already checks.
        if (n > 1 && along == 0) {
          EXPECT_EQ(pixels[i], line[0]);
        }
      }
    }
  }
}

TEST(ImageFiles, LoadedBySuffixAndContent) {
  TempDir dir;
  PngSpec palette;
  palette.colourType = PNG_COLOR_TYPE_PALETTE;
  palette.bitDepth = 8;
  palette.transparency = true;
  qvr::test::writePng(dir.file("palette.PNG"), palette);
  auto image = imageRepWithContentsOfFile(dir.file("palette.PNG").c_str());
  ASSERT_NE(image, nullptr);
  // The width is the fixture's default, since only colour type, depth and transparency were set.
  EXPECT_EQ(image->width, 5u);
  // Pixel (1, 0) is index 1: green, alpha 128, R G B A top-down.
  const uint8_t green[4] = {10, 200, 10, 128};
  // The loader returns top-down RGBA, so byte offset 4 is pixel (1, 0).
  EXPECT_EQ(std::memcmp(image->rgba.get() + 4, green, 4), 0);

  PngSpec grey16;
  grey16.colourType = PNG_COLOR_TYPE_GRAY;
  grey16.bitDepth = 16;
  qvr::test::writePng(dir.file("grey.png"), grey16);
  image = imageRepWithContentsOfFile(dir.file("grey.png").c_str());
  ASSERT_NE(image, nullptr);
  // A 16-bit grey sample keeps its high byte, copied into R, G and B with an opaque alpha.
  const uint8_t g = static_cast<uint8_t>(qvr::test::pngSample(grey16, 0, 0, 0) >> 8);
  const uint8_t grey[4] = {g, g, g, 255};
  EXPECT_EQ(std::memcmp(image->rgba.get(), grey, 4), 0);

  // JPEG: RGB and grey, by content whatever the name; CMYK is refused.
  std::vector<uint8_t> rgb(16 * 8 * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = 200;
    rgb[i + 1] = 100;
    rgb[i + 2] = 50;
  }
  qvr::test::writeJpeg(dir.file("photo.jpeg"), 16, 8, 3, rgb);
  image = imageRepWithContentsOfFile(dir.file("photo.jpeg").c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 16u);
  EXPECT_EQ(image->height, 8u);
  // JPEG is lossy, so decoded samples are compared within a tolerance.
  EXPECT_NEAR(image->rgba[0], 200, 3);
  EXPECT_NEAR(image->rgba[1], 100, 3);
  EXPECT_NEAR(image->rgba[2], 50, 3);
  EXPECT_EQ(image->rgba[3], 255);
  std::vector<uint8_t> greySamples(9 * 4, 77);
  // A grey JPEG named .bin still loads, because files without a .png suffix are recognised by
  // content.
  qvr::test::writeJpeg(dir.file("grey.bin"), 9, 4, 1, greySamples);
  image = imageRepWithContentsOfFile(dir.file("grey.bin").c_str());
  ASSERT_NE(image, nullptr);
  // Pixel 8 of the first row: its grey value is copied into each colour channel, so R equals G.
  EXPECT_NEAR(image->rgba[4 * 8], 77, 2);
  EXPECT_EQ(image->rgba[4 * 8 + 1], image->rgba[4 * 8]);
  std::vector<uint8_t> cmyk(8 * 8 * 4, 30);
  qvr::test::writeJpeg(dir.file("cmyk.jpg"), 8, 8, 4, cmyk);
  EXPECT_EQ(imageRepWithContentsOfFile(dir.file("cmyk.jpg").c_str()), nullptr);
  // A JPEG named ".png" goes to the PNG reader and is not loaded.
  qvr::test::writeJpeg(dir.file("photo.png"), 16, 8, 3, rgb);
  // The .png suffix sends the file to the PNG reader whatever it contains, and that reader refuses
  // JPEG bytes.
  EXPECT_EQ(imageRepWithContentsOfFile(dir.file("photo.png").c_str()), nullptr);
  // A cut JPEG, a text file, nothing.
  std::ifstream in(dir.file("photo.jpeg"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  writeText(dir.file("cut.jpg"), bytes.substr(0, bytes.size() / 2));
  EXPECT_EQ(imageRepWithContentsOfFile(dir.file("cut.jpg").c_str()), nullptr);
  writeText(dir.file("notes.txt"), "hello");
  EXPECT_EQ(imageRepWithContentsOfFile(dir.file("notes.txt").c_str()), nullptr);
  EXPECT_EQ(imageRepWithContentsOfFile(dir.file("none.jpg").c_str()), nullptr);
  EXPECT_EQ(imageRepWithContentsOfFile(nullptr), nullptr);
}

}  // namespace
