// QVExtractData: every field of the record at its byte offset, the preview
// PNG read back with libpng, the fits into limits, and the failure codes.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "library/jobfile/image_files_fixture.h"
#include "library/jobfile/job_files_fixture.h"
#include "library/jobfile/zep_file.h"
#include "platform/byte_order.h"
#include "qvr7m_job_file.h"

namespace {

using qvr::test::TempDir;
using qvr::test::TempFile;
namespace craft = qvr::test::craft;

// Decoded preview PNG. `ok` turns true only when the image is 8-bit RGBA and its pixels were read.
// `unit` stays -1 when libpng finds no pHYs chunk to report.
struct Png {
  bool ok = false;
  uint32_t width = 0, height = 0;
  png_uint_32 xPpm = 0, yPpm = 0;
  int unit = -1;
  std::vector<uint8_t> rgba;  // top-down
};

// Reads the header to get the size and the pHYs resolution. Pixels are decoded only for 8-bit
// RGBA. Any other format returns with `ok` false and `rgba` empty, so callers check `ok` before
// comparing pixels.
Png readPng(const std::string& path) {
  Png p;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return p;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  p.width = png_get_image_width(png, info);
  p.height = png_get_image_height(png, info);
  png_get_pHYs(png, info, &p.xPpm, &p.yPpm, &p.unit);
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_RGBA && png_get_bit_depth(png, info) == 8) {
    // Widened to `size_t` before multiplying, so width * height * 4 does not overflow 32 bits.
    p.rgba.resize(std::size_t{p.width} * p.height * 4);
    std::vector<png_bytep> rows;
    // Every row pointer points into the one buffer, row y at byte y * width * 4. `png_read_image`
    // therefore fills `rgba` top-down and row-major, with no gaps.
    for (uint32_t y = 0; y < p.height; ++y) rows.push_back(p.rgba.data() + std::size_t{y} * p.width * 4);
    png_read_image(png, rows.data());
    p.ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return p;
}

// Runs the external pngcheck tool quietly through the shell, with its output discarded. The file
// counts as accepted only when the exit status is 0.
bool pngcheckAccepts(const std::string& path) {
  return std::system(("pngcheck -q '" + path + "' > /dev/null 2>&1").c_str()) == 0;
}

// Sets distinct non-default values so each can be recognised in the record. Tolerance 7,
// saturation 3, brightness 2, contrast 1, cyan balance -2, black balance 4 and copies 3 are the
// literals that `EveryFieldLandsAtItsOffset` checks at 188, 191, 192, 193, 194, 206 and 223.
_QVR7M_OPTION jobOption(uint8_t inkMode) {
  _QVR7M_OPTION o = qvr::test::pageOption(inkMode);
  o.copies = 3;
  std::strcpy(o.jobName, "info job");
  o.inkVolume = 8;
  o.whiteEnhance = 4;
  o.antiBlur = 1;
  o.transparentOn = 1;
  o.transparentColor = 0x00102030;
  o.tolerance = 7;
  o.saturation = 3;
  o.brightness = 2;
  o.contrast = 1;
  o.cyanBalance = -2;
  o.blackBalance = 4;
  o.uniDirection = 1;
  return o;
}

// Holds the result code, the record, and a byte copy of the record, so fields can be checked by
// byte offset rather than by member name.
struct Extracted {
  int result;
  _JOB_FILE_INFO info;
  uint8_t raw[sizeof(_JOB_FILE_INFO)];
};

Extracted extract(const char* job, const char* png = nullptr, uint64_t limit = 0) {
  Extracted e{};
  // The record is prefilled with 0xAB so any byte `QVExtractData` leaves unwritten stays visibly
  // non-zero. A missing terminator or a skipped field cannot pass on a lucky zero.
  std::memset(&e.info, 0xAB, sizeof e.info);
  // `limit` packs the height limit in the high 32 bits and the width limit in the low 32, as the
  // tests below build it.
  e.result = QVExtractData(job, &e.info, png, limit);
  std::memcpy(e.raw, &e.info, sizeof e.raw);
  return e;
}

// Checks each ink mode 0 to 3 on a 64 x 40 pipeline job. Each offset is compared with the value
// `CZepFile` loads from the same file, or with a literal from `jobOption`. The 32-bit fields are
// little-endian and start at odd offsets such as 169 and 211.
TEST(JobInfo, EveryFieldLandsAtItsOffset) {
  for (uint8_t inkMode : {0, 1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << "ink mode " << int{inkMode});
    const qvr::test::WrittenJob job = qvr::test::pipelineJob(jobOption(inkMode), 64, 40);
    ASSERT_EQ(job.result, 0);
    TempFile file(job.bytes);
    const Extracted e = extract(file.path());
    ASSERT_EQ(e.result, 0);
    CZepFile zep(file.path());
    char message[64];
    uint32_t background = 0;
    // The `zep` members hold the job's values only after `LoadData` succeeds, so every comparison
    // below depends on this call.
    ASSERT_EQ(zep.LoadData(message, 0, &background, 0, 0, 0, 0), 0);
    const uint8_t* r = e.raw;
    EXPECT_STREQ(reinterpret_cast<const char*>(r), "info job");
    char date[20] = {};
    // The format "%d/%m/%Y %H:%M" always gives 2+1+2+1+4+1+2+1+2 = 16 characters, which is what
    // the length check below confirms.
    std::strftime(date, sizeof date, "%d/%m/%Y %H:%M", zep.jobDate());
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 128), date);
    EXPECT_EQ(std::strlen(date), 16u);
    EXPECT_EQ(r[148], zep.mPrintMethod);
    EXPECT_STREQ(reinterpret_cast<const char*>(r + 149), zep.mPlatenName);
    EXPECT_EQ(r[157], zep.mPlatenHeightGiven);
    EXPECT_EQ(r[158], zep.mPlatenHeightIndex);
    const uint8_t expectedInk[] = {0, 1, 2, 3};
    EXPECT_EQ(r[159], expectedInk[inkMode]);
    EXPECT_EQ(r[160], zep.mFinishingLevel);
    EXPECT_EQ(r[161], 1);  // "1212"
    EXPECT_EQ(r[162], zep.mEco);
    EXPECT_EQ(r[163], zep.mInkVolume);
    EXPECT_EQ(r[164], zep.mBlackEnhance);
    EXPECT_EQ(r[165], zep.mHighlight);
    EXPECT_EQ(r[166], zep.mMask);
    EXPECT_EQ(r[167], zep.mWhiteEnhance);
    EXPECT_EQ(r[168], zep.mAntiBlur);
    // `load_le32` reads the bytes in little-endian order without an aligned load, so the check
    // does not depend on the host's byte order.
    EXPECT_EQ(qvr::load_le32(r + 169), static_cast<uint32_t>(zep.GetPrintTime()));
    EXPECT_EQ(qvr::load_le32(r + 173), static_cast<uint32_t>(zep.mWhiteness));
    EXPECT_EQ(r[177], zep.mDivide);
    EXPECT_EQ(r[178], zep.mDivideSpan);
    EXPECT_EQ(r[179], zep.mPause);
    EXPECT_EQ(r[180], zep.mPauseSpan);
    // The record stores the inverse of `mMaterialBlackOff`. The next byte is 1 whenever
    // `mMultiplePass` is 2 or more.
    EXPECT_EQ(r[181], zep.mMaterialBlackOff == 0 ? 1 : 0);
    EXPECT_EQ(r[182], zep.mMultiplePass >= 2 ? 1 : 0);
    // Colour-only jobs are normalised without transparency.
    EXPECT_EQ(r[183], inkMode == 1 || inkMode == 2 ? 1 : 0);
    EXPECT_EQ(qvr::load_le32(r + 184), zep.mTransparentColour);
    // This byte and those at 191 to 193 come from `jobOption` (tolerance 7, saturation 3,
    // brightness 2, contrast 1), not from `zep` members.
    EXPECT_EQ(r[188], 7);
    EXPECT_EQ(r[189], zep.mMinimumWhite);
    EXPECT_EQ(r[190], zep.mChoke);
    EXPECT_EQ(r[191], 3);
    EXPECT_EQ(r[192], 2);
    EXPECT_EQ(r[193], 1);
    // The balance is cast back to `int32_t` so the stored two's-complement value compares equal to
    // -2.
    EXPECT_EQ(static_cast<int32_t>(qvr::load_le32(r + 194)), -2);
    EXPECT_EQ(static_cast<int32_t>(qvr::load_le32(r + 198)), zep.mMagentaBalance);
    EXPECT_EQ(static_cast<int32_t>(qvr::load_le32(r + 202)), zep.mYellowBalance);
    EXPECT_EQ(static_cast<int32_t>(qvr::load_le32(r + 206)), 4);
    EXPECT_EQ(r[210], 1);
    EXPECT_EQ(qvr::load_le32(r + 211), zep.mColourInk);
    EXPECT_EQ(qvr::load_le32(r + 215), zep.mWhiteInk);
    EXPECT_EQ(qvr::load_le32(r + 219), zep.mFinishingInk);
    EXPECT_EQ(qvr::load_le32(r + 223), 3u);
  }
}

// A small crafted colour job: ink flags, one layer with one raster line, an
// optional header.
std::vector<uint8_t> craftedJob(uint8_t inkFlags, const std::vector<uint8_t>& header = {}, uint16_t platenWidth = 1200,
                                uint16_t platenHeight = 1200) {
  return craft::join(
      {std::vector<uint8_t>(16, 0), craft::startBlock(inkFlags), craft::platen(platenWidth, platenHeight), header,
       craft::command(0x0008, std::vector<uint8_t>(8, 0)), craft::graphicsStart(1, 0), craft::compression(0),
       craft::line(0), craft::raster(0x0057, 0, 0, {0xFF, 0xF0}), craft::graphicsEnd(),
       craft::dotCounts({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 12, 0, 0}}, 0, 5),
       craft::endBlock(), std::vector<uint8_t>(16, 0)});
}

// Ink flags 0x10 and 0x30 map to mode 0, 0x04 to 1, 0x14 to 2, and 0x00 to 4. The same job with
// header commands then tests how the name and platen name are truncated.
TEST(JobInfo, InkModeRuleAndCraftedTexts) {
  struct Case {
    uint8_t flags;
    uint8_t inkMode;
  };
  // Colour with finishing fluid takes the "colour bit set" branch; no ink at all gives 4.
  for (const Case& c : {Case{0x10, 0}, Case{0x30, 0}, Case{0x14, 2}, Case{0x04, 1}, Case{0x00, 4}}) {
    SCOPED_TRACE(testing::Message() << "flags " << int{c.flags});
    TempFile file(craftedJob(c.flags));
    const Extracted e = extract(file.path());
    ASSERT_EQ(e.result, 0);
    EXPECT_EQ(e.raw[159], c.inkMode);
    // A job without driver settings has no date.
    EXPECT_EQ(e.raw[128], 0);
  }
  // A full-length name and platen name come back terminated and whole
  // characters only.
  std::string name(125, 'n');
  name += "\xC3\xA9\xC3\xA9";  // 129 bytes: the reader keeps 127
  TempFile named(
      craftedJob(0x10, craft::join({craft::command(0x0034, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}),
                                    craft::command(0x0022, std::vector<uint8_t>(name.begin(), name.end()))})));
  const Extracted e = extract(named.path());
  ASSERT_EQ(e.result, 0);
  // The platen command carries 8 bytes 'A' to 'H'. Only 7 come back, which leaves room for the
  // terminator.
  EXPECT_STREQ(e.info.platenName, "ABCDEFG");
  EXPECT_LE(std::strlen(e.info.jobName), 127u);
  // Only the 125-byte ASCII prefix is pinned. How much of the two 2-byte characters survives is
  // left to the length limit checked above.
  EXPECT_EQ(std::string(e.info.jobName).substr(0, 125), name.substr(0, 125));
}

// The PNG written by `QVExtractData` must match the picture `ReShow` draws from all layers over
// the same underlying colour, in size, resolution and every pixel.
TEST(JobInfo, PreviewPngMatchesTheReadersPicture) {
  TempDir dir;
  const qvr::test::WrittenJob job = qvr::test::pipelineJob(jobOption(2), 64, 40);
  ASSERT_EQ(job.result, 0);
  TempFile file(job.bytes);
  // The upper-case ".PNG" extension is accepted here, while ".jpg" in `FailureCodes` is refused.
  const std::string png = dir.file("preview.PNG");
  ASSERT_EQ(extract(file.path(), png.c_str()).result, 0);
  EXPECT_TRUE(pngcheckAccepts(png));
  const Png p = readPng(png);
  ASSERT_TRUE(p.ok);

  CZepFile zep(file.path());
  char message[64];
  uint32_t background = 0;
  ASSERT_EQ(zep.LoadData(message, 0, &background, 0, 0, 0, 0), 0);
  // When transparency is on, the transparent colour lies under the picture; otherwise the job's
  // background does.
  const uint32_t under = zep.mTransparentOn ? zep.mTransparentColour : background;
  ASSERT_TRUE(zep.ReShow(zep.GetLayerCount(), 0, 1, 0, under));
  ASSERT_EQ(p.width, static_cast<uint32_t>(zep.mRowWidth));
  ASSERT_EQ(p.height, static_cast<uint32_t>(zep.mRows));
  EXPECT_EQ(p.unit, PNG_RESOLUTION_METER);
  const uint32_t dpiX = static_cast<uint32_t>(zep.mHorizontalDpi / 8);
  // Pixels per metre are dots per inch divided by 0.0254, rounded. For example, 300 dpi gives
  // 11811.02, stored as 11811.
  EXPECT_EQ(p.xPpm, static_cast<png_uint_32>(dpiX / 0.0254 + 0.5));
  // Picture rows are bottom-up B, G, R, A; the PNG's top-down R, G, B, A.
  bool same = true;
  for (uint32_t y = 0; y < p.height && same; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) {
      // PNG row y comes from picture row height-1-y. With height 40, PNG row 0 reads picture row
      // 39.
      const uint8_t* b = zep.mPicture + (std::size_t{p.height - 1 - y} * p.width + x) * 4;
      const uint8_t* q = p.rgba.data() + (std::size_t{y} * p.width + x) * 4;
      // Byte order B, G, R, A in the picture becomes R, G, B, A in the PNG, so bytes 0 and 2 swap
      // places.
      if (q[0] != b[2] || q[1] != b[1] || q[2] != b[0] || q[3] != b[3]) same = false;
    }
  }
  EXPECT_TRUE(same);
}

// Expected sizes keep the aspect ratio, and a limit of 0 leaves that side free. For a 64 x 40
// preview, a 32 x 0 limit gives 32 x 20, 0 x 10 gives 16 x 10, and 64 x 1 gives max(64/40, 1) = 1
// column of one row.
TEST(JobInfo, PreviewsAreFittedIntoTheLimits) {
  TempDir dir;
  const qvr::test::WrittenJob job = qvr::test::pipelineJob(jobOption(0), 64, 40);
  ASSERT_EQ(job.result, 0);
  TempFile file(job.bytes);
  const std::string png = dir.file("fit.png");
  ASSERT_EQ(extract(file.path(), png.c_str()).result, 0);
  const Png own = readPng(png);
  ASSERT_TRUE(own.ok);
  const uint64_t w = own.width;
  const uint64_t h = own.height;
  struct Case {
    uint64_t limitWidth, limitHeight;
    uint32_t width, height;
  };
  const Case cases[] = {
      {w, h, static_cast<uint32_t>(w), static_cast<uint32_t>(h)},                        // fits: copied
      {w / 2, 0, static_cast<uint32_t>(w / 2), static_cast<uint32_t>(h * (w / 2) / w)},  // width limit
      {0, h / 4, static_cast<uint32_t>(h / 4 * w / h), static_cast<uint32_t>(h / 4)},    // height limit
      {w, 1, static_cast<uint32_t>(std::max<uint64_t>(w / h, 1)), 1},                    // one row
      {1, 1, 1, 1},                                                                      // never below 1 x 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limitWidth << " x " << c.limitHeight);
    // The height limit is shifted into the high 32 bits and ORed with the width limit.
    ASSERT_EQ(extract(file.path(), png.c_str(), c.limitHeight << 32 | c.limitWidth).result, 0);
    const Png p = readPng(png);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_TRUE(pngcheckAccepts(png));
  }

  // 2-bit jobs are halved in width.
  qvr::test::JobPlan plan = qvr::test::makePlan(2);
  // BH4 binarization makes the job two-bit, so the preview is expected at half the bitmap's width
  // (`mRowWidth` / 2) and its full height.
  plan.output.binarization = BINARIZATION_BH4;
  plan.bands = {{2, 0, 3, 40, 1, 20, 0xA5}};
  const qvr::test::WrittenJob twoBit = qvr::test::writeJob(plan);
  ASSERT_EQ(twoBit.result, 0);
  TempFile twoBitFile(twoBit.bytes);
  CZepFile zep(twoBitFile.path());
  char message[64];
  uint32_t background = 0;
  ASSERT_EQ(zep.LoadData(message, 0, &background, 0, 0, 0, 0), 0);
  ASSERT_EQ(extract(twoBitFile.path(), png.c_str()).result, 0);
  const Png half = readPng(png);
  EXPECT_EQ(half.width, static_cast<uint32_t>(zep.mRowWidth / 2));
  EXPECT_EQ(half.height, static_cast<uint32_t>(zep.mRows));
}

// Each failure maps to its own code, and a bad preview name still leaves the record filled.
TEST(JobInfo, FailureCodes) {
  TempDir dir;
  TempFile good(craftedJob(0x10));
  // -2305 after the record was filled.
  Extracted e = extract(good.path(), dir.file("preview.jpg").c_str());
  EXPECT_EQ(e.result, -2305);
  // The byte is 0, not the 0xAB prefill, so the record was written before the preview name was
  // refused.
  EXPECT_EQ(e.raw[159], 0);
  EXPECT_EQ(extract(good.path(), dir.file("none/preview.png").c_str()).result, -2304);
  EXPECT_EQ(extract(dir.file("missing.zeq7").c_str()).result, -2201);
  EXPECT_EQ(extract(nullptr).result, -2201);
  _JOB_FILE_INFO info;
  EXPECT_EQ(QVExtractData(good.path(), nullptr, nullptr, 0), -2201);
  std::vector<uint8_t> damaged = craftedJob(0x10);
  // Removing 40 bytes drops the 16 trailing zeros and 24 bytes of the end of the job, so reading
  // it fails with -2201.
  damaged.resize(damaged.size() - 40);
  TempFile cut(damaged);
  EXPECT_EQ(QVExtractData(cut.path(), &info, nullptr, 0), -2201);
  // A platen too low for one picture row: the reader announces a picture
  // it never drew.
  for (const auto& [w, h] : {std::pair{1200, 3}, std::pair{1200, 0}}) {
    // Platen heights 3 and 0 each make the reader announce a picture it never drew, so extraction
    // returns -2202.
    TempFile empty(craftedJob(0x10, {}, static_cast<uint16_t>(w), static_cast<uint16_t>(h)));
    EXPECT_EQ(QVExtractData(empty.path(), &info, nullptr, 0), -2202) << w << " x " << h;
  }
}

}  // namespace

namespace {

// A small white-and-colour job of 2-bit dots whose picture (the bitmap with
// its width halved) is square.
struct TwoBitJob {
  // The 2-bit job's bytes plus the bitmap width, row count and horizontal resolution that
  // `CZepFile` reports for it.
  std::vector<uint8_t> bytes;
  uint32_t sourceWidth = 0, sourceHeight = 0;
  int horizontalDpi = 0;
};

// Writes the plan, then loads the result once to record its sizes and resolution for the tests.
// The job's bytes are the only thing kept from the writer.
TwoBitJob squareTwoBitJob() {
  qvr::test::JobPlan plan = qvr::test::makePlan(2, 1, 1);
  plan.output.binarization = BINARIZATION_BH4;
  plan.bands = {{2, 0, 3, 40, 1, 20, 0xA5}};
  TwoBitJob j;
  const qvr::test::WrittenJob w = qvr::test::writeJob(plan);
  EXPECT_EQ(w.result, 0);
  j.bytes = w.bytes;
  TempFile file(j.bytes);
  CZepFile zep(file.path());
  char message[64];
  uint32_t background = 0;
  EXPECT_EQ(zep.LoadData(message, 0, &background, 0, 0, 0, 0), 0);
  // At least one 2-bit dot count must be non-zero, so the job really takes the 2-bit path.
  EXPECT_NE(zep.mWhiteDots2Bit | zep.mColourDots2Bit, 0);
  j.sourceWidth = static_cast<uint32_t>(zep.mRowWidth);
  j.sourceHeight = static_cast<uint32_t>(zep.mRows);
  j.horizontalDpi = zep.mHorizontalDpi;
  return j;
}

}  // namespace

TEST(JobInfo, TwoBitPreviewsAreNeverEnlarged) {
  TempDir dir;
  const TwoBitJob job = squareTwoBitJob();
  const uint32_t w = job.sourceWidth / 2;  // the target: half the bitmap's width
  const uint32_t h = job.sourceHeight;
  ASSERT_EQ(w, h) << "the picture must be square";
  ASSERT_GT(w, 4u);
  TempFile file(job.bytes);
  const std::string png = dir.file("two_bit.png");
  struct Case {
    uint64_t limitWidth, limitHeight;
    uint32_t width, height;
  };
  const uint64_t huge = uint64_t{1} << 31;
  // A limit only ever shrinks the target. With {huge, h/4}, the 2^31 width limit is loose, so the
  // height decides and the square picture becomes w/4 x h/4.
  const Case cases[] = {
      {0, 0, w, h},              // no limit: the target
      {huge, huge, w, h},        // a fitted size of 2^31 x 2^31 would wrap
      {4000, 4000, w, h},        // a limit above the target does not enlarge it
      {w, h, w, h},              // exactly the target
      {w / 2, 0, w / 2, h / 2},  // a smaller limit is fitted into
      {huge, h / 4, w / 4, h / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limitWidth << " x " << c.limitHeight);
    std::remove(png.c_str());
    // The old PNG is removed first, so a file left by the previous case cannot pass for this one.
    ASSERT_EQ(extract(file.path(), png.c_str(), c.limitHeight << 32 | c.limitWidth).result, 0);
    const Png p = readPng(png);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    // The picture's physical width is the platen's: its x resolution counts
    // the picture's own columns, half the bitmap's.
    const uint32_t dpiX = static_cast<uint32_t>(job.horizontalDpi / 8) * c.width / w;
    EXPECT_EQ(p.unit, PNG_RESOLUTION_METER);
    // If `horizontalDpi` / 8 is 600, the w/2 case expects 300 dpi. That is 300 / 0.0254, rounded
    // to 11811 pixels per metre.
    EXPECT_EQ(p.xPpm, static_cast<png_uint_32>(dpiX / 0.0254 + 0.5));
  }
}
