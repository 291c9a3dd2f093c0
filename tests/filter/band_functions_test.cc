// The filter's band and close rules over a pipeline that notes its calls.
#include "filter/band_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace qvr::filter {
namespace {

// Stands in for the pipeline. It records each band call and each close step in order, and returns
// the configured result for each.
class NotingPipeline : public FilterPipeline {
 public:
  bool hasPipeline() const override { return pipeline; }
  bool hasTransWriter() const override { return trans; }
  int process(const uint8_t* rows, bool, const uint32_t header[4], uint32_t firstLine) override {
    // The third tuple value is header[2], which the expected call lists show to be the band's line
    // count. A null rows pointer marks a blank band.
    calls.emplace_back(rows ? "band" : "blank", static_cast<int>(firstLine), static_cast<int>(header[2]));
    // Keeps the first byte of each band (-1 for blank) so a test can tell which source row the cut
    // band begins at.
    firstBytes.push_back(rows ? rows[0] : -1);
    EXPECT_EQ(header[3], 1u | (24u << 16));
    return processResult;
  }
  int makeTransFile(const uint8_t*, bool, const uint32_t header[4], int firstLine) override {
    calls.emplace_back("trans", firstLine, static_cast<int>(header[2]));
    // This fixed -5 is what TransModeWritesTheTransFileOnly expects processBand to pass back.
    return -5;
  }
  // The comma operator records the step, then yields the configured result for it.
  int closeTransWriter() override { return closes.push_back("trans"), transClose; }
  int endPage() override { return closes.push_back("page"), pageEnd; }
  int closePipeline() override { return closes.push_back("pipeline"), pipelineClose; }
  int closeSink() override { return closes.push_back("sink"), sinkClose; }

  bool pipeline = true;
  bool trans = false;
  int processResult = 0, transClose = 0, pageEnd = 0, pipelineClose = 0, sinkClose = 0;
  std::vector<std::tuple<std::string, int, int>> calls;
  std::vector<int> firstBytes;
  std::vector<std::string> closes;
};

class BandFunctionsTest : public ::testing::Test {
 protected:
  // A page 4 pixels wide and 6000 lines high, matching band()'s default width.
  void SetUp() override {
    handle_.pipeline = &pipeline_;
    handle_.pageWidth = 4;
    handle_.pageHeight = 6000;
  }
  // A band whose row r is filled with the byte r.
  int band(int first, int lines, bool rgba = false, int width = 4) {
    // std::max keeps a negative line count from becoming a huge buffer size.
    rows_.assign(static_cast<std::size_t>(width) * (rgba ? 4 : 3) * std::max(lines, 0), 0);
    for (int r = 0; r < lines; ++r)
      std::fill_n(rows_.begin() + static_cast<std::ptrdiff_t>(r) * width * (rgba ? 4 : 3), width * (rgba ? 4 : 3),
                  static_cast<uint8_t>(r));
    return processBand(&handle_, rows_.data(), rgba, width, lines, first, false);
  }

  NotingPipeline pipeline_;
  FilterHandle handle_;
  std::vector<uint8_t> rows_;
};

using Calls = std::vector<std::tuple<std::string, int, int>>;

TEST_F(BandFunctionsTest, BandsAreCutToThePageAndGapsPrintBlank) {
  // Lines -100..499 are cut to 0..499: 500 lines that start at source row 100, which is why
  // firstBytes[0] is 100.
  EXPECT_EQ(band(-100, 600), 0);  // rows 100..599 become lines 0..499
  EXPECT_EQ(band(500, 600), 0);   // continues without a gap
  // The gap 1100..2399 is 1300 lines, sent as blank bands of 600, 600 and 100.
  EXPECT_EQ(band(2400, 600), 0);  // 1300 blank lines before it, in bands of at most 600
  // The gap 3000..5899 is 2900 lines (4 x 600 + 500), and 5900 + 600 passes the page end, so only
  // 100 lines remain.
  EXPECT_EQ(band(5900, 600), 0);  // only 100 lines left on the page
  EXPECT_EQ(band(6000, 10), 0);   // below the page: ignored
  EXPECT_EQ(band(-20, 10), 0);    // above the page: ignored
  EXPECT_EQ(pipeline_.calls, (Calls{{"band", 0, 500},
                                    {"band", 500, 600},
                                    {"blank", 1100, 600},
                                    {"blank", 1700, 600},
                                    {"blank", 2300, 100},
                                    {"band", 2400, 600},
                                    {"blank", 3000, 600},
                                    {"blank", 3600, 600},
                                    {"blank", 4200, 600},
                                    {"blank", 4800, 600},
                                    {"blank", 5400, 500},
                                    {"band", 5900, 100}}));
  EXPECT_EQ(pipeline_.firstBytes[0], 100);
}

TEST_F(BandFunctionsTest, Refusals) {
  // Zero lines, more lines than the page height, and a width of 5 on a 4-pixel page are all
  // refused as not fitting.
  EXPECT_EQ(band(0, 0), kBandDoesNotFit);
  EXPECT_EQ(band(0, 6001), kBandDoesNotFit);
  EXPECT_EQ(band(0, 10, false, 5), kBandDoesNotFit);
  EXPECT_EQ(processBand(nullptr, nullptr, false, 4, 1, 0, false), kBandNoHandle);
  // Even an all-ones handle pointer is expected to be reported as no handle.
  EXPECT_EQ(processBand(reinterpret_cast<FilterHandle*>(~uintptr_t{0}), nullptr, false, 4, 1, 0, false), kBandNoHandle);
  pipeline_.pipeline = false;
  EXPECT_EQ(band(0, 10), kBandNoPipeline);
  // Each refusal above came before any pipeline call.
  EXPECT_TRUE(pipeline_.calls.empty());
  pipeline_.pipeline = true;
  pipeline_.processResult = -7;
  // A negative pipeline result is returned unchanged.
  EXPECT_EQ(band(0, 10), -7);
}

TEST_F(BandFunctionsTest, BandsThatGoBackAreRefused) {
  EXPECT_EQ(band(0, 600), 0);
  EXPECT_EQ(band(0, 600), kBandDoesNotFit);     // the same lines again
  EXPECT_EQ(band(599, 10), kBandDoesNotFit);    // overlaps the last line
  // Cut to 0..499, this band starts on a line already printed.
  EXPECT_EQ(band(-100, 600), kBandDoesNotFit);  // starts at line 0 once cut
  EXPECT_EQ(band(600, 10), 0);                  // the next line goes on
  EXPECT_EQ(band(6000, 10), 0);                 // below the page: still ignored
  EXPECT_EQ(pipeline_.calls, (Calls{{"band", 0, 600}, {"band", 600, 10}}));
  // The refused RGBA band was not prepared in the caller's buffer.
  handle_.whiteInk = false;
  rows_.assign(16, 0);
  // One RGBA line of width 4 is 16 bytes. After the refusal, byte 0 is still 0, so the fit check
  // comes before the pixels are changed.
  EXPECT_EQ(processBand(&handle_, rows_.data(), true, 4, 1, 0, false), kBandDoesNotFit);
  EXPECT_EQ(rows_[0], 0);
}

TEST_F(BandFunctionsTest, TransModeWritesTheTransFileOnly) {
  pipeline_.trans = true;
  // With a trans writer only makeTransFile runs, and its result is returned.
  EXPECT_EQ(band(0, 10), -5);
  EXPECT_EQ(pipeline_.calls, (Calls{{"trans", 0, 10}}));
}

TEST(BandPixels, CompositingOnWhiteAndTheWhiteFix) {
  struct Case {
    uint8_t in[4], composited[4];
  } cases[] = {{{0, 0, 0, 128}, {127, 127, 127, 255}},
               {{255, 255, 255, 0}, {255, 255, 255, 255}},
               {{200, 100, 0, 0}, {255, 255, 255, 255}},
               {{0, 0, 0, 255}, {0, 0, 0, 255}}};
  for (const auto& c : cases) {
    uint8_t p[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    compositeOnWhite(p, 1);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), std::vector<uint8_t>(c.composited, c.composited + 4));
  }
  // The division-free rounding agrees with the exact formula everywhere.
  for (int c = 0; c < 256; ++c) {
    for (int a = 0; a < 256; ++a) {
      uint8_t p[4] = {static_cast<uint8_t>(c), 0, 0, static_cast<uint8_t>(a)};
      compositeOnWhite(p, 1);
      ASSERT_EQ(p[0], 255 - (255 - c) * a / 255) << c << " " << a;
    }
  }
  uint8_t w[8] = {255, 255, 255, 17, 255, 255, 254, 9};
  fixPureWhite(w, 2);
  // Only an exact 255,255,255 pixel drops to 254,254,254, with its alpha kept. The 255,255,254
  // pixel is left alone.
  EXPECT_EQ(std::vector<uint8_t>(w, w + 8), (std::vector<uint8_t>{254, 254, 254, 17, 255, 255, 254, 9}));
}

TEST_F(BandFunctionsTest, RgbaBandsArePreparedByInkMode) {
  handle_.whiteInk = false;
  rows_ = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Without white ink, transparent black is composited onto white, so byte 0 becomes 255.
  ASSERT_EQ(processBand(&handle_, rows_.data(), true, 4, 1, 0, false), 0);
  EXPECT_EQ(rows_[0], 255);
  handle_.whiteInk = true;
  rows_.assign(16, 255);
  // With white ink, opaque pure white becomes 254, as fixPureWhite does, and alpha 255 stays.
  ASSERT_EQ(processBand(&handle_, rows_.data(), true, 4, 1, 1, true), 0);
  EXPECT_EQ(rows_[0], 254);
  EXPECT_EQ(rows_[3], 255);
}

TEST_F(BandFunctionsTest, CloseRunsEveryStepAndKeepsTheLastFailure) {
  pipeline_.trans = true;
  pipeline_.pageEnd = -30;
  pipeline_.sinkClose = -401;
  // Every step runs in order despite the page-end failure. The sink's -401, the last failure, is
  // what is returned.
  EXPECT_EQ(closeFilterHandle(&handle_), -401);
  EXPECT_EQ(pipeline_.closes, (std::vector<std::string>{"trans", "page", "pipeline", "sink"}));
  pipeline_.closes.clear();
  pipeline_.pipeline = false;
  // Without a pipeline only the trans writer is closed before kCloseNoHandle is returned.
  EXPECT_EQ(closeFilterHandle(&handle_), kCloseNoHandle);
  EXPECT_EQ(pipeline_.closes, (std::vector<std::string>{"trans"}));
  EXPECT_EQ(closeFilterHandle(nullptr), kCloseNoHandle);
}

}  // namespace
}  // namespace qvr::filter
