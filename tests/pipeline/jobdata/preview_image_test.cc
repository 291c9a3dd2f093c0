/*
 * Checks the preview builder end to end: each test opens a builder from print and output settings,
 * feeds a synthetic page in row bands through ZEMakePreview, then reads the result back as raw RGB
 * or as a PNG file. Expected pixels are derived from how pages are sampled into platen cells, how
 * cells are resized to the preview, and how colour is composited over a grey checker background by
 * ink mode, alpha, key colour and special planes. Bilinear is also tested directly on small cell
 * grids. Each builder is closed by a unique_ptr deleter, and each returned buffer is released with
 * std::free.
 */
#include "pipeline/jobdata/preview_image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pipeline/colour/fade_table.h"

namespace qvr {
namespace {

using Rgb = std::array<uint8_t, 3>;
using PagePixel = std::function<Rgb(int x, int y)>;
using PageAlpha = std::function<uint8_t(int x, int y)>;

struct BuilderDeleter {
  // Closing through the deleter means every early ASSERT return still releases the builder.
  void operator()(PreviewBuilder* b) const { CloseZEMakePreViewParam(b); }
};
using Builder = std::unique_ptr<PreviewBuilder, BuilderDeleter>;

// Default settings describe the 7 x 8 platen with white and colour ink and no key colour; tests
// override single fields with designated initialisers.
struct Setup {
  uint32_t inkMode = 2;
  PRINT_SUBMODE subMode = PRINT_SUBMODE_NONE;
  int32_t platenWidth = 4200;  // the 7 x 8 platen: 280 x 320 cells, preview 138 x 157
  int32_t platenHeight = 4800;
  bool transparentOn = false;
  uint32_t keyColour = 0;
  uint32_t toleranceField = 0;  // tolerance + 1
};

// The page width is passed separately from the platen width, so a page wider than the platen can
// be tried; previewMode is always 1 here.
Builder openBuilder(const Setup& s, int32_t pageWidth) {
  PRINT_INFO print{};
  OUTPUT_INFO output{};
  print.inkMode = s.inkMode;
  print.subMode = s.subMode;
  print.platenWidth = s.platenWidth;
  print.platenHeight = s.platenHeight;
  output.previewMode = 1;
  output.transparentOn = s.transparentOn;
  output.transparentColor = s.keyColour;
  output.tolerance = s.toleranceField;
  return Builder(OpenZEMakePreViewParam(print, output, pageWidth));
}

// Feeds a whole page in bands, as the image-process driver does.
void feedPage(PreviewBuilder* b, int width, int height, const PagePixel& pixel, const PageAlpha& alpha = nullptr,
              const std::function<std::array<uint8_t, 2>(int, int)>& special = nullptr) {
  // Rows go in bands of 256: a 4800-line page arrives as 18 full bands (4608 lines) and a last
  // band of 192 lines.
  const int band = 256;
  std::vector<uint8_t> rgb, mask, sp;
  for (int first = 0; first < height; first += band) {
    const int rows = std::min(band, height - first);
    // The buffers are resized per band, so the last, shorter band passes exactly rows * width
    // entries per plane.
    rgb.assign(static_cast<size_t>(rows) * width * 3, 0);
    mask.assign(static_cast<size_t>(rows) * width, 0);
    sp.assign(static_cast<size_t>(rows) * width * 2, 0);
    for (int r = 0; r < rows; ++r) {
      for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(r) * width + x;
        const Rgb c = pixel(x, first + r);
        std::memcpy(&rgb[i * 3], c.data(), 3);
        if (alpha) mask[i] = alpha(x, first + r);
        if (special) {
          auto s = special(x, first + r);
          sp[i * 2] = s[0];
          sp[i * 2 + 1] = s[1];
        }
      }
    }
    // When no alpha or special generator is given, null is passed rather than a zero-filled plane,
    // which exercises the builder's no-mask path.
    ASSERT_EQ(ZEMakePreview(b, rgb.data(), alpha ? mask.data() : nullptr, special ? sp.data() : nullptr, first, rows),
              0);
  }
}

// Packed row-major RGB, three bytes per pixel, no row padding.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Picture rawPicture(PreviewBuilder* b) {
  uint32_t size = 0;
  uint8_t* buffer = nullptr;
  // The buffer is copied before being freed, so the Picture owns its own pixels.
  EXPECT_EQ(ZEGetPreviewRAW(b, &size, &buffer), 0);
  Picture p{b->previewWidth, b->previewHeight, std::vector<uint8_t>(buffer, buffer + size)};
  std::free(buffer);
  // The raw image must be exactly width * height * 3 bytes: 138 * 157 * 3 = 64998 on the default
  // platen.
  EXPECT_EQ(size, static_cast<uint32_t>(p.width * p.height * 3));
  return p;
}

// Decodes a PNG file image with libpng, checking the header fields we promise.
Picture decodePng(const std::vector<uint8_t>& png) {
  Picture p;
  // 33 bytes is the 8-byte signature plus the first chunk's length, type, 13 data bytes and CRC,
  // enough for the header fields read next.
  EXPECT_GE(png.size(), 33u);
  if (png.size() < 33) return p;
  // Offsets follow the PNG layout: chunk type at 12, bit depth at 24, colour type at 25, interlace
  // method at 28.
  EXPECT_EQ(std::memcmp(&png[12], "IHDR", 4), 0);
  EXPECT_EQ(png[24], 8) << "bit depth";
  EXPECT_EQ(png[25], PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(png[28], PNG_INTERLACE_NONE);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    ADD_FAILURE() << image.message;
    return p;
  }
  // Requesting PNG_FORMAT_RGB makes libpng emit three bytes per pixel, matching the raw layout so
  // the two can be compared byte for byte.
  image.format = PNG_FORMAT_RGB;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) ADD_FAILURE() << image.message;
  return p;
}

// Takes ownership of a buffer returned by ZEGetPreviewPNG, copies it out and frees it.
std::vector<uint8_t> takePng(uint32_t size, uint8_t* buffer) {
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// The background: 3 x 3 blocks alternating 240 and 190, starting with 240 at (0, 0).
uint8_t checker(int x, int y) {
  return ((x / 3 + y / 3) & 1) ? 190 : 240;
}

TEST(Preview, PngOfATwoColourPageDecodesToTheSampledPicture) {
  // Left half red-ish, right half blue-ish, split on a cell boundary (column 140 of 280).
  const Rgb left{200, 30, 60}, right{10, 120, 240};
  const PagePixel page = [&](int x, int) { return x < 2100 ? left : right; };
  // Two identical builders are needed because each is read once, one as PNG and one as raw.
  Builder png = openBuilder({}, 4200);
  Builder raw = openBuilder({}, 4200);
  feedPage(png.get(), 4200, 4800, page);
  feedPage(raw.get(), 4200, 4800, page);

  uint32_t size = 0;
  uint8_t* buffer = nullptr;
  ASSERT_EQ(ZEGetPreviewPNG(png.get(), &size, &buffer), 0);
  const std::vector<uint8_t> file = takePng(size, buffer);
  const Picture decoded = decodePng(file);
  ASSERT_EQ(decoded.width, 138);
  ASSERT_EQ(decoded.height, 157);
  // The PNG must decode to exactly the raw picture, so PNG encoding loses nothing.
  EXPECT_EQ(decoded.rgb, rawPicture(raw.get()).rgb);

  // Output column X samples cell column X * 280 / 138: whole cells of one
  // side give that side's colour exactly; the one column astride the split
  // lies between them.
  for (int X = 0; X < 138; ++X) {
    const double fx = X * 280.0 / 138.0;
    for (int Y : {0, 78, 156}) {
      const Rgb got = decoded.at(X, Y);
      // fx + 1 <= 140 means both the sampled cell and its right neighbour lie in the left half;
      // for example X = 68 gives fx of about 137.97, while X = 69 gives exactly 140 and takes the
      // right colour.
      if (fx + 1 <= 140) {
        EXPECT_EQ(got, left) << X;
      } else if (fx >= 140) {
        EXPECT_EQ(got, right) << X;
      } else {
        for (int c = 0; c < 3; ++c) {
          EXPECT_GE(got[c], std::min(left[c], right[c])) << X;
          EXPECT_LE(got[c], std::max(left[c], right[c])) << X;
        }
      }
    }
  }

  // The file passes an independent PNG checker when one is installed.
  if (std::system("command -v pngcheck >/dev/null 2>&1") == 0) {
    const std::string path = testing::TempDir() + "/preview_two_colour.png";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    EXPECT_EQ(std::system(("pngcheck -q " + path).c_str()), 0);
    std::remove(path.c_str());
  }
}

TEST(Preview, RowSplitLandsOnTheSampledCellRow) {
  // Top 2400 lines (cell rows 0..159 of 320) one colour, the rest another.
  const Rgb top{0, 0, 0}, bottom{90, 180, 30};
  Builder b = openBuilder({}, 4200);
  feedPage(b.get(), 4200, 4800, [&](int, int y) { return y < 2400 ? top : bottom; });
  const Picture p = rawPicture(b.get());
  for (int Y = 0; Y < 157; ++Y) {
    // Same rule vertically: Y = 78 maps to about 158.98, whose lower neighbour is still row 159 of
    // the top colour, while Y = 79 maps to about 161.02 in the bottom colour.
    const double fy = Y * 320.0 / 157.0;
    if (fy + 1 <= 160) {
      EXPECT_EQ(p.at(60, Y), top) << Y;
    } else if (fy >= 160) {
      EXPECT_EQ(p.at(60, Y), bottom) << Y;
    }
  }
}

TEST(Preview, SamplesEveryThirdDotOnThe7x8Platen) {
  // Cells of 15 x 15 dots averaged over 5 x 5 samples (step 3 on lines 2, 5,
  // 8, ... and columns 0, 3, 6, ...): a page coloured only where the samples
  // fall looks fully coloured; one coloured only elsewhere looks empty.
  const Rgb ink{40, 80, 120};
  const Rgb white{255, 255, 255};
  // Colour-only ink mode is used so no white-ink compositing alters the ink colour.
  Builder hit = openBuilder({.inkMode = 0}, 4200);
  feedPage(hit.get(), 4200, 4800, [&](int x, int y) { return x % 3 == 0 && y % 3 == 2 ? ink : white; });
  Builder miss = openBuilder({.inkMode = 0}, 4200);
  feedPage(miss.get(), 4200, 4800, [&](int x, int y) { return x % 3 == 0 && y % 3 == 2 ? white : ink; });
  const Picture a = rawPicture(hit.get());
  const Picture b = rawPicture(miss.get());
  // A spread of outputs, every 13th row and 11th column, is checked instead of the whole picture.
  for (int y = 0; y < 157; y += 13) {
    for (int x = 0; x < 138; x += 11) {
      EXPECT_EQ(a.at(x, y), ink) << x << "," << y;
      EXPECT_EQ(b.at(x, y), white) << x << "," << y;
    }
  }
}

struct CompositeCase {
  const char* name;
  Setup setup;
  Rgb page;
  // Any value from 0 to 255 becomes a constant mask over the whole page.
  int alpha;  // -1: no mask
  std::function<Rgb(int x, int y)> expected;
};

// gtest calls this to print a parameter, so failures show the case name rather than raw bytes.
void PrintTo(const CompositeCase& c, std::ostream* os) {
  *os << c.name;
}

class PreviewComposite : public testing::TestWithParam<CompositeCase> {};

TEST_P(PreviewComposite, UniformPage) {
  const CompositeCase& c = GetParam();
  Builder b = openBuilder(c.setup, 4200);
  PageAlpha alpha = nullptr;
  // Captures c by reference; that is valid because the parameter outlives feedPage.
  if (c.alpha >= 0) alpha = [&](int, int) { return static_cast<uint8_t>(c.alpha); };
  feedPage(
      b.get(), 4200, 4800, [&](int, int) { return c.page; }, alpha);
  const Picture p = rawPicture(b.get());
  ASSERT_EQ(p.width, 138);
  // Every 7th row and 5th column is checked; ASSERT stops at the first mismatch so one bad case
  // does not flood the log.
  for (int y = 0; y < p.height; y += 7) {
    for (int x = 0; x < p.width; x += 5) ASSERT_EQ(p.at(x, y), c.expected(x, y)) << x << "," << y;
  }
}

Rgb grey(uint8_t v) {
  return {v, v, v};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewComposite,
    testing::Values(
        CompositeCase{"WhitePageColourOnlyIsWhite", {.inkMode = 0}, grey(255), -1, [](int, int) { return grey(255); }},
        CompositeCase{"WhitePageWhiteAndColourShowsChecker",
                      {.inkMode = 2},
                      grey(255),
                      -1,
                      [](int x, int y) { return grey(checker(x, y)); }},
        CompositeCase{"OpaqueMidGreyStays", {.inkMode = 2}, grey(128), -1, [](int, int) { return grey(128); }},
        CompositeCase{"ColourOnlyKeepsColour",
                      {.inkMode = 0},
                      Rgb{12, 34, 56},
                      -1,
                      [](int, int) {
                        return Rgb{12, 34, 56};
                      }},
        // Half-covered colour over the checker: (c * a + (255 - a) * bg) / 255.
        CompositeCase{"HalfAlphaBlendsWithChecker",
                      {.inkMode = 2},
                      Rgb{0, 0, 0},
                      128,
                      [](int x, int y) { return grey(static_cast<uint8_t>((127 * checker(x, y)) / 255)); }},
        // A transparent pixel of any colour adds nothing that could exceed white.
        CompositeCase{
            "ColourOnlyTransparentRedIsWhite", {.inkMode = 0}, Rgb{255, 0, 0}, 0, [](int, int) { return grey(255); }},
        // Black only: the page's grey over white paper.
        CompositeCase{"BlackOnlyShowsGrey", {.inkMode = 3}, grey(100), -1, [](int, int) { return grey(100); }},
        // White only: a black pixel lays no white, the checker shows.
        CompositeCase{"WhiteOnlyBlackIsBackground",
                      {.inkMode = 1},
                      grey(0),
                      -1,
                      [](int x, int y) { return grey(checker(x, y)); }},
        // White only, grey 100 opaque: w = 100, (155 bg + 255 w) / 255.
        CompositeCase{"WhiteOnlyGreyIsLighter",
                      {.inkMode = 1},
                      grey(100),
                      -1,
                      [](int x, int y) { return grey(static_cast<uint8_t>((155 * checker(x, y) + 25500) / 255)); }},
        // The key colour itself fades out completely.
        CompositeCase{"KeyColourBecomesTransparent",
                      {.inkMode = 2, .transparentOn = true, .keyColour = 0x1EC80A, .toleranceField = 5},
                      Rgb{10, 200, 30},
                      -1,
                      [](int x, int y) { return grey(checker(x, y)); }},
        CompositeCase{"KeyColourOffKeepsIt",
                      {.inkMode = 2, .keyColour = 0x1EC80A, .toleranceField = 5},
                      Rgb{10, 200, 30},
                      -1,
                      [](int, int) {
                        return Rgb{10, 200, 30};
                      }},
        // Squared distance 9 of 25: keeps iTRANS_TABLE[91] of its cover.
        CompositeCase{"NearKeyColourFadesByTable",
                      {.inkMode = 2, .transparentOn = true, .keyColour = 0x1EC80A, .toleranceField = 5},
                      Rgb{13, 200, 30},
                      -1,
                      [](int x, int y) {
                        // The table value scales the opaque cover of 255; the pixel is then mixed
                        // with the checker in the same way as a half-alpha pixel.
                        const uint32_t a = 255u * iTRANS_TABLE[9 * 255 / 25] / 255;
                        auto mix = [&](uint32_t c) {
                          return static_cast<uint8_t>((uint64_t{c * a + (255 - a) * checker(x, y)} * 16843010u) >> 32);
                        };
                        return Rgb{mix(13), mix(200), mix(30)};
                      }},
        CompositeCase{"OutsideTheRadiusNoFade",
                      {.inkMode = 2, .transparentOn = true, .keyColour = 0x1EC80A, .toleranceField = 5},
                      Rgb{15, 200, 30},
                      -1,
                      [](int, int) {
                        return Rgb{15, 200, 30};
                      }}),
    [](const testing::TestParamInfo<CompositeCase>& info) { return std::string(info.param.name); });

TEST(Preview, SpecialPlanesReplaceTheRgb) {
  struct Case {
    PRINT_SUBMODE mode;
    std::array<uint8_t, 2> special;
    Rgb expected;
  };
  // Each case pairs a submode and two special-plane values with the colour shown; a plane at zero,
  // or a submode without special inks, leaves the page colour 50, 60, 70.
  const Case cases[] = {
      {PRINT_SUBMODE_SPECIAL, {255, 0}, {233, 163, 38}},
      {PRINT_SUBMODE_SPECIAL_FINISHING, {255, 255}, {233, 163, 38}},  // first plane wins
      {PRINT_SUBMODE_FLUOR, {255, 0}, {255, 20, 147}},
      {PRINT_SUBMODE_SPECIAL, {0, 255}, {71, 126, 29}},
      {PRINT_SUBMODE_FLUOR, {0, 255}, {204, 255, 0}},
      {PRINT_SUBMODE_SPECIAL, {0, 0}, {50, 60, 70}},      // no special ink: the page
      {PRINT_SUBMODE_FINISHING, {255, 0}, {50, 60, 70}},  // plane ignored without special inks
  };
  for (const Case& c : cases) {
    Builder b = openBuilder({.inkMode = 2, .subMode = c.mode}, 4200);
    feedPage(
        b.get(), 4200, 4800,
        [](int, int) {
          return Rgb{50, 60, 70};
        },
        nullptr, [&](int, int) { return c.special; });
    const Picture p = rawPicture(b.get());
    // One pixel suffices because both the page and the special planes are uniform.
    EXPECT_EQ(p.at(40, 40), c.expected) << c.mode << " " << int(c.special[0]) << "," << int(c.special[1]);
  }
}

TEST(Preview, PlatenSizesAndSteps) {
  struct Case {
    int32_t w, h;
    int gw, gh, ow, oh, step;
  };
  // Grid size, preview size and sampling step per platen; an unlisted size still gets a grid and
  // preview, and a platen smaller than a cell collapses to one cell.
  const Case cases[] = {
      {4200, 4800, 280, 320, 138, 157, 3},   {6000, 7200, 250, 300, 136, 163, 4},
      {8400, 9600, 280, 320, 138, 159, 3},   {9600, 10800, 240, 270, 138, 155, 4},
      {9600, 12600, 240, 315, 120, 158, 4},  {10800, 13200, 270, 330, 133, 163, 4},
      {14400, 14400, 360, 360, 138, 138, 4}, {7500, 6000, 100, 80, 138, 163, 3},  // not in the table
      {50, 40, 1, 1, 138, 163, 4},  // smaller than a cell: one cell, nothing to resize
  };
  for (const Case& c : cases) {
    // The page width matches the platen so only the table lookup is being tested.
    Builder b = openBuilder({.platenWidth = c.w, .platenHeight = c.h}, c.w);
    EXPECT_EQ(b->gridWidth, c.gw) << c.w;
    EXPECT_EQ(b->gridHeight, c.gh) << c.w;
    EXPECT_EQ(b->previewWidth, c.ow) << c.w;
    EXPECT_EQ(b->previewHeight, c.oh) << c.w;
    EXPECT_EQ(b->step, c.step) << c.w;
  }
}

TEST(Preview, SmallPlatenAndStrayLinesDoNotWriteOutsideTheGrid) {
  Builder b = openBuilder({.platenWidth = 50, .platenHeight = 40}, 80);  // page wider than the platen
  std::vector<uint8_t> row(80 * 3, 7);
  // Lines before the start, at and past the platen's last line, and at INT32_MAX must all be
  // accepted and return 0.
  for (int32_t line : {-5, 0, 39, 40, 100000, INT32_MAX}) {
    EXPECT_EQ(ZEMakePreviewX(b.get(), row.data(), nullptr, nullptr, 0, line), 0);
  }
  const Picture p = rawPicture(b.get());
  // checker(0, 0) is 240, so the top-left pixel shows bare background.
  EXPECT_EQ(p.at(0, 0), grey(240));  // a single cell resizes to nothing: background only
}

TEST(Preview, NullArgumentsAreHarmless) {
  // Null builders and null pixel pointers return 0 and do nothing; only the getters report
  // kPreviewBadArgument.
  EXPECT_EQ(CloseZEMakePreViewParam(nullptr), 0);
  std::vector<uint8_t> rgb(4200 * 3, 0);
  EXPECT_EQ(ZEMakePreview(nullptr, rgb.data(), nullptr, nullptr, 0, 1), 0);
  Builder b = openBuilder({}, 4200);
  EXPECT_EQ(ZEMakePreview(b.get(), nullptr, nullptr, nullptr, 0, 1), 0);
  uint32_t size = 0;
  uint8_t* buffer = nullptr;
  EXPECT_EQ(ZEGetPreviewRAW(nullptr, &size, &buffer), kPreviewBadArgument);
  EXPECT_EQ(ZEGetPreviewPNG(b.get(), nullptr, &buffer), kPreviewBadArgument);
  // A rejected call must leave the output pointer untouched, so there is nothing for the caller to
  // free.
  EXPECT_EQ(buffer, nullptr);
}

TEST(Bilinear, InterpolatesInsideTheGridAndLeavesTheRimZero) {
  // R = 90 x + 30 y on a 2 x 2 grid, resized to 3 x 3: only output pixels
  // whose cell has a right and lower neighbour are computed.
  const uint32_t cells[2 * 2 * 4] = {0, 1, 2, 255, 90, 1, 2, 255, 30, 1, 2, 255, 120, 1, 2, 255};
  uint8_t out[3 * 3 * 4];
  // Pre-filling with 0xAB shows that the rim is actually written to zero, not just left alone.
  std::memset(out, 0xAB, sizeof out);
  Bilinear(cells, 2, 2, out, 3, 3);
  // Output (1, 0) maps to x = 2/3 of a cell: 90 * 2/3 = 60; (0, 1) gives 30 * 2/3 = 20; (1, 1)
  // gives their sum, 80.
  const int expectedR[3][3] = {{0, 60, 0}, {20, 80, 0}, {0, 0, 0}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      const uint8_t* p = &out[(y * 3 + x) * 4];
      const bool inside = x < 2 && y < 2;
      EXPECT_EQ(p[0], inside ? expectedR[y][x] : 0) << x << "," << y;
      EXPECT_EQ(p[3], inside ? 255 : 0) << x << "," << y;
    }
  }
}

TEST(Bilinear, RoundsHalfUpAndDownscalesConstantsExactly) {
  // Channel 0 is 1 in the middle column of both rows and 0 elsewhere, so half-way samples land
  // exactly on the rounding point.
  const uint32_t cells[3 * 2 * 4] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  uint8_t out[6 * 4 * 4];
  Bilinear(cells, 3, 2, out, 6, 4);
  // Output (1, 0): half way between cells 0 and 1 of row 0: 0.5 + 0.5 = 1.
  EXPECT_EQ(out[(0 * 6 + 1) * 4], 1);
  // Output (1, 1): a quarter of 1 from each of two cells: 0.5 -> rounds to 1.
  EXPECT_EQ(out[(1 * 6 + 1) * 4], 1);

  std::vector<uint32_t> flat(40 * 30 * 4);
  // Each channel is constant over the grid (17, 77, 137, 197), so any weighting must reproduce it
  // exactly.
  for (size_t i = 0; i < flat.size(); ++i) flat[i] = (i % 4) * 60 + 17;
  std::vector<uint8_t> small(7 * 5 * 4);
  Bilinear(flat.data(), 40, 30, small.data(), 7, 5);
  // Every downscaled pixel, including the last row and column, maps to a cell that still has right
  // and lower neighbours, so none falls on a zero rim.
  for (size_t i = 0; i < small.size(); ++i) EXPECT_EQ(small[i], (i % 4) * 60 + 17);
}

}  // namespace
}  // namespace qvr
