// The raster loop: bands of a raster page, its placement on the platen, and
// the raster streams it refuses.
#include "filter/raster_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include "filter/filter_fixture.h"

namespace qvr::test {
namespace {

// 7x8 platen: 4200 x 4800 pixels, 504 x 576 points.
constexpr int kWidth = 4200;
constexpr int kHeight = 4800;
constexpr unsigned kFullBox[4] = {0, 0, 504, 576};

// Stores a number a stream may hold in an enum field of the header, without
// ever making it a value of the enum type.
template <typename Enum>
void setRawEnum(Enum& field, uint32_t value) {
  static_assert(sizeof field == sizeof value);
  std::memcpy(&field, &value, sizeof value);
}

filter::RasterResult run(const cups_page_header2_t& header, BandRecorder& target, int linesWritten = -1) {
  TempFolder folder;
  const std::string path = folder.path() + "/page.ras";
  EXPECT_TRUE(writeRaster(path, header, linesWritten));
  return filter::processRaster(path.c_str(), target);
}

TEST(RasterReader, FullPageIsSentInBandsOf600Lines) {
  for (const auto& [height, expected] : std::vector<std::pair<unsigned, std::vector<std::pair<int, int>>>>{
           {100, {{0, 100}}}, {1250, {{0, 600}, {600, 600}, {1200, 50}}}}) {
    BandRecorder target(kWidth, kHeight);
    const auto result = run(rgbHeader(kWidth, height, 504, 576, kFullBox), target);
    EXPECT_FALSE(result.refused);
    EXPECT_EQ(result.code, 0);
    std::vector<std::pair<int, int>> got;
    for (const auto& b : target.bands) got.emplace_back(b.firstLine, b.lines);
    EXPECT_EQ(got, expected) << height;
  }
}

TEST(RasterReader, NarrowImageIsPlacedOnAWhitePlatenBand) {
  // The image filter's crop: 3200 x 700 pixels at 60 pt from the left and
  // 24 pt from the top of the page.
  const unsigned box[4] = {60, 576 - 24 - 84, 444, 576 - 24};
  BandRecorder target(kWidth, kHeight);
  const auto result = run(rgbHeader(3200, 700, 504, 576, box), target);
  ASSERT_FALSE(result.refused);
  ASSERT_EQ(target.bands.size(), 2u);
  EXPECT_EQ(target.bands[0].firstLine, 200);
  EXPECT_EQ(target.bands[1].firstLine, 800);
  EXPECT_EQ(target.bands[1].lines, 100);
  const int left = 500;
  for (const auto& band : target.bands) {
    ASSERT_EQ(band.width, kWidth);
    for (int row = 0; row < band.lines; ++row) {
      const unsigned y = static_cast<unsigned>(band.firstLine - 200 + row);
      const uint8_t* line = band.rows.data() + static_cast<std::size_t>(row) * kWidth * 3;
      for (int x : {0, left - 1, left + 3200, kWidth - 1}) {
        EXPECT_EQ(line[3 * x], 255);
        EXPECT_EQ(line[3 * x + 2], 255);
      }
      for (unsigned x : {0u, 1u, 3199u}) {
        for (int c = 0; c < 3; ++c) ASSERT_EQ(line[3 * (left + x) + c], rasterByte(x, y, c)) << x << "," << y;
      }
    }
  }
}

TEST(RasterReader, PlacementKeepsTheRasterOnThePlaten) {
  const unsigned box[4] = {400, 0, 504, 576};  // says 3333 px from the left
  const auto at = filter::placeRaster(rgbHeader(2000, 10, 504, 576, box), kWidth);
  EXPECT_EQ(at.left, kWidth - 2000);
  EXPECT_EQ(at.top, 0);
}

TEST(RasterReader, RefusesWhatItCannotPrint) {
  struct Case {
    const char* what;
    void (*change)(cups_page_header2_t&);
  } cases[] = {
      {"wider than the platen",
       [](cups_page_header2_t& h) { h.cupsWidth = kWidth + 1, h.cupsBytesPerLine = 3 * h.cupsWidth; }},
      {"16 bits per colour",
       [](cups_page_header2_t& h) {
         h.cupsBitsPerColor = 16, h.cupsBitsPerPixel = 48, h.cupsBytesPerLine = 6 * h.cupsWidth;
       }},
      {"CMYK",
       [](cups_page_header2_t& h) {
         h.cupsColorSpace = CUPS_CSPACE_CMYK, h.cupsBitsPerPixel = 32, h.cupsBytesPerLine = 4 * h.cupsWidth;
       }},
      {"banded", [](cups_page_header2_t& h) { h.cupsColorOrder = CUPS_ORDER_BANDED; }},
      {"padded lines", [](cups_page_header2_t& h) { h.cupsBytesPerLine += 4; }},
      {"300 dpi", [](cups_page_header2_t& h) { h.HWResolution[0] = h.HWResolution[1] = 300; }},
      // Numbers outside the enums, as a stream may hold them.
      {"colour order 16384", [](cups_page_header2_t& h) { setRawEnum(h.cupsColorOrder, 16384); }},
      {"colour space 0xFFFFFFFF", [](cups_page_header2_t& h) { setRawEnum(h.cupsColorSpace, 0xFFFFFFFF); }},
  };
  for (const auto& c : cases) {
    cups_page_header2_t header = rgbHeader(kWidth, 20, 504, 576, kFullBox);
    c.change(header);
    EXPECT_NE(filter::checkRasterHeader(header, kWidth), "") << c.what;
    BandRecorder target(kWidth, kHeight);
    const auto result = run(header, target);
    EXPECT_TRUE(result.refused) << c.what;
    EXPECT_TRUE(target.bands.empty()) << c.what;
  }
}

TEST(RasterReader, StreamCutShortEndsThePageWithWhatWasRead) {
  BandRecorder target(kWidth, kHeight);
  const auto result = run(rgbHeader(kWidth, 1250, 504, 576, kFullBox), target, 700);
  EXPECT_EQ(result.code, 0);
  ASSERT_EQ(target.bands.size(), 2u);
  EXPECT_EQ(target.bands[1].lines, 100);
}

TEST(RasterReader, BandErrorIsReturnedAtOnce) {
  BandRecorder target(kWidth, kHeight);
  target.failWith = -1603;
  EXPECT_EQ(run(rgbHeader(kWidth, 1250, 504, 576, kFullBox), target).code, -1603);
}

TEST(RasterReader, StreamsWithoutAReadablePageAreRefused) {
  TempFolder folder;
  const std::string good = folder.path() + "/good.ras";
  ASSERT_TRUE(writeRaster(good, rgbHeader(kWidth, 20, 504, 576, kFullBox)));
  std::ifstream in(good, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Headers libcups refuses itself, before the filter's own check.
  cups_page_header2_t noWidth = rgbHeader(kWidth, 20, 504, 576, kFullBox);
  noWidth.cupsWidth = 0;
  cups_page_header2_t noHeight = rgbHeader(kWidth, 0, 504, 576, kFullBox);
  cups_page_header2_t shortLines = rgbHeader(kWidth, 20, 504, 576, kFullBox);
  shortLines.cupsBytesPerLine = 3 * kWidth - 3;
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"missing", "/nonexistent/page.ras"},
      {"empty", folder.path() + "/empty"},
      {"cut inside the header", folder.path() + "/cut"},
      {"a folder", folder.path()},
      {"no width", folder.path() + "/no-width"},
      {"line bytes not fitting the width", folder.path() + "/short-lines"},
      {"no height", folder.path() + "/no-height"},
  };
  std::ofstream(cases[1].path);
  std::ofstream(cases[2].path, std::ios::binary) << bytes.substr(0, 20);
  ASSERT_TRUE(writeRaster(cases[4].path, noWidth, 0));
  ASSERT_TRUE(writeRaster(cases[5].path, shortLines, 0));
  ASSERT_TRUE(writeRaster(cases[6].path, noHeight, 0));
  for (const Case& c : cases) {
    BandRecorder target(kWidth, kHeight);
    const auto result = filter::processRaster(c.path.c_str(), target);
    EXPECT_TRUE(result.refused) << c.what;
    EXPECT_EQ(result.code, 1) << c.what;
    EXPECT_TRUE(target.bands.empty()) << c.what;
  }
}

// A raster stream of raw bytes: the sync word, then header words.
std::string rasterBytes(uint32_t sync, std::size_t headerBytes,
                        std::initializer_list<std::pair<std::size_t, uint32_t>> words, bool swapped) {
  std::string bytes(4 + headerBytes, '\0');
  const uint32_t syncWord = swapped ? __builtin_bswap32(sync) : sync;
  std::memcpy(bytes.data(), &syncWord, 4);
  for (const auto& [offset, value] : words) {
    const uint32_t v = swapped ? __builtin_bswap32(value) : value;
    std::memcpy(bytes.data() + 4 + offset, &v, 4);
  }
  return bytes;
}

// An Apple raster stream of one page header of the width and bits per pixel
// given, no height. Its line bytes are what libcups makes of these.
std::string appleRasterBytes(uint32_t width, uint8_t bitsPerPixel = 24) {
  std::string bytes("UNIRAST\0\0\0\0\1", 12);
  std::string header(32, '\0');
  header[0] = static_cast<char>(bitsPerPixel);
  for (int i = 0; i < 4; ++i) header[12 + i] = static_cast<char>(width >> (24 - 8 * i));
  return bytes + header;
}

TEST(RasterReader, LinesThatCannotFitAreRefusedBeforeLibcupsReadsTheHeader) {
  // libcups allocates a line of the header's claimed size while it reads the
  // header. Each header here has no height, which libcups itself would
  // refuse with its own words: the filter's reason shows that the header was
  // refused before libcups read it.
  constexpr std::size_t kWidthAt = offsetof(cups_page_header2_t, cupsWidth);
  constexpr std::size_t kLineAt = offsetof(cups_page_header2_t, cupsBytesPerLine);
  constexpr std::size_t kV1HeaderBytes = sizeof(cups_page_header_t);
  constexpr uint32_t kHuge = 0x55555550;  // 3 x kHuge: 0xFFFFFFF0 bytes
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"v3",
       rasterBytes(CUPS_RASTER_SYNC, sizeof(cups_page_header2_t), {{kWidthAt, kHuge}, {kLineAt, 3 * kHuge}}, false),
       "wider than the platen"},
      {"v2 swapped",
       rasterBytes(CUPS_RASTER_SYNCv2, sizeof(cups_page_header2_t), {{kWidthAt, kHuge}, {kLineAt, 3 * kHuge}}, true),
       "wider than the platen"},
      {"v1", rasterBytes(CUPS_RASTER_SYNCv1, kV1HeaderBytes, {{kWidthAt, kHuge}, {kLineAt, 3 * kHuge}}, false),
       "wider than the platen"},
      {"v2 line bytes beyond the width",
       rasterBytes(CUPS_RASTER_SYNCv2, sizeof(cups_page_header2_t), {{kWidthAt, 100}, {kLineAt, 0xFFFFFFF0}}, false),
       "Bad raster line"},
      {"Apple", appleRasterBytes(0x0AAAAAAA), "wider than the platen"},
      {"Apple, 32 bits per pixel", appleRasterBytes(100, 32), "Bad raster line"},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    const std::string path = folder.path() + "/page.ras";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    BandRecorder target(kWidth, kHeight);
    ::testing::internal::CaptureStderr();
    const auto result = filter::processRaster(path.c_str(), target);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(result.refused) << c.what;
    EXPECT_EQ(result.code, 1) << c.what;
    EXPECT_TRUE(target.bands.empty()) << c.what;
    EXPECT_EQ(said.rfind("ERROR: ", 0), 0u) << c.what << ": " << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << c.what << ": " << said;
  }
}

TEST(RasterReader, EveryStreamFormatIsReadThroughTheHeaderCheck) {
  // The bytes read ahead for the check must reach libcups unchanged, in each
  // format it reads.
  for (const cups_mode_t mode : {CUPS_RASTER_WRITE, CUPS_RASTER_WRITE_COMPRESSED, CUPS_RASTER_WRITE_APPLE}) {
    TempFolder folder;
    const std::string path = folder.path() + "/page.ras";
    cups_page_header2_t h = rgbHeader(300, 700, 504, 576, kFullBox);
    h.cupsColorSpace = CUPS_CSPACE_SRGB;
    {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      cups_raster_t* raster = cupsRasterOpen(fd, mode);
      ASSERT_NE(raster, nullptr);
      ASSERT_TRUE(cupsRasterWriteHeader2(raster, &h));
      std::vector<uint8_t> row(h.cupsBytesPerLine);
      for (unsigned y = 0; y < h.cupsHeight; ++y) {
        for (unsigned x = 0; x < h.cupsWidth; ++x)
          for (int c = 0; c < 3; ++c) row[3 * x + c] = rasterByte(x, y, c);
        ASSERT_EQ(cupsRasterWritePixels(raster, row.data(), h.cupsBytesPerLine), h.cupsBytesPerLine);
      }
      cupsRasterClose(raster);
      ::close(fd);
    }
    // Apple raster has no image box: the placement comes from what libcups
    // makes of its header.
    filter::RasterPage page;
    ASSERT_TRUE(page.open(path.c_str(), kWidth) && page.fits(kWidth)) << mode;
    const filter::Placement at = filter::placeRaster(page.header(), kWidth);
    BandRecorder target(kWidth, kHeight);
    EXPECT_EQ(page.print(target), 0) << mode;
    std::vector<std::pair<int, int>> got;
    for (const auto& b : target.bands) got.emplace_back(b.firstLine, b.lines);
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{at.top, 600}, {at.top + 600, 100}})) << mode;
    ASSERT_FALSE(target.bands.empty());
    // The last line's first and last pixel, at the raster's place.
    const auto& last = target.bands.back();
    const uint8_t* line = last.rows.data() + static_cast<std::size_t>(last.lines - 1) * kWidth * 3;
    for (unsigned x : {0u, 299u})
      for (int c = 0; c < 3; ++c) EXPECT_EQ(line[3 * (at.left + x) + c], rasterByte(x, 699, c)) << mode << " " << x;
  }
}

TEST(RasterReader, FuzzerFindingsAreRefused) {
  // Streams found by the fuzz target, on its platen of 240 pixels: lines of
  // 4 GB and 512 MB claimed by a 2.7 KB stream, and a colour order outside
  // its enum.
  for (const char* name :
       {"raster_header_4gib_line.ras", "raster_apple_header_512mib_line.ras", "raster_colour_order_enum.ras"}) {
    const std::string path = std::string(QVR7M_SOURCE_DIR) + "/tests/fixtures/filter/" + name;
    ASSERT_EQ(::access(path.c_str(), R_OK), 0) << path;
    BandRecorder target(240, 1500);
    ::testing::internal::CaptureStderr();
    const auto result = filter::processRaster(path.c_str(), target);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(result.refused) << name;
    EXPECT_EQ(result.code, 1) << name;
    EXPECT_TRUE(target.bands.empty()) << name;
    EXPECT_EQ(said.rfind("ERROR: ", 0), 0u) << name << ": " << said;
  }
}

TEST(RasterReader, PageWithoutLinesIsAnEmptyJob) {
  // A header and no pixel: the job is closed with nothing printed.
  TempFolder folder;
  const std::string path = folder.path() + "/header-only.ras";
  ASSERT_TRUE(writeRaster(path, rgbHeader(kWidth, 20, 504, 576, kFullBox), 0));
  BandRecorder target(kWidth, kHeight);
  const auto result = filter::processRaster(path.c_str(), target);
  EXPECT_FALSE(result.refused);
  EXPECT_EQ(result.code, 0);
  EXPECT_TRUE(target.bands.empty());
}

}  // namespace
}  // namespace qvr::test
