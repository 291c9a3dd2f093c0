// The job-file reader on jobs written by the job stream writer (checked
// against the independent job walker) and on damaged jobs.
#include "library/jobfile/zep_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <thread>

#include "library/jobfile/job_files_fixture.h"
#include "pipeline/image_process.h"
#include "pipeline/job_walker_fixture.h"
#include "pipeline/jobdata/job_sink.h"
#include "pipeline/jobdata/preview_fit.h"
#include "platform/byte_order.h"

namespace {

using qvr::test::JobPlan;
using qvr::test::TempFile;
namespace craft = qvr::test::craft;

// Outcome of one LoadData call. The background starts at a marker value, so a test can tell
// whether LoadData wrote it: the walker check expects the marker to survive on white jobs and
// 0xFFFFFF otherwise.
struct Loaded {
  int result = 0;
  std::string message;
  uint32_t background = 0x12345678;
};

// Calls LoadData with a zeroed 64-byte message buffer. Only analyseOnly and
// transparentAsBackground vary and every other argument is zero. The message is copied after the
// call, so a reader that writes no text gives an empty string.
Loaded load(CZepFile& zep, int8_t analyseOnly = 0, int8_t transparentAsBackground = 0) {
  Loaded l;
  char message[64] = {};
  l.result = zep.LoadData(message, 0, &l.background, analyseOnly, 0, transparentAsBackground, 0);
  l.message = message;
  return l;
}

// The TempFile lives until the return, so the file exists for the whole load. Each call builds a
// fresh reader on default arguments.
Loaded loadBytes(const std::vector<uint8_t>& bytes) {
  TempFile file(bytes);
  CZepFile zep(file.path());
  return load(zep);
}

// Checks every field the reader takes from a job against what the walker
// found in the same bytes. Any job of this system must pass: the writer
// tests' jobs here, whole pages of the image pipeline later.
void expectReaderMatchesWalk(const std::vector<uint8_t>& job) {
  // The walker must accept the job first. ASSERT in a void helper returns from the helper only, so
  // the calling loop goes on to its next case.
  const qvr::test::JobWalk walk = qvr::test::walkJob(job);
  ASSERT_TRUE(walk.ok) << walk.error;
  const qvr::test::JobSummary& s = walk.job;
  TempFile file(job);
  CZepFile zep(file.path());
  const Loaded l = load(zep);
  ASSERT_EQ(l.result, 0) << l.message;

  EXPECT_EQ(zep.mInkFlags, s.inkFlags);
  // Either bit of 0x60 doubles the planes. For example, inkFlags 0x14 gives 4 and 0x34 gives 8.
  EXPECT_EQ(zep.mPlanesPerPixel, (s.inkFlags & 0x60) != 0 ? 8 : 4);
  // One entry per repetition of each layer, then the total.
  std::vector<int> infos;
  // Builds one expected entry per repetition: g[3] repetitions of g[15] in the upper bits, plus
  // bit 0 for a nonzero g[0] and bit 1 for a nonzero g[1]. For example, g[15]=2, g[0]=1, g[1]=0
  // and g[3]=2 push 0x21 twice.
  for (const auto& layer : s.layers) {
    const uint8_t* g = layer.graphicsStart;
    for (int r = 0; r < g[3]; ++r) infos.push_back(g[15] << 4 | (g[0] ? 1 : 0) | (g[1] ? 2 : 0));
  }
  // The extra entry beyond the repetitions is the total entry checked below.
  ASSERT_EQ(zep.mLayerEntries, static_cast<int>(infos.size()) + 1);
  // A job with no layers still reports one layer.
  EXPECT_EQ(zep.GetLayerCount(), infos.size() >= 1 ? static_cast<int>(infos.size()) : 1);
  for (size_t e = 0; e < infos.size(); ++e) EXPECT_EQ(zep.GetLayerInfo(static_cast<int>(e)), infos[e]) << e;
  const bool white = (s.inkFlags & 0x0F) != 0;
  const bool colour = (s.inkFlags & 0x10) != 0;
  // Total entry: inkFlags bits from 5 up go into the upper nibble, and the low bits are 3 when the
  // job has both white and colour ink, else 2. For example, 0x14 has white (0x04) and colour
  // (0x10), so it gives 0x03.
  EXPECT_EQ(zep.GetLayerInfo(static_cast<int>(infos.size())), ((s.inkFlags >> 5) << 4) | (white && colour ? 3 : 2));
  // One plane set per layer plus the total. Every one, the total included, must have colour
  // planes, while only the total's white plane depends on white ink.
  EXPECT_EQ(zep.mLayers, static_cast<int>(s.layers.size()) + 1);
  for (int layer = 0; layer < zep.mLayers; ++layer) EXPECT_NE(zep.colourPlanes(layer), nullptr) << layer;
  EXPECT_EQ(zep.whitePlane(zep.mLayers - 1) != nullptr, white);

  EXPECT_EQ(zep.mCopies, s.copies);
  EXPECT_EQ(zep.jobName(), s.jobName);
  // Only the first 8 characters of the platen name are kept.
  EXPECT_EQ(zep.platenName(), s.platenName.substr(0, 8));
  EXPECT_EQ(zep.mWhiteInk, s.whiteAmount);
  EXPECT_EQ(zep.mColourInk, s.colourAmount);
  // Special and finishing amounts read as zero when the walker saw no such dots.
  EXPECT_EQ(zep.mSpecialInk, s.hasSpecialDots ? s.specialAmount : 0u);
  EXPECT_EQ(zep.mFinishingInk, s.hasFinishingDots ? s.finishingAmount : 0u);

  // at() throws if the walker found no 0x002D command, and gtest reports that as a failure of this
  // test. The job time is little-endian at payload offset 2.
  const std::vector<uint8_t>& ds = s.headerPayloads.at(0x002D);
  ASSERT_NE(zep.jobDate(), nullptr);
  const std::time_t t = qvr::load_le32(ds.data() + 2);
  std::tm expected{};
  localtime_r(&t, &expected);
  std::tm got = *zep.jobDate();
  // mktime normalises both broken-down times. The test therefore compares the instants they
  // describe rather than each tm field, and the copy into got is needed because mktime takes a
  // non-const pointer.
  EXPECT_EQ(std::mktime(&got), std::mktime(&expected));
  EXPECT_EQ(zep.mSaturation, ds[6]);
  EXPECT_EQ(zep.mContrast, ds[7]);
  EXPECT_EQ(zep.mInkVolume, ds[8]);
  EXPECT_EQ(zep.mMaterialBlackOff, ds[11]);
  EXPECT_EQ(zep.mMask, ds[13]);
  EXPECT_EQ(zep.mPassCount, ds[14]);
  EXPECT_EQ(zep.mHighlight, ds[15]);
  // Three bytes, lowest first, give a 24-bit colour.
  EXPECT_EQ(zep.mTransparentColour, ds[17] | ds[18] << 8 | static_cast<uint32_t>(ds[19]) << 16);
  EXPECT_EQ(zep.mTolerance, ds[20]);
  EXPECT_EQ(zep.mChoke, ds[21]);
  // Big-endian, unlike the transparent colour above.
  EXPECT_EQ(zep.mWhiteness, ds[23] << 8 | ds[24]);
  // Balances are signed bytes: 0xFE reads as -2.
  EXPECT_EQ(zep.mCyanBalance, static_cast<int8_t>(ds[25]));
  EXPECT_EQ(zep.mBlackBalance, static_cast<int8_t>(ds[31]));
  EXPECT_EQ(zep.mBrightness, ds[28]);
  const std::vector<uint8_t>& ds2 = s.headerPayloads.at(0x002C);
  EXPECT_EQ(zep.mNotHighQuality, ds2[6]);
  EXPECT_EQ(zep.mSpecialBalance1, static_cast<int8_t>(ds2[7]));
  // 0xFE in byte 21 is read as 0.
  EXPECT_EQ(zep.mWhiteCommand, ds2[21] == 0xFE ? 0 : ds2[21]);
  // DPI comes from the last layer's graphics start, big-endian at 6–7 and 8–9, and is checked only
  // when a layer exists.
  if (!s.layers.empty()) {
    const uint8_t* g = s.layers.back().graphicsStart;
    EXPECT_EQ(zep.mHorizontalDpi, g[6] << 8 | g[7]);
    EXPECT_EQ(zep.mVerticalDpi, g[8] << 8 | g[9]);
  }
  EXPECT_EQ(l.background, white ? 0x12345678u : 0xFFFFFFu);
}

// One combination of writer settings.
struct Case {
  int inkMode;
  int previewMode;
  PRINT_SUBMODE subMode;
  int8_t checksumMode;
};

// Builds a plan from makePlan's defaults and overrides the settings of the case. The finishing
// submode adds one layer of its own. A preview mode other than 0 also gets a 40 x 30 mid-grey PNG
// to embed.
JobPlan planOf(const Case& c) {
  JobPlan plan = qvr::test::makePlan(c.inkMode);
  plan.output.previewMode = static_cast<uint32_t>(c.previewMode);
  plan.print.subMode = c.subMode;
  plan.checksumMode = c.checksumMode;
  if (c.subMode == PRINT_SUBMODE_FINISHING) plan.layers.push_back(qvr::test::layerInfo(0, -1));
  if (c.previewMode != 0) {
    std::vector<uint8_t> rgb(40 * 30 * 3, 0x80);
    EXPECT_EQ(qvr::encodeRgbPng(rgb.data(), 40, 30, 9, &plan.previewPng), 0);
  }
  // Some ink in every layer.
  for (int layer = 0; layer < static_cast<int>(plan.layers.size()); ++layer) {
    const LAYER_INFO& l = plan.layers[static_cast<size_t>(layer)];
    // Colour layers and white-channel layers each get a band. The last branch covers layers with
    // neither, such as the added finishing layer, so no layer is written empty.
    if (l.colorFlag) plan.bands.push_back({layer, 2, 10, 30, 4, 20, 0xF0});
    if (l.whiteChannel1 >= 0) plan.bands.push_back({layer, 6, 0, 50, 0, 30, 0xFF});
    if (!l.colorFlag && l.whiteChannel1 < 0) plan.bands.push_back({layer, 8, 5, 5, 1, 3, 0x0F});
  }
  return plan;
}

TEST(ZepFile, EveryWrittenJobLoadsWithTheFieldsItWasWrittenWith) {
  // 4 ink modes x 3 preview modes x 3 submodes x 2 checksum modes gives 72 jobs. An ASSERT on the
  // write result ends the whole test at the first job the writer refuses.
  for (int inkMode : {0, 1, 2, 3})
    for (int previewMode : {0, 1, 2})
      for (PRINT_SUBMODE subMode : {PRINT_SUBMODE_NONE, PRINT_SUBMODE_FINISHING, PRINT_SUBMODE_SPECIAL})
        for (int8_t checksumMode : {int8_t{0}, int8_t{1}}) {
          const Case c{inkMode, previewMode, subMode, checksumMode};
          SCOPED_TRACE(testing::Message() << "ink " << inkMode << " preview " << previewMode << " submode " << subMode
                                          << " checksum " << int{checksumMode});
          const qvr::test::WrittenJob job = qvr::test::writeJob(planOf(c));
          ASSERT_EQ(job.result, 0);
          expectReaderMatchesWalk(job.bytes);
        }
}

// Whole pages of the image pipeline on the generated driver folder, one per
// kind of layer plan: the reader agrees with the walker on every one.
TEST(ZepFile, WholePagesOfThePipelineLoad) {
  ::setenv("QVR7M_DRIVER_DIR", QVR7M_BINARY_DIR "/driver/", 1);
  // Option values per page. toFile is passed to the output-info conversion, not to the options.
  struct PageCase {
    uint8_t inkMode, resolution, highlight, finishing, divide, pause;
    int toFile;
  };
  const PageCase cases[] = {
      {2, 1, 5, 0, 0, 0, 0}, {0, 3, 1, 0, 0, 0, 1}, {1, 4, 5, 0, 0, 0, 1},
      {2, 2, 3, 3, 0, 0, 0}, {2, 1, 9, 0, 1, 1, 1}, {3, 1, 1, 0, 0, 0, 0},
  };
  constexpr int kWidth = 64;
  constexpr int kHeight = 30;
  std::vector<uint8_t> rgb(kWidth * kHeight * 3);
  // A gradient that differs per channel. Red is i x 7 wrapping at 256. Green falls by 4 per
  // column, from 255 to 3 at column 63. Blue rises by 8 per row, to 232 on row 29.
  for (int i = 0; i < kWidth * kHeight; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(i * 7);
    rgb[3 * i + 1] = static_cast<uint8_t>(255 - i % kWidth * 4);
    rgb[3 * i + 2] = static_cast<uint8_t>(i / kWidth * 8);
  }
  for (const PageCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "ink " << int{c.inkMode} << " resolution " << int{c.resolution});
    _QVR7M_OPTION o{};
    o.copies = 1;
    std::strcpy(o.jobName, "whole page");
    o.pageSize = 4;
    o.inkMode = c.inkMode;
    o.resolution = c.resolution;
    o.inkVolume = 10;
    o.highlight = c.highlight;
    o.mask = 3;
    o.minWhite = 1;
    o.choke = 2;
    o.finishing = c.finishing;
    o.divide = c.divide;
    o.pause = c.pause;
    // The options must pass the check before they are modified and turned into print and output
    // info.
    ASSERT_EQ(QVR7m_CheckOption(1, o), 0);
    QVR7m_ModifyOption(&o);
    char* buffer = nullptr;
    size_t size = 0;
    // The sink writes into a growing memory buffer. buffer and size are valid only after fclose,
    // which comes after the image handle and the sink are closed, so all data has been flushed.
    FILE* out = open_memstream(&buffer, &size);
    SENDDATA_PARAM* sink = OpenSendDataParam(out);
    int err = 0;
    _IMG_PROCESS_PARAM* handle = OpenZEImgProcessParam(kWidth, QVR7m_OptionToPrintInfo(o),
                                                       QVR7m_OptionToOutputInfo(c.toFile, o), sink, ZESendData, &err);
    ASSERT_EQ(err, 0);
    const uint32_t header[4] = {0, kWidth, kHeight, 0};
    // Page order: process the rows, end the page, close the handle, then close the sink.
    EXPECT_EQ(ZEImgProcess(handle, rgb.data(), header, 0, 0, 0), 0);
    EXPECT_EQ(ZEEndPage(handle, 0), 0);
    EXPECT_EQ(CloseZEImgProcessParam(handle), 0);
    CloseZESendDataParam(sink);
    std::fclose(out);
    // The job is copied out before the memstream buffer is released with free.
    const std::vector<uint8_t> job(buffer, buffer + size);
    std::free(buffer);
    expectReaderMatchesWalk(job);
  }
  ::unsetenv("QVR7M_DRIVER_DIR");
}

// Loads with transparentAsBackground set. The expected values are those makePlan(2) writes, with
// the resolution, binarization, quality and material-black overrides above.
TEST(ZepFile, SettingsOfTheRecordsComeBack) {
  JobPlan plan = qvr::test::makePlan(2);
  plan.output.resolution = {3, 4};  // 1200 x 900
  plan.output.binarization = BINARIZATION_BH4;
  plan.output.highQuality = 0;
  plan.print.materialBlack = 1;
  const qvr::test::WrittenJob job = qvr::test::writeJob(plan);
  ASSERT_EQ(job.result, 0);
  TempFile file(job.bytes);
  CZepFile zep(file.path());
  const Loaded l = load(zep, 0, 1);
  ASSERT_EQ(l.result, 0) << l.message;
  EXPECT_EQ(l.background, 0x00336699u);  // the transparent colour as background
  EXPECT_EQ(zep.mJobWhiteKind, 2);
  EXPECT_EQ(zep.mPlatenWidth, 2.0f);
  EXPECT_EQ(zep.mPlatenHeight, 2.0f);
  EXPECT_EQ(zep.mPlatenXOffset, 108.0f);  // -600 read as an unsigned figure: 64936 / 600
  EXPECT_EQ(zep.mPlatenYOffset, 2.0f);
  EXPECT_EQ(zep.mPlatenHeightGiven, 1);
  EXPECT_EQ(zep.mPlatenHeightIndex, 3);
  EXPECT_EQ(zep.mResolutionIndex, 2);  // "1209"
  EXPECT_EQ(zep.mColourDots2Bit, 1);
  EXPECT_EQ(zep.mWhiteDots2Bit, 1);
  EXPECT_EQ(zep.mSaturation, 21);
  EXPECT_EQ(zep.mBrightness, 19);
  EXPECT_EQ(zep.mContrast, 23);
  EXPECT_EQ(zep.mCyanBalance, 2);
  EXPECT_EQ(zep.mMagentaBalance, -3);
  EXPECT_EQ(zep.mYellowBalance, 4);
  EXPECT_EQ(zep.mBlackBalance, -5);
  EXPECT_EQ(zep.mSpecialBalance1, -1);
  EXPECT_EQ(zep.mSpecialBalance2, 3);
  EXPECT_EQ(zep.mInkVolume, 8);
  EXPECT_EQ(zep.mTolerance, 11);
  EXPECT_EQ(zep.mTransparentOn, 1);
  EXPECT_EQ(zep.mWhiteness, 120);
  EXPECT_EQ(zep.mHighlight, 9);
  EXPECT_EQ(zep.mMask, 3);
  EXPECT_EQ(zep.mPassCount, 6);
  EXPECT_EQ(zep.mChoke, 4);
  EXPECT_EQ(zep.mMinimumWhite, 5);
  EXPECT_EQ(zep.mWhiteCorrection, 1);
  EXPECT_EQ(zep.mEco, 2);
  EXPECT_EQ(zep.mNonBleed, 0);
  EXPECT_EQ(zep.mNaturalColour, 1);
  EXPECT_EQ(zep.mWhiteEnhance, 7);
  EXPECT_EQ(zep.mAntiBlur, 2);
  EXPECT_EQ(zep.mWhiteCommand, 1);
  EXPECT_EQ(zep.mFinishingLevel, 2);
  EXPECT_EQ(zep.mFixedInkLimit1, 0);
  EXPECT_EQ(zep.mFixedInkLimit2, 1);
  EXPECT_EQ(zep.mUniDirectional, 1);
  EXPECT_EQ(zep.mMaterialBlackOff, 0);
  EXPECT_EQ(zep.mWhiteKeyValue, 5);
  EXPECT_EQ(zep.mNotHighQuality, 1);
  EXPECT_EQ(zep.mCopies, 3);
  EXPECT_EQ(zep.jobName(), "Garment front");
  EXPECT_EQ(zep.platenName(), "14x16");
  // 6 passes, 10 per pass, twice for uni-directional printing; finishing
  // level 2 takes one pass of its own: ((6 - 1) x 10 + 10) x 2 x 2.5.
  EXPECT_EQ(zep.GetPrintTime(), 300);
}

// With analyseOnly set, the load stops at the first graphics start. No picture is allocated, yet
// header fields such as copies have already been read, and ReShow returns false.
TEST(ZepFile, AnalyseOnlyStopsAtTheFirstGraphicsStart) {
  const qvr::test::WrittenJob job = qvr::test::writeJob(planOf({2, 0, PRINT_SUBMODE_NONE, 0}));
  TempFile file(job.bytes);
  CZepFile zep(file.path());
  const Loaded l = load(zep, 1);
  EXPECT_EQ(l.result, 0) << l.message;
  EXPECT_EQ(zep.mLayerEntries, 1);  // the first layer only, no total
  EXPECT_EQ(zep.mPicture, nullptr);
  EXPECT_EQ(zep.mCopies, 3);
  EXPECT_FALSE(zep.ReShow(0, 0, 0, 0, 0));
}

// Loads two readers whose jobs differ only in date, then checks that loading the second left the
// first reader's date as it was.
TEST(ZepFile, JobDateIsKeptPerObject) {
  JobPlan first = qvr::test::makePlan(0);
  const qvr::test::WrittenJob a = qvr::test::writeJob(first);
  // The same job a day later.
  std::vector<uint8_t> laterBytes = a.bytes;
  const qvr::test::JobWalk walk = qvr::test::walkJob(a.bytes);
  ASSERT_TRUE(walk.ok);
  size_t settingsAt = 0;
  // Keeps the offset of the last 0x002D command found. It stays 0 if there is none, and the walk
  // check above makes that unlikely to pass unnoticed.
  for (const auto& c : walk.job.commands)
    if (c.code == 0x002D) settingsAt = c.offset;
  // +8 skips the command's 8-byte frame and +2 reaches the time field read by the walker check.
  // 86400 seconds is one day.
  qvr::store_le32(laterBytes.data() + settingsAt + 8 + 2, qvr::test::kJobTime + 86400);
  TempFile fa(a.bytes);
  TempFile fb(laterBytes);
  CZepFile za(fa.path());
  CZepFile zb(fb.path());
  ASSERT_EQ(load(za).result, 0);
  const std::tm before = *za.jobDate();
  ASSERT_EQ(load(zb).result, 0);
  std::tm expected{};
  const std::time_t t = qvr::test::kJobTime;
  localtime_r(&t, &expected);
  EXPECT_EQ(za.jobDate()->tm_mday, before.tm_mday);
  EXPECT_EQ(za.jobDate()->tm_mday, expected.tm_mday);
  EXPECT_EQ(za.jobDate()->tm_hour, expected.tm_hour);
  EXPECT_NE(zb.jobDate()->tm_mday, za.jobDate()->tm_mday);
}

TEST(ZepFile, TwoThreadsLoadTwoFilesAtOnce) {
  JobPlan one = planOf({2, 0, PRINT_SUBMODE_NONE, 0});
  JobPlan two = planOf({0, 0, PRINT_SUBMODE_FINISHING, 0});
  two.print.copies = 7;
  std::snprintf(two.print.jobName, sizeof two.print.jobName, "%s", "Second job with a longer name");
  const qvr::test::WrittenJob a = qvr::test::writeJob(one);
  const qvr::test::WrittenJob b = qvr::test::writeJob(two);
  TempFile fa(a.bytes);
  TempFile fb(b.bytes);
  // What one load alone gives.
  auto summary = [](const char* path) {
    CZepFile zep(path);
    char message[64] = {};
    uint32_t background = 0;
    const int r = zep.LoadData(message, 0, &background, 0, 0, 0, 0);
    uint64_t sum = 0;
    const uint16_t* total = zep.colourPlanes(zep.mLayers - 1);
    for (size_t i = 0; total != nullptr && i < static_cast<size_t>(zep.mRowWidth) * zep.mRows * 4; ++i) {
      sum = sum * 31 + total[i];
    }
    return std::to_string(r) + "|" + std::string(zep.jobName()) + "|" + std::to_string(zep.mCopies) + "|" +
           std::to_string(zep.mLayerEntries) + "|" + std::to_string(sum);
  };
  // The baselines are taken before any thread starts.
  const std::string alone[2] = {summary(fa.path()), summary(fb.path())};
  // Each thread writes only its own row of 20 results, and both threads are joined before the rows
  // are read.
  std::string seen[2][20];
  std::thread t0([&] {
    for (auto& s : seen[0]) s = summary(fa.path());
  });
  std::thread t1([&] {
    for (auto& s : seen[1]) s = summary(fb.path());
  });
  t0.join();
  t1.join();
  for (int k = 0; k < 2; ++k)
    for (const std::string& s : seen[k]) EXPECT_EQ(s, alone[k]);
}

// Damaged and crafted files: each fails with the reader's code and message.
TEST(ZepFile, DamagedFilesFailWithTheirCodes) {
  using craft::command;
  using craft::join;
  // Blocks shared by the crafted cases.
  const auto start = craft::startBlock();
  const auto gs = craft::graphicsStart(1, 0);
  struct Damage {
    const char* what;
    std::vector<uint8_t> bytes;
    int code;
    const char* message;  // expected start of the message, "" when not checked
  };
  // 5000 zero bytes: the case expects the missing-end code (-96), unlike the empty file (-97).
  const std::vector<uint8_t> zeros(5000, 0);
  const Damage cases[] = {
      {"empty file", {}, -97, ""},
      {"zeros only", zeros, -96, "nothing job end command"},
      {"sharp command first", command(0x0005, std::vector<uint8_t>(8, 0)), -30, "sharp command without start command"},
      {"illegal first byte", {0, 0, 0x41}, -21, "illegal command 41"},
      {"illegal byte after the start", join({start, {0xC7}}), -21, "illegal command C7"},
      {"start block length 11", craft::startBlock(0x10, 1, 1, 11), -26, "illegal start command"},
      {"start block without P",
       [] {
         // The short start block case shows byte 6 holding 'P', and this replaces it with 'Q'.
         auto b = craft::startBlock();
         b[6] = 'Q';
         return b;
       }(),
       -27, "undefine start command"},
      {"two start blocks", join({start, start}), -28, "double start command"},
      {"end without start", craft::endBlock(), -29, "end command without start command"},
      {"short escape", {0x1B, '|', '1'}, -22, "incomplete escape command"},
      {"wrong escape", {0x1B, '|', '2', '0', '@'}, -23, "illegal escape command"},
      {"unknown job command", {0x1B, '|', '1', '0', '%'}, -24, "illegal job command"},
      {"short start block", {0x1B, '|', '1', '0', '@', 12, 'P'}, -25, "incomplete start command"},
      {"short end block", join({start, {0x1B, '|', '1', '0', '$', 0}}), -34, "incomplete end command"},
      {"short sharp frame", join({start, {'#', '#', 0}}), -31, "incomplete sharp command"},
      {"single sharp", join({start, {'#', 'x', 0, 5, 0, 0, 0, 8}}), -54, "illegal sharp command"},
      {"compression 3", join({start, craft::compression(3)}), -51, "undefined compress command"},
      {"platen kind 2",
       join({start,
             [] {
               // p[8] is the first payload byte after the 8-byte frame, here set to 2.
               auto p = craft::platen(600, 600);
               p[8] = 2;
               return p;
             }()}),
       -39, "undefine platen command"},
      {"head move 2", join({start, command(0x0008, {2, 0, 0, 0, 0, 0, 0, 0})}), -45, "undefine head move mode command"},
      {"print count of 4 bytes", join({start, command(0x0005, {0, 1, 0, 0})}), -40, "illegal print count command"},
      {"dot counts of 100 bytes", join({start, command(0x0053, std::vector<uint8_t>(100, 0))}), -86,
       "illegal dot count command"},
      {"truncated driver settings", join({start, craft::commandWithLength(0x002D, 32, {0, 7, 1})}), -93,
       "incomplete driver settings command"},
      {"platen name with 0xFF", join({start, command(0x0034, {'1', 0xFF, '2'})}), -94, "incomplete platen name"},
      {"unknown command past the end", join({start, craft::commandWithLength(0x0099, 1000, {1, 2, 3, 4})}), -95,
       "incomplete undefine command"},
      {"no end block", join({start, gs, craft::graphicsEnd()}), -96, "nothing job end command"},
      {"raster direction 2", join({start, craft::graphicsStart(1, 0, 600, 600, 0, 1, 2)}), -44,
       "illegal raster direction command"},
      {"raw line past the buffer",
       join({start, craft::platen(600, 600), gs, craft::compression(0), craft::line(0),
             craft::raster(0x59, 8 * 290, 0, std::vector<uint8_t>(20, 0xFF))}),
       -1079, "overflow raw raster. C"},
      {"raw line cut short",
       join({start, craft::platen(600, 600), gs, craft::compression(0),
             craft::commandWithLength(0x005A, 40, {0, 0, 0, 0, 1, 2})}),
       -1180, "incomplete raw raster. M"},
      {"PackBits repeat past the buffer",
       join({start, craft::platen(600, 600), gs, craft::line(0), craft::raster(0x58, 8 * 290, 0, {0x81, 0xFF, 0x00})}),
       -1283, "overflow compress repeat raster. Y"},
      {"PackBits literal past the buffer",
       join({start, craft::platen(600, 600), gs, craft::line(0),
             craft::raster(0x57, 8 * 295, 0, std::vector<uint8_t>(11, 9))}),
       -1384, "overflow compress raw raster. K"},
      {"PackBits literal past the command",
       join({start, craft::platen(600, 600), gs, craft::line(0), craft::raster(0x63, 0, 0, {0x05, 1, 2}),
             craft::endBlock()}),
       -2285, "incomplete compress raw raster. W4ch Normal"},
      {"raster without margins", join({start, gs, craft::commandWithLength(0x0064, 2, {0, 0})}), -2332,
       "incomplete start command W4ch Reverse"},
      {"dot count channel 9",
       join({start,
             command(0x0053,
                     [] {
                       // Byte 16 is the channel of the second 16-byte record, as in the dot-count
                       // test, and 9 is rejected.
                       std::vector<uint8_t> p(128, 0);
                       p[16] = 9;
                       return p;
                     }()),
             craft::endBlock()}),
       -35, "undefine dot count mode command"},
      // A page beyond any platen: the picture alone would take 2 GB.
      {"huge platen", join({start, craft::platen(65535, 65535), gs}), -71, "alloc DIB memory"},
  };
  // Each case gets its own file and reader.
  for (const Damage& d : cases) {
    const Loaded l = loadBytes(d.bytes);
    EXPECT_EQ(l.result, d.code) << d.what << ": " << l.message;
    // rfind(x, 0) == 0 means the message starts with x. An empty expected message therefore always
    // matches.
    EXPECT_EQ(l.message.rfind(d.message, 0), 0u) << d.what << ": " << l.message;
  }
}

TEST(ZepFile, PassedOverCommandsAndOversizedTextsLeaveTheFieldsWhole) {
  using craft::command;
  // 300 name characters plus a terminating zero, far beyond the field.
  std::vector<uint8_t> longName(300, 'n');
  longName.push_back(0);
  const auto bytes = craft::join({
      craft::startBlock(),
      command(0x0021, std::vector<uint8_t>(17, 'f')),
      command(0x0024, {4, 1}),
      command(0x0054, std::vector<uint8_t>(64, 3)),
      command(0x0065, std::vector<uint8_t>(33, 7)),
      command(0x006F, {1, 0, 0, 0}),
      command(0x0070, std::vector<uint8_t>(16, 9)),
      command(0x0071, std::vector<uint8_t>(64, 9)),
      command(0x0075, std::vector<uint8_t>(64, 9)),
      command(0x008D, std::vector<uint8_t>(8, 1)),
      {'#', '#', 0x00, 0x52},  // the reserved command is its 8-byte frame alone
      {0, 0, 0, 0},
      command(0x0022, longName),
      command(0x0006, std::vector<uint8_t>(200, 'c')),
      command(0x0034, std::vector<uint8_t>(20, 'p')),
      command(0x0005, {0, 42, 0, 0, 0, 0, 0, 0}),
      craft::endBlock(),
  });
  TempFile file(bytes);
  CZepFile zep(file.path());
  const Loaded l = load(zep);
  ASSERT_EQ(l.result, 0) << l.message;
  // Texts that fill their fields are kept whole and read no further.
  EXPECT_EQ(zep.jobName(), std::string(128, 'n'));
  EXPECT_EQ(std::string(zep.mJobComment), std::string(127, 'c'));
  EXPECT_EQ(zep.platenName(), std::string(8, 'p'));
  // Copies come from the last command, so the reader stayed aligned across every skipped command
  // and oversized text before it.
  EXPECT_EQ(zep.mCopies, 42);
}

TEST(ZepFile, MoreLayersThanAnnouncedAreCountedUpToTheLimit) {
  using craft::join;
  // The start block announces one layer; three come, each printed twice.
  std::vector<uint8_t> bytes = join({craft::startBlock(0x10, 1, 1), craft::platen(600, 600)});
  // The sixth graphicsStart argument is the repetition count, 2 here.
  for (int i = 0; i < 3; ++i) {
    const auto layer = join({craft::graphicsStart(1, 0, 600, 600, 0, 2), craft::graphicsEnd()});
    bytes.insert(bytes.end(), layer.begin(), layer.end());
  }
  const auto end = craft::endBlock();
  bytes.insert(bytes.end(), end.begin(), end.end());
  {
    TempFile file(bytes);
    CZepFile zep(file.path());
    ASSERT_EQ(load(zep).result, 0);
    // 3 layers x 2 repetitions + 1 total = 7 entries. There are 3 + 1 = 4 plane sets,
    // GetLayerCount counts the 6 repetitions, and an index past the entries gives 0.
    EXPECT_EQ(zep.mLayerEntries, 7);
    EXPECT_EQ(zep.mLayers, 4);
    EXPECT_EQ(zep.GetLayerCount(), 6);
    EXPECT_EQ(zep.GetLayerInfo(99), 0);
  }
  // A job cannot describe more than 256 layers: a file of 300 fails.
  std::vector<uint8_t> many = join({craft::startBlock(0x10, 1, 1), craft::platen(0, 0)});
  for (int i = 0; i < 300; ++i) {
    const auto layer = join({craft::graphicsStart(1, 0), craft::graphicsEnd()});
    many.insert(many.end(), layer.begin(), layer.end());
  }
  const Loaded l = loadBytes(many);
  EXPECT_EQ(l.result, -71);
  EXPECT_EQ(l.message, "too many layers");
}

TEST(ZepFile, MemoryBudgetFailsColourAndWhitePlanesWithTheirCodes) {
  const auto bytes = craft::join({craft::startBlock(0x14), craft::platen(600, 600), craft::graphicsStart(1, 1),
                                  craft::graphicsEnd(), craft::endBlock()});
  TempFile file(bytes);
  // Line buffer 300 bytes, picture 300 x 4 x 150, colour planes twice that,
  // white plane 300 x 150 values.
  const size_t line = 300;
  // 180000 bytes of picture.
  const size_t picture = 300 * 4 * 150;
  struct Budget {
    size_t bytes;
    int code;
  } budgets[] = {{line + picture - 1, -71},
                 {line + picture + 2 * picture - 1, -71},
                 {line + picture + 2 * picture + 2 * 300 * 150 - 1, -62}};
  for (const Budget& b : budgets) {
    // A fresh reader per budget, since the budget must be set before the load.
    CZepFile zep(file.path());
    zep.setMemoryBudget(b.bytes);
    const Loaded l = load(zep);
    EXPECT_EQ(l.result, b.code) << b.bytes;
    EXPECT_EQ(l.message, "alloc DIB memory");
  }
}

TEST(ZepFile, DotCountFormsGiveTheirInkAmounts) {
  // Writes record i as 16 bytes: a channel byte at 0 and three big-endian 32-bit counts at 4, 8
  // and 12.
  auto record16 = [](std::vector<uint8_t>& p, int i, uint8_t channel, uint32_t l, uint32_t m, uint32_t s) {
    p[static_cast<size_t>(16 * i)] = channel;
    qvr::store_be32(p.data() + 16 * i + 4, l);
    qvr::store_be32(p.data() + 16 * i + 8, m);
    qvr::store_be32(p.data() + 16 * i + 12, s);
  };
  struct Case {
    const char* what;
    uint16_t vDpi;
    uint8_t depth;
    std::vector<uint8_t> payload;
    uint32_t white;
    uint32_t colour;
  };
  std::vector<uint8_t> oneBit(128, 0);
  record16(oneBit, 0, 0, 100000, 0, 0);
  record16(oneBit, 4, 4, 50000, 0, 0);
  std::vector<uint8_t> twoBit(128, 0);
  record16(twoBit, 1, 1, 100000, 100000, 100000);
  record16(twoBit, 5, 5, 100000, 100000, 100000);
  // The 64-byte form mixes byte orders: a big-endian count at 4, a little-endian 16-bit value at 8
  // and a big-endian colour amount at 12.
  std::vector<uint8_t> oldForm(64, 0);
  oldForm[0] = 2;
  qvr::store_be32(oldForm.data() + 4, 100000);
  qvr::store_le16(oldForm.data() + 8, 260);
  qvr::store_be32(oldForm.data() + 12, 55);
  // The 136-byte form carries white and colour amounts at 128 and 132, and they are taken
  // unchanged.
  std::vector<uint8_t> full(136, 0);
  qvr::store_be32(full.data() + 128, 1234);
  qvr::store_be32(full.data() + 132, 567);
  const Case cases[] = {
      // (trunc(100000 x 2e-5 + 200) + 5) / 10 and (trunc(50000 x 1.6e-5 + 60) + 5) / 10
      {"1-bit at 1200 dpi", 1200, 0, oneBit, 20, 6},
      // 100000 x (4e-6 + 2e-5 + 1e-5) + 200 = 203.4; 100000 x (3.2e-6 + 1.6e-5 + 8e-6) + 60 = 62.72
      {"2-bit at 1200 dpi", 1200, 5, twoBit, 20, 6},
      // 600 dpi: 100000 x 3.8e-5 + 200 = 203.8; 50000 x 3.8e-5 + 60 = 61.9
      {"1-bit at 600 dpi", 600, 0, oneBit, 20, 6},
      // white dots and a direct colour amount: (trunc(2 + 200) + 5) / 10, (55 + 5) / 10
      {"old form", 1200, 0, oldForm, 20, 6},
      {"amounts as written", 1200, 0, full, 1234, 567},
  };
  for (const Case& c : cases) {
    // Only the vertical DPI and depth of the single layer change. The zero platen keeps the
    // picture empty.
    const auto bytes =
        craft::join({craft::startBlock(0x14), craft::platen(0, 0), craft::graphicsStart(1, 1, 1200, c.vDpi, c.depth),
                     craft::graphicsEnd(), craft::command(0x0053, c.payload), craft::endBlock()});
    TempFile file(bytes);
    CZepFile zep(file.path());
    ASSERT_EQ(load(zep).result, 0) << c.what;
    EXPECT_EQ(zep.mWhiteInk, c.white) << c.what;
    EXPECT_EQ(zep.mColourInk, c.colour) << c.what;
  }
}

TEST(ZepFile, GraphicsStartFields) {
  using craft::join;
  // Overwrites payload bytes, counted after the 8-byte frame, of a default graphics start with the
  // given DPI.
  auto gsWith = [](std::initializer_list<std::pair<int, uint8_t>> bytes, uint16_t h = 1200, uint16_t v = 1200) {
    auto c = craft::graphicsStart(1, 0, h, v);
    for (auto [at, value] : bytes) c[static_cast<size_t>(8 + at)] = value;
    return c;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> layers;
    int resolution, divide, divideSpan, pause, pauseSpan, blackEnhance, whitePassStep, multiplePass;
  };
  // The resolution index follows the DPI pair: 600 x 600 gives 0, 1200 x 1200 gives 1, 1200 x 900
  // gives 2 and 1200 x 600 gives 3. Divide and pause take their spans from byte 12 of the second
  // layer and depend on the layer before it.
  const Case cases[] = {
      {"600 x 600", gsWith({}, 600, 600), 0, 0, 0, 0, 0, 0, 0, 0},
      {"1200 x 600", gsWith({}, 1200, 600), 3, 0, 0, 0, 0, 0, 0, 0},
      {"1200 x 900", gsWith({}, 1200, 900), 2, 0, 0, 0, 0, 0, 0, 0},
      {"1200 x 1200", gsWith({{10, 2}}), 1, 0, 0, 0, 0, 0, 0, 2},
      {"black enhance 45, step 3", gsWith({{11, 1}, {12, 45}, {14, 1 | 3 << 1}}), 1, 0, 0, 0, 0, 2, 3, 0},
      {"white layer then a divide",
       join({gsWith({{0, 0}, {1, 1}}), craft::graphicsEnd(), gsWith({{1, 1}, {11, 1}, {12, 30}})}), 1, 1, 30, 0, 0, 0,
       0, 0},
      {"colour layer then a pause", join({gsWith({}), craft::graphicsEnd(), gsWith({{11, 1}, {12, 9}})}), 1, 0, 0, 1, 9,
       0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto bytes = join({craft::startBlock(0x10), craft::platen(0, 0), c.layers, craft::endBlock()});
    TempFile file(bytes);
    CZepFile zep(file.path());
    const Loaded l = load(zep);
    ASSERT_EQ(l.result, 0) << c.what << ": " << l.message;
    EXPECT_EQ(zep.mResolutionIndex, c.resolution) << c.what;
    EXPECT_EQ(zep.mDivide, c.divide) << c.what;
    EXPECT_EQ(zep.mDivideSpan, c.divideSpan) << c.what;
    EXPECT_EQ(zep.mPause, c.pause) << c.what;
    EXPECT_EQ(zep.mPauseSpan, c.pauseSpan) << c.what;
    EXPECT_EQ(zep.mBlackEnhance, c.blackEnhance) << c.what;
    EXPECT_EQ(zep.mWhitePassStep, c.whitePassStep) << c.what;
    EXPECT_EQ(zep.mMultiplePass, c.multiplePass) << c.what;
  }
}

TEST(ZepFile, PrintTimeAndErrorClasses) {
  // The reader is never loaded. The print-time fields are set directly and overwritten each round.
  CZepFile zep("unused");
  struct Time {
    int passCount, finishing, inkFlags, planCode, multiplePass, uni, expected;
  };
  const Time times[] = {
      {4, 0, 0x10, 0, 0, 0, 100},    // 4 x 10 x 2.5
      {8, 0, 0x14, 35, 0, 0, 240},   // 8 x 12
      {12, 0, 0x14, 60, 1, 0, 340},  // (4 x 14 + 80)
      {6, 3, 0x14, 59, 0, 1, 400},   // e = 2: (4 x 15 + 20) x 2
      {6, 3, 0x10, 0, 0, 0, 150},    // e = 1 without white: 5 x 10 + 10
  };
  for (const Time& t : times) {
    zep.mPassCount = t.passCount;
    zep.mFinishingLevel = t.finishing;
    zep.mInkFlags = t.inkFlags;
    zep.mWhitePlanCode = t.planCode;
    zep.mMultiplePass = t.multiplePass;
    zep.mUniDirectional = t.uni;
    EXPECT_EQ(zep.GetPrintTime(), t.expected) << t.passCount << " " << t.planCode;
  }
  // ErrMsg maps each code to a class: for example, 0 gives 0, the empty-file -97 gives 5, an
  // unopenable file's -20 gives 3, and the raster overflow -1079 gives 1.
  const std::pair<int, int> classes[] = {{0, 0},    {5, 0},    {-602, 4}, {-91, 4}, {-90, 4}, {-601, 2}, {-600, 2},
                                         {-503, 2}, {-501, 2}, {-97, 5},  {-20, 3}, {-96, 1}, {-1079, 1}};
  for (auto [code, cls] : classes) EXPECT_EQ(CZepFile::ErrMsg(code), cls) << code;
  char message[64];
  // An empty path fails with -501, a path that cannot be opened with -20.
  CZepFile empty("");
  EXPECT_EQ(empty.LoadData(message, 0, nullptr, 0, 0, 0, 0), -501);
  CZepFile missing("/nonexistent/job.zeq7");
  EXPECT_EQ(missing.LoadData(message, 0, nullptr, 0, 0, 0, 0), -20);
}

// Every cut of a real job, and seeded damage, ends in a code or a load, never
// a crash (the sanitizer builds make sure of it).
TEST(ZepFile, CutAndDamagedJobsNeverCrash) {
  // Compression, a finishing layer, preview and checksum together, so cuts fall into many kinds of
  // command.
  JobPlan plan = planOf({2, 2, PRINT_SUBMODE_FINISHING, 1});
  plan.print.compressionType = 1;
  plan.print.platenWidth = 600;
  plan.print.platenHeight = 600;
  plan.output.resolution = {3, 3};
  const qvr::test::WrittenJob job = qvr::test::writeJob(plan);
  ASSERT_EQ(job.result, 0);
  // The whole job must load, so every failure below comes from the cut or the damage.
  ASSERT_EQ(loadBytes(job.bytes).result, 0);
  // Cuts and damage stay within the bytes before the end block plus 16 more.
  const size_t used = qvr::test::walkJob(job.bytes).job.endBlockOffset + 16;
  // Every cut through the header, then cuts through the layers (the fuzz
  // target takes damage further).
  for (size_t n = 0; n < used; n += (n < 2432 ? 401 : n < 3200 ? 1 : 41)) {
    const Loaded l = loadBytes(std::vector<uint8_t>(job.bytes.begin(), job.bytes.begin() + static_cast<long>(n)));
    EXPECT_LT(l.result, 0) << n;
  }
  // A fixed seed makes each run damage the same bytes.
  std::mt19937 random(20240611);
  for (int round = 0; round < 250; ++round) {
    std::vector<uint8_t> bytes = job.bytes;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < flips; ++f) {
      // Changes 1 to 4 bytes between 2432 and used - 1. The result is ignored, because only the
      // absence of a crash is checked.
      const size_t at = 2432 + random() % (used - 2432);
      bytes[at] = static_cast<uint8_t>(random());
    }
    loadBytes(bytes);
  }
}

}  // namespace
