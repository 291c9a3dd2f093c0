// Layer images of the job-file reader: a known page written by the job
// writer and read back into planes and pictures (also as PNG files), the
// resolution stretches, and the bounds of malformed raster lines.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "library/jobfile/job_files_fixture.h"
#include "library/jobfile/zep_file.h"
#include "library/preview/preview_colours.h"
#include "pipeline/jobdata/preview_fit.h"
#include "platform/byte_order.h"

namespace {

using qvr::test::JobPlan;
using qvr::test::TempFile;
namespace craft = qvr::test::craft;

int loadFile(CZepFile& zep, std::string* message = nullptr) {
  char text[64] = {};
  uint32_t background = 0;
  const int r = zep.LoadData(text, 0, &background, 0, 0, 0, 0);
  if (message != nullptr) *message = text;
  return r;
}

uint16_t colourAt(const CZepFile& zep, int layer, int row, int col, int plane) {
  const uint16_t* p = zep.colourPlanes(layer);
  return p[(static_cast<size_t>(row) * zep.mRowWidth + col) * zep.mPlanesPerPixel + plane];
}

uint16_t whiteAt(const CZepFile& zep, int layer, int row, int col) {
  return zep.whitePlane(layer)[static_cast<size_t>(row) * zep.mRowWidth + col];
}

// The picture as RGB over a white sheet, for PNG files.
std::vector<uint8_t> pictureRgb(const CZepFile& zep) {
  std::vector<uint8_t> rgb(static_cast<size_t>(zep.mRowWidth) * zep.mRows * 3);
  for (size_t i = 0; i < rgb.size() / 3; ++i) {
    const uint8_t* px = zep.mPicture + 4 * i;
    for (int c = 0; c < 3; ++c) rgb[3 * i + c] = static_cast<uint8_t>((px[2 - c] * px[3] + 255 * (255 - px[3])) / 255);
  }
  return rgb;
}

// The colour a single pixel gets from the library's member.
std::vector<uint8_t> expectedRgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t white) {
  const uint8_t colour[4] = {c, m, y, k};
  uint8_t out[4];
  MatQuickColor_AdvancedCM(out, colour, 4, 0, &white, 1, 0, 0);
  std::vector<uint8_t> rgb(3);
  for (int i = 0; i < 3; ++i)
    rgb[static_cast<size_t>(i)] = static_cast<uint8_t>((out[2 - i] * out[3] + 255 * (255 - out[3])) / 255);
  return rgb;
}

TEST(LayerImage, KnownPageGivesItsPlanesAndPictures) {
  // White under everything, a second white pass over the lower left quarter,
  // and cyan, magenta, yellow and black blocks in the colour layer.
  JobPlan plan = qvr::test::makePlan(2);
  plan.bands = {
      {0, 6, 0, 1200, 0, 150, 0xFF},  {1, 6, 0, 600, 0, 75, 0xAA},     {2, 2, 0, 400, 0, 50, 0xFF},
      {2, 3, 400, 400, 50, 50, 0xFF}, {2, 1, 800, 400, 100, 50, 0xFF}, {2, 0, 0, 400, 100, 50, 0xFF},
  };
  const qvr::test::WrittenJob job = qvr::test::writeJob(plan);
  ASSERT_EQ(job.result, 0);
  TempFile file(job.bytes);
  CZepFile zep(file.path());
  std::string message;
  ASSERT_EQ(loadFile(zep, &message), 0) << message;
  ASSERT_EQ(zep.mRows, 300);
  ASSERT_EQ(zep.mRowWidth, 300);
  ASSERT_EQ(zep.mLayers, 4);
  // Line 0 lands in the last row; 600-dpi lines and bytes cover two rows and
  // two columns each. Planes: 0 cyan, 1 magenta, 2 yellow, 3 black.
  struct Block {
    int row, col, plane;
  };
  const Block blocks[] = {{250, 50, 0}, {150, 150, 1}, {50, 250, 2}, {250, 250, 3}};
  for (const Block& b : blocks) {
    for (int plane = 0; plane < 4; ++plane) {
      const uint16_t expected = plane == b.plane || (b.plane == 3 && plane == 3) ? 16384 : 0;
      EXPECT_EQ(colourAt(zep, 2, b.row, b.col, plane), expected) << b.row << " " << b.col << " " << plane;
      EXPECT_EQ(colourAt(zep, 3, b.row, b.col, plane), expected);
    }
  }
  EXPECT_EQ(colourAt(zep, 2, 199, 99, 0), 0);  // the cyan block's corner neighbours
  EXPECT_EQ(colourAt(zep, 2, 200, 99, 0), 16384);
  EXPECT_EQ(colourAt(zep, 2, 200, 100, 0), 0);
  // White: full in layer 0; the half-covered second pass is doubled (kind
  // 2); the white correction factor never goes beyond full coverage.
  EXPECT_EQ(whiteAt(zep, 0, 10, 10), 16384);
  EXPECT_EQ(whiteAt(zep, 1, 200, 100), 16384);
  EXPECT_EQ(whiteAt(zep, 1, 100, 100), 0);
  EXPECT_EQ(whiteAt(zep, 1, 200, 200), 0);
  EXPECT_EQ(whiteAt(zep, 3, 100, 100), 16384);

  // The total layer's picture, written as PNG and read back.
  ASSERT_TRUE(zep.ReShow(3, 0, 0, 0, 0x00FFFFFF));
  std::vector<uint8_t> png;
  ASSERT_EQ(qvr::encodeRgbPng(pictureRgb(zep).data(), zep.mRowWidth, zep.mRows, 6, &png), 0);
  const std::filesystem::path out = std::filesystem::path(QVR7M_BINARY_DIR) / "test-output";
  std::filesystem::create_directories(out);
  FILE* f = std::fopen((out / "known_page_total.png").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  std::vector<uint8_t> rgb;
  int width = 0;
  int height = 0;
  ASSERT_EQ(qvr::decodePngToRgb(png.data(), png.size(), &rgb, &width, &height), 0);
  ASSERT_EQ(width, 300);
  ASSERT_EQ(height, 300);
  auto pixel = [&](int row, int col) {
    const size_t at = (static_cast<size_t>(row) * width + col) * 3;
    return std::vector<uint8_t>(rgb.begin() + static_cast<long>(at), rgb.begin() + static_cast<long>(at) + 3);
  };
  EXPECT_EQ(pixel(250, 50), expectedRgb(64, 0, 0, 0, 64));
  EXPECT_EQ(pixel(150, 150), expectedRgb(0, 64, 0, 0, 64));
  EXPECT_EQ(pixel(50, 250), expectedRgb(0, 0, 64, 0, 64));
  EXPECT_EQ(pixel(250, 250), expectedRgb(0, 0, 0, 64, 64));
  EXPECT_EQ(pixel(50, 50), expectedRgb(0, 0, 0, 0, 64));
  EXPECT_NE(pixel(250, 50), pixel(150, 150));

  // White view of the second white pass over a black garment: white where it
  // printed, the garment elsewhere (3 bytes per pixel).
  ASSERT_TRUE(zep.ReShow(1, 1, 0, 0, 0));
  EXPECT_EQ(zep.mPicture[3 * (200 * 300 + 100)], 255);
  EXPECT_EQ(zep.mPicture[3 * (100 * 300 + 100)], 0);
}

// One cyan byte on line `line`: the picture cells that receive it.
std::set<std::pair<int, int>> cellsOf(uint16_t h, uint16_t v, uint16_t line) {
  const auto bytes = craft::join({craft::startBlock(), craft::platen(600, 600), craft::graphicsStart(1, 0, h, v),
                                  craft::compression(0), craft::line(line), craft::raster(0x59, 0, 0, {0xFF}),
                                  craft::graphicsEnd(), craft::endBlock()});
  TempFile file(bytes);
  CZepFile zep(file.path());
  std::set<std::pair<int, int>> cells;
  EXPECT_EQ(loadFile(zep), 0);
  for (int r = 0; r < zep.mRows; ++r)
    for (int c = 0; c < zep.mRowWidth; ++c)
      if (colourAt(zep, 0, r, c, 0) != 0) {
        EXPECT_EQ(colourAt(zep, 0, r, c, 0), 2048);
        cells.insert({r, c});
      }
  return cells;
}

TEST(LayerImage, LowerResolutionsAreStretchedToThePicture) {
  using Cells = std::set<std::pair<int, int>>;
  struct Case {
    uint16_t h, v, line;
    Cells cells;
  };
  // A 1-inch platen: 150 rows; line 0 is the last row.
  const Case cases[] = {
      {1200, 1200, 0, {{149, 0}}},
      {1200, 600, 0, {{148, 0}, {149, 0}}},
      {1200, 900, 0, {{148, 0}, {149, 0}}},
      {1200, 900, 24, {{144, 0}, {145, 0}}},
      {1200, 300, 0, {{146, 0}, {147, 0}, {148, 0}, {149, 0}}},
      {600, 600, 0, {{148, 0}, {148, 1}, {149, 0}, {149, 1}}},
      {600, 600, 8, {{146, 0}, {146, 1}, {147, 0}, {147, 1}}},
  };
  for (const Case& c : cases) EXPECT_EQ(cellsOf(c.h, c.v, c.line), c.cells) << c.h << " x " << c.v << " " << c.line;
}

TEST(LayerImage, RasterLinesStayInsideTheirRowsAndPlanes) {
  using craft::join;
  const auto start = join({craft::startBlock(0x14), craft::platen(600, 600)});
  // A 1-bit layer (152 columns) followed by a 2-bit layer (300 columns):
  // the second layer's planes hold its wider rows.
  {
    const auto bytes = join({start, craft::graphicsStart(1, 1, 1200, 1200, 0), craft::graphicsEnd(),
                             craft::graphicsStart(1, 1, 1200, 1200, 5), craft::compression(0), craft::line(0),
                             craft::raster(0x59, 8 * 149, 0, {0xFF, 0xFF}), craft::raster(0x63, 8 * 149, 0, {0x55}),
                             craft::graphicsEnd(), craft::endBlock()});
    TempFile file(bytes);
    CZepFile zep(file.path());
    ASSERT_EQ(loadFile(zep), 0);
    EXPECT_EQ(zep.mRowWidth, 300);
    EXPECT_EQ(colourAt(zep, 1, 149, 299, 0), 2048);
    EXPECT_EQ(whiteAt(zep, 1, 149, 298), 682);  // four small 2-bit dots: 4 x 512 / 3
  }
  // A 1-bit line running past its 152-column row does not spill into the
  // next row.
  {
    const auto bytes = join({start, craft::graphicsStart(1, 0, 1200, 1200, 0, 1, 1), craft::compression(0),
                             craft::line(8), craft::raster(0x59, 8 * 140, 0, std::vector<uint8_t>(50, 0xFF)),
                             craft::graphicsEnd(), craft::endBlock()});
    TempFile file(bytes);
    CZepFile zep(file.path());
    ASSERT_EQ(loadFile(zep), 0);
    EXPECT_EQ(zep.mRowWidth, 152);
    EXPECT_EQ(colourAt(zep, 0, 1, 151, 0), 2048);
    for (int c = 0; c < 152; ++c) EXPECT_EQ(colourAt(zep, 0, 2, c, 0), 0) << c;
  }
  // White lines in a layer without white, special planes in a four-plane
  // job, zlib lines and a trailing PackBits control byte.
  {
    const auto bytes = join({start, craft::graphicsStart(1, 0, 1200, 1200, 0, 1, 1), craft::line(0),
                             craft::raster(0x63, 0, 0, {0x00, 0xFF, 0x80}), craft::raster(0xAB, 0, 0, {0x00, 0xFF}),
                             craft::raster(0x5A, 0, 0, {0x00, 0xFF, 0x80}), craft::compression(2),
                             craft::raster(0x59, 0, 0, {1, 2, 3, 4}), craft::graphicsEnd(), craft::endBlock()});
    TempFile file(bytes);
    CZepFile zep(file.path());
    std::string message;
    ASSERT_EQ(loadFile(zep, &message), 0) << message;
    EXPECT_EQ(zep.whitePlane(0), nullptr);
    EXPECT_EQ(colourAt(zep, 0, 0, 0, 1), 2048);  // magenta from the PackBits line
    EXPECT_EQ(colourAt(zep, 0, 0, 0, 0), 0);     // cyan in zlib: not decoded
  }
}

TEST(LayerImage, WhiteAdjustmentsAndRepeatedLayers) {
  // Driver settings with highlight h and the white correction bit.
  auto settings = [](uint8_t highlight, uint8_t correction) {
    std::vector<uint8_t> p(32, 0);
    p[1] = 7;
    p[15] = highlight;
    p[30] = correction;
    return craft::command(0x002D, p);
  };
  auto whiteLayer = [](uint8_t kind, uint8_t plan, uint8_t step, uint8_t repeat) {
    auto gs = craft::graphicsStart(0, kind, 1200, 1200, 0, repeat, 1);
    gs[8 + 2] = plan;
    gs[8 + 14] = static_cast<uint8_t>(step << 1);
    return craft::join(
        {gs, craft::compression(0), craft::line(0), craft::raster(0x63, 0, 0, {0xAA}), craft::graphicsEnd()});
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
    uint16_t layer0;
    uint16_t total;
  };
  const Case cases[] = {
      {"plain", craft::join({settings(0, 0), whiteLayer(1, 0, 0, 1)}), 1024, 1024},
      {"printed twice", craft::join({settings(0, 0), whiteLayer(2, 0, 0, 1)}), 2048, 2048},
      {"highlight 8 with a plan code", craft::join({settings(8, 0), whiteLayer(1, 8, 0, 1)}), 1280, 1280},
      {"highlight 8, plan code 59", craft::join({settings(8, 0), whiteLayer(1, 59, 0, 1)}), 1024, 1024},
      {"white pass step 4", craft::join({settings(0, 0), whiteLayer(1, 0, 4, 1)}), 1536, 1536},
      {"white correction", craft::join({settings(0, 1), whiteLayer(1, 0, 0, 1)}), 1077, 1077},
      {"repeated layer", craft::join({settings(0, 0), whiteLayer(1, 0, 0, 3)}), 1024, 3072},
  };
  for (const Case& c : cases) {
    const auto bytes = craft::join({craft::startBlock(0x04), craft::platen(600, 600), c.body, craft::endBlock()});
    TempFile file(bytes);
    CZepFile zep(file.path());
    ASSERT_EQ(loadFile(zep), 0) << c.what;
    EXPECT_EQ(whiteAt(zep, 0, 0, 0), c.layer0) << c.what;
    EXPECT_EQ(whiteAt(zep, 1, 0, 0), c.total) << c.what;
  }
}

// Records which member a picture was made with.
int gMember = -1;
template <int N>
void recordMember(uint8_t* out, const uint8_t*, int, int, const uint8_t*, int count, signed char, uint32_t) {
  gMember = N;
  std::memset(out, 0, static_cast<size_t>(count) * 3);
}

TEST(LayerImage, PictureMemberIsChosenFromTheGivenSet) {
  const qvr::PreviewColourSet recorder = {recordMember<0>, recordMember<1>, recordMember<2>,
                                          recordMember<3>, recordMember<4>, recordMember<5>};
  struct Case {
    uint8_t inkFlags;
    uint16_t hDpi;
    uint8_t materialBlackOff;
    uint8_t greyLut;
    int member;
  };
  const Case cases[] = {
      {0x10, 600, 0, 0, 0}, {0x10, 1200, 0, 1, 3}, {0x14, 600, 1, 0, 0},  {0x14, 1200, 1, 1, 3},
      {0x14, 600, 0, 0, 1}, {0x14, 600, 0, 1, 2},  {0x14, 1200, 0, 0, 4}, {0x14, 1200, 0, 1, 5},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> ds(32, 0);
    ds[11] = c.materialBlackOff;
    ds[12] = c.greyLut;
    const auto bytes = craft::join({craft::startBlock(c.inkFlags), craft::command(0x002D, ds), craft::platen(600, 600),
                                    craft::graphicsStart(1, 1, c.hDpi, 1200), craft::graphicsEnd(), craft::endBlock()});
    TempFile file(bytes);
    CZepFile zep(file.path());
    ASSERT_EQ(loadFile(zep), 0);
    gMember = -1;
    EXPECT_TRUE(zep.ReShow(0, 0, 0, 0, 0, recorder));
    EXPECT_EQ(gMember, c.member) << int{c.inkFlags} << " " << c.hDpi << " " << int{c.materialBlackOff} << " "
                                 << int{c.greyLut};
  }
  CZepFile none("unused");
  EXPECT_FALSE(none.ReShow(0, 0, 0, 0, 0, recorder));
}

}  // namespace
