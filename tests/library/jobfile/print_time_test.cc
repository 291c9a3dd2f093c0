// Print time of job files: the scan model by hand-worked cases, layers with
// pauses, the output forms and damaged jobs.
#include "library/jobfile/print_time.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "library/jobfile/image_files_fixture.h"
#include "library/jobfile/job_files_fixture.h"
#include "platform/byte_order.h"
#include "qvr7m_job_file.h"

namespace {

using qvr::test::TempFile;
namespace craft = qvr::test::craft;

// Each field is copied into the graphics start command by graphicsStart. lines is the span between
// the layer's first and last line commands.
struct Layer {
  uint8_t colour = 0, whiteKind = 0, plan = 0, repeat = 1;
  uint16_t vDpi = 600;
  uint8_t pass = 0, pause = 0;     // pause 0: no span flag
  int firstLine = 0, lines = 100;  // lines 0: no line command
};

// Builds the 16-byte payload of command 0x0050. The horizontal dpi is fixed at 600 and both dpi
// values are big-endian; byte 11 is set only when a pause is given.
std::vector<uint8_t> graphicsStart(const Layer& l) {
  std::vector<uint8_t> p(16, 0);
  p[0] = l.colour;
  p[1] = l.whiteKind;
  p[2] = l.plan;
  p[3] = l.repeat;
  qvr::store_be16(p.data() + 6, 600);
  qvr::store_be16(p.data() + 8, l.vDpi);
  p[10] = l.pass;
  p[11] = l.pause != 0 ? 1 : 0;
  p[12] = l.pause;
  return craft::command(0x0050, p);
}

// A job of those layers on a platen widthInches wide with pause flag S.
std::vector<uint8_t> job(const std::vector<Layer>& layers, int widthInches = 16, uint8_t pauseFlag = 0,
                         bool cutInLastLayer = false) {
  // Byte 2 of settings command 0x002C is the pause flag, which ProcessHeader returns as s (see
  // 724).
  std::vector<uint8_t> settings2(32, 0xFE);
  settings2[2] = pauseFlag;
  std::vector<uint8_t> j =
      craft::join({std::vector<uint8_t>(2432, 0), craft::startBlock(0x14, static_cast<uint8_t>(layers.size())),
                   craft::command(0x002C, settings2), craft::platen(static_cast<uint16_t>(widthInches * 600), 600),
                   craft::command(0x0008, std::vector<uint8_t>(8, 0))});
  for (const Layer& l : layers) {
    j = craft::join({j, graphicsStart(l), craft::compression(0)});
    if (l.lines > 0) {
      // Lowest and highest line with raster data between them.
      j = craft::join({j, craft::line(static_cast<uint16_t>(l.firstLine)), craft::raster(0x0057, 0, 0, {0xFF}),
                       craft::line(static_cast<uint16_t>(l.firstLine + l.lines - 1)),
                       craft::raster(0x0057, 0, 0, std::vector<uint8_t>(300, 0x0F))});
    }
    // When cutting, the last layer gets no graphics end, and (649) the end block and trailing
    // zeros are left off too, so the file stops inside that layer.
    if (!(cutInLastLayer && &l == &layers.back())) j = craft::join({j, craft::graphicsEnd()});
  }
  if (!cutInLastLayer) j = craft::join({j, craft::endBlock(), std::vector<uint8_t>(2048, 0)});
  return j;
}

// seconds is preset to 12345 so that a Process call which never writes it shows up in the result.
uint32_t secondsOf(const std::vector<uint8_t>& bytes, int* result = nullptr) {
  TempFile file(bytes);
  CPrintTime t;
  EXPECT_EQ(t.Open(file.path()), 0);
  uint32_t seconds = 12345;
  const int r = t.Process(&seconds);
  if (result != nullptr) *result = r;
  return seconds;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PrintTime, OneLayerJobOfTheWorkedExample) {
  // L' = 100 + 840 = 940, n = ceil(940 / 420) + 1 = 4 scans at 16 / 16.65 + 0.6 s:
  // 6.24 s, + 0.5, truncated.
  EXPECT_EQ(secondsOf(job({Layer{}})), 6u);
}

// The header, the single layer and the scan count are each checked through their own calls, so a
// wrong count can be traced to the step that produced it.
TEST(PrintTime, ScanTable) {
  // Scans worked out by hand: L' by the table, band height H, n = ceil(L' / H),
  // plus the simple cases' increment, times 2^k and the repeat count.
  struct Case {
    Layer layer;
    int pauseFlag;
    uint32_t scans;
  };
  // The parameters a, b, m and y are the table's A, B, M and Y.
  auto layer = [](uint8_t a, uint8_t b, uint8_t m, uint16_t y, int lines, uint8_t d = 0, uint8_t r = 1) {
    Layer l;
    l.colour = a;
    l.whiteKind = b;
    l.plan = m;
    l.vDpi = y;
    l.lines = lines;
    l.pass = d;
    l.repeat = r;
    return l;
  };
  const Case cases[] = {
      {layer(1, 1, 8, 900, 1000), 0, 16},       // 2L + 2520 = 4520 / 288 -> 16
      {layer(1, 1, 9, 900, 4000), 0, 39},       // 2L + 1260 = 9260 / 240 -> 39
      {layer(1, 1, 10, 900, 6000), 0, 35},      // L + 5139 = 11139 / 336 -> 34, + 1
      {layer(1, 3, 11, 1200, 1000), 0, 19},     // 2L + 3360 = 5360 / 288 -> 19
      {layer(1, 1, 12, 1200, 6000), 0, 57},     // 2L + 1680 = 13680 / 240 -> 57
      {layer(1, 1, 0, 1200, 7000), 0, 44},      // L + 6852 = 13852 / 336 -> 42, + 2
      {layer(1, 1, 0, 1200, 7000), 1, 45},      // + 3 with S
      {layer(1, 1, 8, 600, 2000), 0, 20},       // 2L + 1680 = 5680 / 288 -> 20
      {layer(1, 1, 8, 600, 3000), 0, 24},       // 2L + 840 = 6840 / 288 -> 24
      {layer(1, 1, 8, 600, 4000), 0, 27},       // L + 3426 = 7426 / 288 -> 26, + 1
      {layer(1, 1, 8, 600, 4000), 1, 28},       // + 2 with S
      {layer(1, 0, 0, 900, 100), 0, 5},         // L + 1260 = 1360 / 420 -> 4, + 1
      {layer(1, 0, 0, 1200, 100), 0, 7},        // L + 1680 = 1780 / 420 -> 5, + 2
      {layer(1, 1, 8, 600, 100, 1), 0, 12},     // k = 1: 2L + 1680 = 1880 / 336 -> 6, x 2
      {layer(1, 1, 8, 600, 100, 1, 2), 0, 24},  // and repeated twice
      {layer(0, 1, 9, 600, 100, 1), 0, 5},      // A = 0, so k = 0: 940 / 240 -> 4, + 1
      {layer(1, 0, 0, 600, 100, 1), 0, 8},      // k = 1: 940 / 336 -> 3, + 1, x 2
      {layer(0, 1, 3, 600, 100), 0, 4},         // plan 3 -> H 336: 940 / 336 -> 3, + 1
      {layer(1, 0, 0, 600, 0), 0, 4},           // no line command: L = 2, 842 / 420 -> 3, + 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "A " << int{c.layer.colour} << " B " << int{c.layer.whiteKind} << " M "
                                    << int{c.layer.plan} << " Y " << c.layer.vDpi << " L " << c.layer.lines);
    TempFile file(job({c.layer}, 16, static_cast<uint8_t>(c.pauseFlag)));
    CPrintTime t;
    ASSERT_EQ(t.Open(file.path()), 0);
    int n = 0, w = 0, s = 0;
    ASSERT_EQ(t.ProcessHeader(&n, &w, &s), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(s, c.pauseFlag);
    _PRINT_TIME_LAYER l;
    ASSERT_EQ(t.ProcessGraphic_One(&l), 0);
    // A layer without line commands counts L = 2.
    EXPECT_EQ(l.lines, static_cast<uint32_t>(c.layer.lines == 0 ? 2 : c.layer.lines));
    EXPECT_EQ(CPrintTime::ProcessGraphic_CalcScan(l, s), c.scans);
  }
}

TEST(PrintTime, PausesStandInForThePreviousLayer) {
  const double t = 4 * (16 / 16.65 + 0.6);  // one worked-example layer
  Layer pausedLong;
  pausedLong.pause = 10;
  Layer pausedShort;
  pausedShort.pause = 3;
  struct Case {
    std::vector<Layer> layers;
    uint32_t seconds;
  };
  // Before a paused layer the larger of its pause and the previous layer's time is counted, with t
  // ≈ 6.24. A pause of 10 gives 10 + t; a pause of 3 keeps t + t; a first layer adds its own
  // pause, 3 + t ≈ 9.24, giving 9.
  const Case cases[] = {
      {{Layer{}, pausedLong}, static_cast<uint32_t>(10 + t + 0.5)},  // 16
      {{Layer{}, pausedShort}, static_cast<uint32_t>(t + t + 0.5)},  // 12
      {{pausedShort}, static_cast<uint32_t>(3 + t + 0.5)},           // the first layer waits its pause
      {{Layer{}, Layer{}, pausedLong}, static_cast<uint32_t>(t + 10 + t + 0.5)},
      {{}, 0},
  };
  // A job with no layers estimates 0 seconds.
  for (const Case& c : cases) EXPECT_EQ(secondsOf(job(c.layers)), c.seconds);
  // Width 7 inches: 4 x (0 + 0.6)... W = 7 / 16.65 + 0.6 per scan.
  EXPECT_EQ(secondsOf(job({Layer{}}, 7)), static_cast<uint32_t>(4 * (7 / 16.65 + 0.6) + 0.5));
}

TEST(PrintTime, CutAndDamagedJobs) {
  // A layer cut short by the end of the file counts L = 2 (842 / 420 -> 3, + 1).
  Layer tall;
  tall.lines = 5000;
  int r = 0;
  // Both layers count 4 scans: 8 × (16 / 16.65 + 0.6) ≈ 12.49, giving 12. A cut in the last layer
  // returns 0, not an error.
  EXPECT_EQ(secondsOf(job({Layer{}, tall}, 16, 0, true), &r), static_cast<uint32_t>(8 * (16 / 16.65 + 0.6) + 0.5));
  EXPECT_EQ(r, 0);

  // A damaged command ends the loop with its code and the total so far.
  std::vector<uint8_t> damaged = job({Layer{}});
  damaged.insert(damaged.end() - 16 - 2048 - 24, {'X', 'X', 'X', 'X'});
  std::vector<uint8_t> twoLayers = job({Layer{}, Layer{}});
  const std::vector<uint8_t> first = job({Layer{}, Layer{}});
  // Cut the second layer's graphics start in half.
  std::vector<uint8_t> cut(first.begin(), first.end());
  std::size_t secondStart = 0;
  // Skips the lead-in and finds each graphics start command; the last match found is the second
  // layer's. Keeping 12 of its bytes cuts it, so the result is -206 with the first layer's 6
  // seconds.
  for (std::size_t i = 2432; i + 4 < cut.size(); ++i)
    if (cut[i] == '#' && cut[i + 1] == '#' && cut[i + 2] == 0 && cut[i + 3] == 0x50) secondStart = i;
  cut.resize(secondStart + 12);
  const uint32_t total = secondsOf(cut, &r);
  EXPECT_EQ(r, -206);
  EXPECT_EQ(total, static_cast<uint32_t>(4 * (16 / 16.65 + 0.6) + 0.5));
  struct Case {
    std::vector<uint8_t> bytes;
    int code;
  };
  const std::vector<uint8_t> start = craft::startBlock();
  // Each short or damaged stream gives its own code. These are checked through QVPrintTime with an
  // empty output name.
  const Case cases[] = {
      {craft::join({start, {'#', '#', 0}}), -205},
      {craft::join({start, craft::commandWithLength(0x0004, 0xFFFFFFFF, {})}), -206},
      {{0x1B, '|'}, -201},
      {std::vector<uint8_t>(start.begin(), start.begin() + 10), -202},
      {std::vector<uint8_t>(start.begin(), start.begin() + 17), -203},
      {{0x1B, '|', '1', '0', '$', 0}, -204},
      {craft::join({start, {'Q'}}), -301},
  };
  for (const Case& c : cases) {
    TempFile file(c.bytes);
    EXPECT_EQ(QVPrintTime(file.path(), ""), c.code);
  }
  // A missing file and a null path both give -101.
  EXPECT_EQ(QVPrintTime("/nonexistent/job.zeq7", ""), -101);
  EXPECT_EQ(QVPrintTime(nullptr, ""), -101);
}

TEST(PrintTime, OutputToAFileOrStandardOutput) {
  TempFile in(job({Layer{}}));
  const std::string out = std::string(in.path()) + ".txt";
  EXPECT_EQ(QVPrintTime(in.path(), out.c_str()), 0);
  // The estimate is written as decimal digits with no newline.
  EXPECT_EQ(readText(out), "6");
  ::unlink(out.c_str());

  const std::string missing = std::string(in.path()) + ".d/time.txt";
  // The output's directory does not exist: the call returns -1 and nothing is created. A null
  // output name also gives -1.
  EXPECT_EQ(QVPrintTime(in.path(), missing.c_str()), -1);
  EXPECT_NE(::access(missing.c_str(), F_OK), 0);
  EXPECT_EQ(QVPrintTime(in.path(), nullptr), -1);

  testing::internal::CaptureStdout();
  // An empty output name sends the text to standard output.
  EXPECT_EQ(QVPrintTime(in.path(), ""), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "6");
}

TEST(PrintTime, OnlyAWholeHeaderGivesAnEstimate) {
  qvr::test::TempDir dir;
  const std::vector<uint8_t> whole = job({Layer{}});
  std::size_t headMove = 0;  // the offset of the head move mode command
  // The loop condition stops at the first head move mode command after the lead-in.
  for (std::size_t i = 2432; i + 4 < whole.size() && headMove == 0; ++i)
    if (whole[i] == '#' && whole[i + 1] == '#' && whole[i + 2] == 0 && whole[i + 3] == 0x08) headMove = i;
  ASSERT_NE(headMove, 0u);
  const std::string folder = dir.file("folder.zeq7");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // none: the folder
    int code;
    const char* text;  // written on success
  } const cases[] = {
      {"empty file", {}, -201, nullptr},
      {"lead-in zeros only", std::vector<uint8_t>(2432, 0), -201, nullptr},
      {"cut before the head move mode command", std::vector<uint8_t>(whole.begin(), whole.begin() + headMove), -201,
       nullptr},
      {"a folder", {}, -101, nullptr},
      {"header whole, layers cut", std::vector<uint8_t>(whole.begin(), whole.begin() + headMove + 16), 0, "0"},
      {"no layers", job({}), 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder case passes the folder's path; the empty TempFile made for it goes unused.
    const bool isFolder = std::string(c.what) == "a folder";
    TempFile file(c.bytes);
    const std::string out = dir.file("time.txt");
    ::unlink(out.c_str());
    EXPECT_EQ(QVPrintTime(isFolder ? folder.c_str() : file.path(), out.c_str()), c.code);
    if (c.text != nullptr) {
      EXPECT_EQ(readText(out), c.text);
    } else {
      // A failure creates no output file, and with an empty output name nothing is printed.
      EXPECT_NE(::access(out.c_str(), F_OK), 0);
      testing::internal::CaptureStdout();
      EXPECT_EQ(QVPrintTime(isFolder ? folder.c_str() : file.path(), ""), c.code);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
  }
}

}  // namespace
