// Jobs written through the stream writers and the sink into files, checked by
// the job walker.
#include "pipeline/jobdata/job_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "pipeline/job_walker_fixture.h"
#include "pipeline/jobdata/job_format.h"
#include "pipeline/jobdata/job_sink.h"
#include "pipeline/jobdata/preview_fit.h"

namespace {

// The job time every test that installs FixedClock expects: the walker's jobTime and the
// little-endian word in settings bytes 2 to 5 must both equal it.
constexpr uint32_t kFixedTime = 0x5F5E1000;
// Has the qvr::JobClock shape so setJobClock can take it; returning a constant makes two writes of
// one plan byte-identical.
uint32_t fixedClock() {
  return kFixedTime;
}

// Installs the fixed job clock for the test's lifetime.
class FixedClock {
 public:
  // setJobClock returns the clock it replaces; keeping it and reinstalling it in the destructor
  // confines the fixed clock to one test, even when a failing ASSERT leaves the test early.
  FixedClock() : previous_(qvr::setJobClock(fixedClock)) {}
  ~FixedClock() { qvr::setJobClock(previous_); }

 private:
  // The clock in force before construction; the destructor hands it back to setJobClock.
  qvr::JobClock previous_;
};

// The shape of one job for writeJob: fillRecords turns it into the print and output records,
// layersOf into the layer list. The defaults give a single colour layer, no preview, no finishing
// fluid and checksum mode 0.
struct JobPlan {
  int layers = 1;  // 1: colour; 3: white, white twice, colour
  // 0: no preview; 1: an extra writer at index 0 sends the PNG after the raster lines and before
  // any graphics end; 2: writers[0] sends it after the dot counts and its size goes into the end
  // block's trailer size.
  int previewMode = 0;
  bool finishing = false;  // adds the finishing-fluid layer
  // Passed to every OpenZESendCmd and copied into PRINT_INFO; 1 makes the walker find checksum
  // packets, and a value outside 0 and 1 makes checked commands fail.
  int8_t checksumMode = 0;
  std::string jobName = "T-shirt front";
  std::string platenName = "16 x 18";
  // Copied into PRINT_INFO; a later test shows 1500 copies coming out of the header as 999.
  uint32_t copies = 2;
  uint32_t doublePrint = 0;
  // Size of the RGB picture previewRgb makes and the PNG encodes; the walker must decode the same
  // width and height.
  int previewWidth = 138;
  int previewHeight = 163;
  // Pseudo-random bytes instead of the gradient; they barely deflate, so a large picture outgrows
  // the trailer and must be fitted.
  bool noisyPreview = false;
  // Line commands per layer, numbered from 3 by writeJob, so each walked layer has this many and
  // its first printed line is 3.
  int linesPerLayer = 5;
};

// One layer record with repeat count 1 and white step 0. A negative white channel means none:
// layersOf and planesOf rely on that to tell colour, white and finishing layers apart.
LAYER_INFO layer(uint8_t colour, int32_t white1, int32_t white2, int32_t mode) {
  LAYER_INFO l{};
  l.colorFlag = colour;
  l.whiteChannel1 = white1;
  l.whiteChannel2 = white2;
  l.whiteMode = mode;
  l.repeatCount = 1;
  l.whiteStep = 0;
  return l;
}

// Three-layer plans start with two white layers on channel 6 (white modes 0 and 2), then a colour
// layer whose white channel is 6; one-layer plans hold just the colour layer with no white.
// Finishing appends a layer with neither colour nor white, so a three-layer finishing plan has
// four entries and the trailer checks count four layers.
std::vector<LAYER_INFO> layersOf(const JobPlan& plan) {
  std::vector<LAYER_INFO> list;
  if (plan.layers == 3) {
    list.push_back(layer(0, 6, -1, 0));
    list.push_back(layer(0, 6, -1, 2));
  }
  list.push_back(layer(1, plan.layers == 3 ? 6 : -1, -1, 0));
  if (plan.finishing) list.push_back(layer(0, -1, -1, 0));
  return list;
}

// Both records are zeroed first so every field the plan does not set, such as jobNameEnd,
// highQuality or divide, is 0; later tests change single fields on top of this base.
void fillRecords(const JobPlan& plan, PRINT_INFO* p, OUTPUT_INFO* o) {
  std::memset(p, 0, sizeof *p);
  std::memset(o, 0, sizeof *o);
  p->inkMode = plan.layers == 3 ? 2 : 0;
  p->subMode = plan.finishing ? PRINT_SUBMODE_FINISHING : PRINT_SUBMODE_NONE;
  // snprintf cuts the platen name to the field and always ends it with a zero byte; the writer
  // itself refuses a 33-character name with -443, as a later test checks.
  std::snprintf(p->platenName, sizeof p->platenName, "%s", plan.platenName.c_str());
  p->platenWidth = 9600;
  p->platenHeight = 10800;
  p->compressionType = 0;
  p->copies = plan.copies;
  // The name is copied without a terminator and cut at the field's size; the rest of the field
  // stays zero from the memset above.
  std::memcpy(p->jobName, plan.jobName.data(), std::min(plan.jobName.size(), sizeof p->jobName));
  p->headFastMove = 1;
  p->checksumMode = static_cast<uint8_t>(plan.checksumMode);
  p->whiteKey = 1;
  p->doublePrint = plan.doublePrint;
  p->finishingLevel = plan.finishing ? 2 : 0;
  o->resolution = {0, 0};
  o->previewMode = static_cast<uint32_t>(plan.previewMode);
  // White counts as used only in the three-layer plan; the white pass settings below are set
  // either way.
  o->white.whiteUsed = plan.layers == 3 ? 1 : 0;
  o->white.whiteCommand = 1;
  o->white.passMode = 2;
  o->white.whiteness = 400;
  o->tolerance = 11;
  o->inkReduction = 0;
  o->binarization = BINARIZATION_ED_EQUAL;
  // A fixed environment record: origin, three version words, system data.
  for (int i = 0; i < 76; ++i) o->environment[i] = static_cast<uint8_t>(i * 7 + 3);
}

// Deterministic, so a test can build the same picture again and compare it with what the walker
// decodes. The gradient gives each byte its pixel index mod 251 plus 40 per channel: pixel 1,
// channel 1 is 41; pixel 250, channel 2 is 330, which the cast wraps to 74. The noise takes bits
// 16 to 23 of a linear congruential state.
std::vector<uint8_t> previewRgb(const JobPlan& plan) {
  std::vector<uint8_t> rgb(static_cast<size_t>(plan.previewWidth) * plan.previewHeight * 3);
  uint32_t state = 12345;
  for (size_t i = 0; i < rgb.size(); ++i) {
    if (plan.noisyPreview) {
      state = state * 1103515245u + 12345u;
      rgb[i] = static_cast<uint8_t>(state >> 16);
    } else {
      rgb[i] = static_cast<uint8_t>((i / 3) % 251 + (i % 3) * 40);
    }
  }
  return rgb;
}

// Raster planes a layer sends: colour planes 0..3, the white plane 6, the
// finishing plane 8.
std::vector<int> planesOf(const LAYER_INFO& l) {
  // A layer with neither colour nor a white channel is taken as the finishing layer, the same test
  // layersOf relies on.
  if (l.colorFlag) return l.whiteChannel1 >= 0 ? std::vector<int>{0, 1, 2, 3, 6} : std::vector<int>{0, 1, 2, 3};
  if (l.whiteChannel1 >= 0) return {6};
  return {8};
}

// What writeJob hands back: the first negative result of the page, the preview size sendPreviewPng
// reported (used by the trailer-size checks), and the whole file as written.
struct Written {
  int result = 0;  // first failure of the page, else 0
  uint32_t previewSize = 0;
  std::vector<uint8_t> bytes;
};

// Writes one job in the order the image-process driver uses; the sink writes
// into a file. sinkHook may damage the sink before the page is written.
Written writeJob(const JobPlan& plan, void (*sinkHook)(SENDDATA_PARAM*) = nullptr) {
  Written out;
  // mkstemp rewrites the X's in place, so the template must be a writable array; the same path is
  // reopened for reading at the end.
  char path[] = "/tmp/qvr7m-job-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  // Opened for update so the sink can write; the bytes are later read back through a separate
  // ifstream after a flush.
  FILE* file = fdopen(fd, "w+b");
  SENDDATA_PARAM* sink = OpenSendDataParam(file);
  // The all-ones pointer is the value these tests treat as an invalid handle, so the sink must not
  // be it.
  EXPECT_NE(sink, reinterpret_cast<SENDDATA_PARAM*>(~uintptr_t{0}));
  // The hook runs after the sink opens and before any command, so it can swap a side file before
  // anything is written to it.
  if (sinkHook != nullptr) sinkHook(sink);

  PRINT_INFO print;
  OUTPUT_INFO info;
  fillRecords(plan, &print, &info);
  const std::vector<LAYER_INFO> layers = layersOf(plan);
  const int count = static_cast<int>(layers.size());
  // With preview mode 1 an extra writer sits at index 0 and layer i uses writers[i + shift];
  // otherwise writers[0] is also the first layer's writer. Either way writers[0] carries the
  // layout head, the dot counts, a trailer preview and the end block.
  const int shift = plan.previewMode == 1 ? 1 : 0;
  std::vector<_SENDCMD_PARAM*> writers;
  // err starts at 1 so a call that never writes it still fails the check; the fifth argument
  // numbers the writers 0, 1, 2 and on.
  for (int i = 0; i < count + shift; ++i) {
    int err = 1;
    writers.push_back(OpenZESendCmd(sink, ZESendData, plan.checksumMode, 0, i, &err));
    EXPECT_EQ(err, 0);
  }
  // Only the first negative result is kept and the page goes on, so a test can see that later
  // commands are still written after a refused one.
  auto keep = [&out](int r) {
    if (r < 0 && out.result == 0) out.result = r;
  };
  const uint8_t total = static_cast<uint8_t>(count);
  // In mode 1 the extra writer at index 0 also gets a first command, built from the first layer,
  // before each layer's writer gets its own.
  if (shift) keep(ZESendFirstCmd(writers[0], layers[0], print, info, total, total));
  for (int i = 0; i < count; ++i) keep(ZESendFirstCmd(writers[i + shift], layers[i], print, info, total, total));

  // Synthetic raster lines: raw bytes between byte margins 2 and 10.
  std::vector<uint8_t> line(8);
  for (int i = 0; i < count; ++i) {
    for (int y = 0; y < plan.linesPerLayer; ++y) {
      keep(ZESendLineNoCmd(writers[i + shift], 3 + y));
      for (int plane : planesOf(layers[i])) {
        for (size_t k = 0; k < line.size(); ++k) line[k] = static_cast<uint8_t>(plane * 31 + y * 7 + k);
        // Byte margins 2 and 10 go with the line's 8 bytes; every plane of the layer gets one
        // raster command per line.
        keep(ZESendRasterCmd(writers[i + shift], line.data(), static_cast<int>(line.size()), plane, 2, 10,
                             info.binarization, 0));
      }
    }
  }

  // The picture is built even without a preview but encoded only when one is sent; in mode 0 png
  // stays empty and unused.
  const std::vector<uint8_t> rgb = previewRgb(plan);
  std::vector<uint8_t> png;
  if (plan.previewMode != 0) {
    EXPECT_EQ(qvr::encodeRgbPng(rgb.data(), plan.previewWidth, plan.previewHeight, 1, &png), 0);
  }
  // Mode 1 puts the preview on the extra writer after the raster lines and before any graphics
  // end.
  if (plan.previewMode == 1) keep(qvr::sendPreviewPng(writers[0], png.data(), png.size(), &out.previewSize));
  for (int i = 0; i < count; ++i) keep(ZESendEndGraphicCmd(writers[i + shift]));
  // Writers after index 0 go through ZESendTempFileData in order, after every layer's graphics
  // end; a side file that cannot be flushed here makes the page fail with the sink's code, as a
  // later test shows.
  for (int i = 1; i < count + shift; ++i) keep(ZESendTempFileData(writers[i]));
  // The layout head goes once on writers[0] with the layer count, then each layer's writer adds
  // its body in layer order.
  keep(ZESendJobLayoutCmd(writers[0], count));
  for (int i = 0; i < count; ++i) keep(ZESendJobLayoutCmd_BODY(writers[i + shift]));
  // Fixed counts and amounts the header test traces: counts[k] is 1000 * (k + 1), so counts[0] =
  // 1000 and counts[29] = 30000; amounts run 0, 10, ..., 90.
  uint32_t counts[30];
  float amounts[10];
  for (int k = 0; k < 30; ++k) counts[k] = 1000u * static_cast<uint32_t>(k + 1);
  for (int k = 0; k < 10; ++k) amounts[k] = 10.0f * static_cast<float>(k);
  keep(ZESendDotNumCmd(writers[0], counts, amounts, 0));
  // The finishing dot counts are sent only with the fluid; they add 76 bytes to the trailer.
  if (plan.finishing) keep(ZESendDotNum3Cmd(writers[0], counts, amounts, print.subMode, 0));
  // Mode 2 sends the preview after the dot counts, so it lands in the trailer and its reported
  // size is passed to the end block.
  if (plan.previewMode == 2) keep(qvr::sendPreviewPng(writers[0], png.data(), png.size(), &out.previewSize));
  // End block and zero fill are written only if every earlier step passed, so a failed page has no
  // end block.
  if (out.result == 0) {
    keep(ZESendEndJobCmd(writers[0], count, print.subMode, plan.previewMode == 2 ? out.previewSize : 0));
    uint32_t size = 0;
    // The sizes of all writers, the extra one included, give the job total from which
    // ZESendLastNULL works out the zero fill: up to the next 2048-byte block plus one more block.
    for (auto* w : writers) size += GetZESendSize(w);
    keep(ZESendLastNULL(writers[0], static_cast<int>(size)));
  }
  // Writers close before the sink; the stdio buffer is flushed before the file is read back by
  // path, and the file is closed and unlinked only after reading.
  for (auto* w : writers) EXPECT_EQ(CloseZESendCmd(w), 0);
  EXPECT_EQ(CloseZESendDataParam(sink), 0);
  std::fflush(file);
  std::ifstream in(path, std::ios::binary);
  out.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::fclose(file);
  unlink(path);
  return out;
}

// The one-pass sums against the word checksum and a plain byte sum, at every
// length up to a few vectors and from every offset within a word, on bytes
// whose place sums, shifted into their word places, wrap past 32 bits in the
// long row.
TEST(JobWordAndByteSums, MatchTheWordChecksumAndTheByteSum) {
  // Every byte has its top bit set, so each is at least 128 and the place sums of the 70000-byte
  // row, shifted into their word places, pass 32 bits as the comment above requires.
  std::vector<uint8_t> bytes(70000);
  uint32_t seed = 7;
  for (auto& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24 | 0x80);
  }
  struct Span {
    size_t offset, length;
  };
  std::vector<Span> spans;
  // Offsets 0 to 3 and lengths 0 to 70 cover every alignment and every tail length, the empty span
  // included.
  for (size_t offset = 0; offset < 4; ++offset) {
    for (size_t length = 0; length <= 70; ++length) spans.push_back({offset, length});
  }
  // One long span from offset 3 runs to the end of the buffer.
  spans.push_back({3, bytes.size() - 3});
  for (const Span& s : spans) {
    const uint8_t* p = bytes.data() + s.offset;
    uint32_t plain = 0;
    // The reference byte sum in 32 bits; 70000 bytes of at most 255 each cannot wrap it.
    for (size_t i = 0; i < s.length; ++i) plain += p[i];
    const qvr::jobformat::ByteSums sums = qvr::jobformat::byteSums(p, s.length);
    EXPECT_EQ(sums.words, qvr::jobformat::wordChecksum(p, s.length)) << s.offset << " + " << s.length;
    EXPECT_EQ(sums.bytes, plain) << s.offset << " + " << s.length;
  }
}

TEST(JobWriter, EveryLayerPlanPreviewAndFinishingCombinationWalks) {
  // 24 jobs: 2 layer plans, 3 preview modes, with and without finishing, checksum modes 0 and 1;
  // SCOPED_TRACE names the one that fails.
  FixedClock clock;
  for (int layers : {1, 3})
    for (int previewMode : {0, 1, 2})
      for (bool finishing : {false, true})
        for (int8_t checksumMode : {int8_t{0}, int8_t{1}}) {
          JobPlan plan;
          plan.layers = layers;
          plan.previewMode = previewMode;
          plan.finishing = finishing;
          plan.checksumMode = checksumMode;
          SCOPED_TRACE(testing::Message() << "layers " << layers << " preview " << previewMode << " finishing "
                                          << finishing << " checksum " << int{checksumMode});
          const Written job = writeJob(plan);
          ASSERT_EQ(job.result, 0);
          const qvr::test::JobWalk walk = qvr::test::walkJob(job.bytes);
          ASSERT_TRUE(walk.ok) << walk.error;
          const qvr::test::JobSummary& s = walk.job;
          // Finishing adds its own layer to the walked count, so 1, 2, 3 or 4 layers are expected.
          const size_t expectedLayers = static_cast<size_t>(layers + (finishing ? 1 : 0));
          EXPECT_EQ(s.layers.size(), expectedLayers);
          EXPECT_EQ(s.jobTime, kFixedTime);
          EXPECT_EQ(s.checksumPackets, checksumMode == 1);
          // Ink flags: 0x10 for colour only, 0x14 with white, and 0x20 more with finishing.
          EXPECT_EQ(s.inkFlags, (layers == 3 ? 0x14 : 0x10) | (finishing ? 0x20 : 0));
          EXPECT_EQ(s.hasPreview, previewMode != 0);
          EXPECT_EQ(s.previewInTrailer, previewMode == 2);
          if (previewMode != 0) {
            EXPECT_EQ(s.previewWidth, 138);
            EXPECT_EQ(s.previewHeight, 163);
            EXPECT_EQ(s.previewRgb, previewRgb(plan));
          }
          EXPECT_EQ(s.hasFinishingDots, finishing);
          EXPECT_FALSE(s.hasSpecialDots);
          // Every colour layer line carries K, Y, C, M; every white layer line W.
          EXPECT_EQ(s.rasterLinesPerPlane.at(0x57), 5u);
          EXPECT_EQ(s.rasterLinesPerPlane.at(0x5A), 5u);
          EXPECT_EQ(s.rasterLinesPerPlane.count(0x63) ? s.rasterLinesPerPlane.at(0x63) : 0u, layers == 3 ? 15u : 0u);
          EXPECT_EQ(s.rasterLinesPerPlane.count(0x93) ? s.rasterLinesPerPlane.at(0x93) : 0u, finishing ? 5u : 0u);
          for (const auto& l : s.layers) {
            EXPECT_EQ(l.lineCommands, 5u);
            EXPECT_EQ(l.firstPrintedLine, 3u);
          }
          // Trailer size: 32 bytes per layer, 152 fixed, 76 with finishing, plus the preview in
          // mode 2. Three layers with finishing and no trailer preview: 32 * 4 + 152 + 76 = 356.
          EXPECT_EQ(s.trailerSize,
                    32u * expectedLayers + 152 + (finishing ? 76 : 0) + (previewMode == 2 ? job.previewSize : 0));
          // At least one whole block of zeros, and the file ends on a 2048-byte boundary.
          EXPECT_GE(s.zeroFill, 2048u);
          EXPECT_EQ(s.totalBytes % 2048, 0u);
          EXPECT_EQ(s.copies, 2);
          EXPECT_EQ(s.jobName, "T-shirt front");
          EXPECT_EQ(s.platenName, "16 x 18");
        }
}

TEST(JobWriter, HeaderFieldsCarryTheRecordsAndTheFixedEnvironment) {
  // The three-layer plan gives white layers for the graphics-start checks and keeps the default
  // copies and names.
  FixedClock clock;
  JobPlan plan;
  plan.layers = 3;
  const qvr::test::JobWalk walk = qvr::test::walkJob(writeJob(plan).bytes);
  ASSERT_TRUE(walk.ok) << walk.error;
  const auto& h = walk.job.headerPayloads;
  // Version words go big-endian, the memory figures too; the rest as stored.
  const std::vector<uint8_t>& versions = h.at(0x0070);
  EXPECT_EQ(versions[0], 3);
  EXPECT_EQ(versions[4], 7 * 7 + 3);  // byte 7 of the record (little-endian word) comes first
  // Bytes 4 to 7 of the record arrive reversed: versions[4] is byte 7 (52), versions[7] is byte 4
  // (31).
  EXPECT_EQ(versions[7], 4 * 7 + 3);
  const std::vector<uint8_t>& system = h.at(0x0071);
  // The system data starts at environment byte 16, 16 * 7 + 3 = 115; bytes 51 and 52 carry
  // environment bytes 67 and 69, whose values 472 and 486 wrap to 216 and 230.
  EXPECT_EQ(system[0], 16 * 7 + 3);
  EXPECT_EQ(system[51], static_cast<uint8_t>(67 * 7 + 3));
  EXPECT_EQ(system[52], static_cast<uint8_t>(69 * 7 + 3));
  EXPECT_EQ(system[58], 1);
  const std::vector<uint8_t>& settings = h.at(0x002D);
  EXPECT_EQ(settings[1], 7);
  // The job time sits little-endian in settings bytes 2 to 5.
  EXPECT_EQ(settings[2] | settings[3] << 8 | settings[4] << 16 | static_cast<uint32_t>(settings[5]) << 24, kFixedTime);
  EXPECT_EQ(settings[8], 10);   // ink volume
  EXPECT_EQ(settings[20], 10);  // tolerance (the record holds tolerance + 1)
  EXPECT_EQ(settings[22], 2);   // white key + 1
  // Whiteness 400 from the output record, big-endian in bytes 23 and 24.
  EXPECT_EQ(settings[23] << 8 | settings[24], 400);
  const std::vector<uint8_t>& settings2 = h.at(0x002C);
  EXPECT_EQ(settings2[10] << 8 | settings2[11], 600);
  EXPECT_EQ(settings2[16], 0xFE);
  EXPECT_EQ(settings2[21], 1);
  EXPECT_EQ(h.at(0x0024), (std::vector<uint8_t>{4, 1}));
  EXPECT_EQ(h.at(0x0008)[0], 1);
  EXPECT_EQ(h.count(0x002B), 0u);
  EXPECT_EQ(h.count(0x0090), 0u);
  // White layers: kinds 1 and 2; the colour layer over white: kind 1 with colour.
  EXPECT_EQ(walk.job.layers[0].graphicsStart[1], 1);
  EXPECT_EQ(walk.job.layers[1].graphicsStart[1], 2);
  EXPECT_EQ(walk.job.layers[2].graphicsStart[0], 1);
  EXPECT_EQ(walk.job.dots[4].large, 1000u);   // channel 4 = plane 0 (black)
  EXPECT_EQ(walk.job.dots[5].large, 10000u);  // channel 5 = plane 3 (magenta)
  // Channel 0 sums counts[18] and counts[21]: 19000 + 22000.
  EXPECT_EQ(walk.job.dots[0].large, 19000u + 22000u);
  // Amounts: white (60 + 70) × 4 = 520 → (520 + 205) / 10; colour 60 → (60 + 65) / 10.
  EXPECT_EQ(walk.job.whiteAmount, 72u);
  EXPECT_EQ(walk.job.colourAmount, 12u);
}

// Two writes of one plan under the fixed clock must give the same bytes; the plan uses every
// optional part: white layers, the stream-0 preview and finishing.
TEST(JobWriter, RerunsWithTheFixedClockAreByteIdentical) {
  FixedClock clock;
  JobPlan plan;
  plan.layers = 3;
  plan.previewMode = 1;
  plan.finishing = true;
  const Written first = writeJob(plan);
  const Written second = writeJob(plan);
  // Guards against two empty results comparing equal.
  ASSERT_FALSE(first.bytes.empty());
  EXPECT_EQ(first.bytes, second.bytes);
}

TEST(JobWriter, PreviewPassesPngcheck) {
  // The test needs the external pngcheck tool and is skipped without it.
  if (std::system("command -v pngcheck >/dev/null 2>&1") != 0) GTEST_SKIP() << "pngcheck is not installed";
  FixedClock clock;
  JobPlan plan;
  plan.previewMode = 2;
  // Mode 2 puts the preview in the trailer; the walker extracts its PNG bytes, which go to a
  // temporary file for pngcheck.
  const qvr::test::JobWalk walk = qvr::test::walkJob(writeJob(plan).bytes);
  ASSERT_TRUE(walk.ok) << walk.error;
  char path[] = "/tmp/qvr7m-preview-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, walk.job.previewPng.data(), walk.job.previewPng.size()),
            static_cast<ssize_t>(walk.job.previewPng.size()));
  close(fd);
  // -q keeps pngcheck quiet; a zero exit status means the PNG passed.
  const int rc = std::system((std::string("pngcheck -q ") + path + " >/dev/null").c_str());
  unlink(path);
  EXPECT_EQ(rc, 0);
}

TEST(JobWriter, OversizedPreviewIsFittedIntoTheTrailerNotDropped) {
  // A 300 by 200 noise picture is 180000 RGB bytes and cannot fit the 16-bit trailer size once
  // compressed; the writer must shrink the PNG, not drop it, and keep the picture's dimensions.
  FixedClock clock;
  JobPlan plan;
  plan.layers = 3;
  plan.finishing = true;
  plan.previewMode = 2;
  plan.noisyPreview = true;  // noise does not deflate: far beyond 64 KiB
  plan.previewWidth = 300;
  plan.previewHeight = 200;
  const Written job = writeJob(plan);
  ASSERT_EQ(job.result, 0);
  const qvr::test::JobWalk walk = qvr::test::walkJob(job.bytes);
  ASSERT_TRUE(walk.ok) << walk.error;
  EXPECT_TRUE(walk.job.hasPreview);
  EXPECT_EQ(walk.job.previewWidth, 300);
  EXPECT_EQ(walk.job.previewHeight, 200);
  // Four layers (three plus finishing): 32 * 4 + 152 + 76 = 356 bytes besides the preview, and the
  // total must stay within the 16-bit trailer field.
  EXPECT_LE(32u * 4 + 152 + 76 + job.previewSize, 0xFFFFu);
}

TEST(JobWriter, FitPreviewKeepsAPictureThatFitsAndCoarsensOneThatDoesNot) {
  JobPlan plan;
  plan.noisyPreview = true;
  const std::vector<uint8_t> rgb = previewRgb(plan);
  std::vector<uint8_t> png;
  // A 1 MiB limit lets the picture through unchanged, so decoding gives back the exact RGB bytes.
  ASSERT_EQ(qvr::fitPreviewPng(rgb.data(), 138, 163, 1u << 20, &png), 0);
  std::vector<uint8_t> back;
  int w = 0;
  int h = 0;
  ASSERT_EQ(qvr::decodePngToRgb(png.data(), png.size(), &back, &w, &h), 0);
  EXPECT_EQ(back, rgb);  // level 9 alone: the content is unchanged
  // At 20000 bytes the noise picture must be coarsened to fit; only size and dimensions are
  // checked, not content.
  ASSERT_EQ(qvr::fitPreviewPng(rgb.data(), 138, 163, 20000, &png), 0);
  EXPECT_LE(png.size(), 20000u);
  ASSERT_EQ(qvr::decodePngToRgb(png.data(), png.size(), &back, &w, &h), 0);
  EXPECT_EQ(w, 138);
  EXPECT_EQ(h, 163);
  // No picture fits in 10 bytes, so fitPreviewPng gives -1.
  EXPECT_EQ(qvr::fitPreviewPng(rgb.data(), 138, 163, 10, &png), -1);
}

TEST(JobWriter, EndBlockRefusesATrailerBeyondSixteenBits) {
  std::vector<uint8_t> sent;
  // A lambda without captures converts to the writer's callback pointer; user points at the vector
  // that collects the bytes.
  auto collect = [](const uint8_t* data, int length, void* user, int8_t, int, int8_t) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(user);
    bytes->insert(bytes->end(), data, data + length);
    return 0;
  };
  int err = 0;
  _SENDCMD_PARAM* w = OpenZESendCmd(&sent, collect, 0, 0, 0, &err);
  // A trailer size of 0xFFFF is refused with -471 before anything is written.
  EXPECT_EQ(ZESendEndJobCmd(w, 2, PRINT_SUBMODE_NONE, 0xFFFF), -471);
  EXPECT_TRUE(sent.empty());
  // For 2 layers without finishing the end block adds 32 * 2 + 152 = 216 to the preview size, so
  // 0xFFFF - 216 gives exactly 0xFFFF and passes.
  EXPECT_EQ(ZESendEndJobCmd(w, 2, PRINT_SUBMODE_NONE, 0xFFFF - 216), 0);
  // The end block is 16 bytes; bytes 14 and 15 hold the trailer size big-endian.
  ASSERT_EQ(sent.size(), 16u);
  EXPECT_EQ(sent[14] << 8 | sent[15], 0xFFFF);
  CloseZESendCmd(w);
}

// Counts the bytes a writer hands over.
int countBytes(const uint8_t*, int length, void* user, int8_t, int, int8_t) {
  *static_cast<size_t*>(user) += static_cast<size_t>(length);
  // Padding requests are ignored, so the totals count only the bytes handed over.
  return 0;
}

TEST(JobWriter, ZeroFillAlignsToBlocksAndAddsOneMore) {
  struct Case {
    int total;
    size_t fill;
  };
  // Each case pairs the total handed to ZESendLastNULL with the fill expected: 4096 is aligned and
  // gets one extra block of 2048; 4097 needs 2047 to reach 6144, plus 2048; 6140 needs 4; even 0
  // gets a block.
  for (const Case& c : {Case{4096, 2048}, Case{4097, 2047 + 2048}, Case{0, 2048}, Case{6140, 4 + 2048}}) {
    size_t bytes = 0;
    int err = 0;
    _SENDCMD_PARAM* w = OpenZESendCmd(&bytes, countBytes, 0, 0, 0, &err);
    EXPECT_EQ(ZESendLastNULL(w, c.total), 0);
    EXPECT_EQ(bytes, c.fill) << c.total;
    CloseZESendCmd(w);
  }
}

TEST(JobWriter, HeaderStepsFailIndependentlyAndJobNamesAreCutAtCharacterBoundaries) {
  FixedClock clock;
  JobPlan plan;
  plan.platenName = std::string(33, 'P');  // too long: no command, later commands still sent
  // 1500 copies; the header must carry 999.
  plan.copies = 1500;
  std::string name;
  for (int i = 0; i < 64; ++i) name += "\xC3\xA9";  // 128 bytes of two-byte characters
  plan.jobName = name;
  const Written job = writeJob(plan);
  // -443 is the refused platen name, the first failure of the page.
  EXPECT_EQ(job.result, -443);
  // The page went on after the refused platen name; the job is whole.
  PRINT_INFO print;
  OUTPUT_INFO info;
  fillRecords(plan, &print, &info);
  int err = 0;
  std::vector<uint8_t> bytes;
  // This callback pads to 4 bytes when asked, so each command starts on a 4-byte boundary.
  auto collect = [](const uint8_t* data, int length, void* user, int8_t pad, int, int8_t) {
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    out->insert(out->end(), data, data + length);
    while (pad && out->size() % 4) out->push_back(0);
    return 0;
  };
  _SENDCMD_PARAM* w = OpenZESendCmd(&bytes, collect, 0, 0, 0, &err);
  // The same refusal from one first command on its own, collected in memory so its commands can be
  // searched.
  EXPECT_EQ(ZESendFirstCmd(w, layer(1, -1, -1, 0), print, info, 1, 1), -443);
  CloseZESendCmd(w);
  // Everything up to the graphics start parses; the header has no platen name.
  std::vector<uint8_t> framed = bytes;
  const std::string text(framed.begin(), framed.end());
  // Each command begins with two '#' bytes and a big-endian 16-bit code; no command with code
  // 0x0034 was written.
  EXPECT_EQ(text.find(std::string("\x23\x23\x00\x34", 4)), std::string::npos);
  const size_t nameAt = text.find(std::string("\x23\x23\x00\x22", 4));
  ASSERT_NE(nameAt, std::string::npos);
  // After the code comes a 32-bit big-endian length, so byte 7 is its low byte and the payload
  // starts at byte 8.
  const uint32_t length = static_cast<uint32_t>(framed[nameAt + 7]);
  EXPECT_EQ(length, 127u);  // 126 bytes (63 whole characters) and the zero byte
  EXPECT_EQ(text.substr(nameAt + 8, 126), name.substr(0, 126));
  // The copies command's payload starts with the count as a big-endian 16-bit value: 1500 becomes
  // 999.
  const size_t countAt = text.find(std::string("\x23\x23\x00\x05", 4));
  ASSERT_NE(countAt, std::string::npos);
  EXPECT_EQ(framed[countAt + 8] << 8 | framed[countAt + 9], 999);
}

TEST(JobWriter, ANameRunningPastItsFieldIsLeftOut) {
  PRINT_INFO print;
  OUTPUT_INFO info;
  JobPlan plan;
  // 128 single-byte characters: the writer sends 127 and a zero byte.
  plan.jobName = std::string(128, 'n');
  fillRecords(plan, &print, &info);
  size_t bytes = 0;
  int err = 0;
  _SENDCMD_PARAM* w = OpenZESendCmd(&bytes, countBytes, 0, 0, 0, &err);
  EXPECT_EQ(ZESendFirstCmd(w, layer(1, -1, -1, 0), print, info, 1, 1), 0);  // 127 bytes and the zero
  const size_t whole = bytes;
  // A nonzero jobNameEnd makes the writer treat the name as running past its field: it answers
  // -432 and sends no name command.
  print.jobNameEnd = 'x';
  bytes = 0;
  EXPECT_EQ(ZESendFirstCmd(w, layer(1, -1, -1, 0), print, info, 1, 1), -432);
  // Only the name command is left out: its 8-byte head and 128-byte payload, already a multiple of
  // 4.
  EXPECT_EQ(bytes, whole - 8 - 128);  // the name command is missing, nothing else
  CloseZESendCmd(w);
}

TEST(JobWriter, Utf8CutTable) {
  struct Case {
    const char* name;
    size_t max;
    size_t expected;
  };
  const Case cases[] = {
      {"short", 127, 5},                   // already short: unchanged
      {"abcdef", 4, 4},                    // ASCII: cut by bytes
      {"ab\xC3\xA9", 3, 2},                // two-byte character would be split
      {"ab\xE2\x82\xAC", 4, 2},            // three-byte character, cut after its second byte
      {"ab\xE2\x82\xAC", 3, 2},            // three-byte character, cut after its first byte
      {"a\xF0\x9F\x98\x80z", 4, 1},        // four-byte character
      {"a\xF0\x9F\x98\x80z", 5, 5},        // cut right after a whole character
      {"\x80\x80\x80\x80\x80\x80", 5, 5},  // no character boundary near: bytes
  };
  // utf8CutLength gives how many bytes to keep, at most max, cutting before a multi-byte character
  // rather than inside it, and by bytes when no character boundary is near.
  for (const Case& c : cases)
    EXPECT_EQ(qvr::utf8CutLength(c.name, std::strlen(c.name), c.max), c.expected) << c.name << " " << c.max;
}

// Each block sets a few fields on the fillRecords base, fills the 16-byte graphics-start payload
// and checks the bytes those fields drive, restoring them before the next block.
TEST(JobWriter, GraphicsStartFields) {
  PRINT_INFO print;
  OUTPUT_INFO info;
  JobPlan plan;
  fillRecords(plan, &print, &info);
  uint8_t g[16];
  // Double print 2 on a colour layer of a ColorOnly job: black-enhance level 45.
  print.doublePrint = 2;
  qvr::graphicsStartPayload(layer(1, -1, -1, 0), print, info, 0, 0, g);
  EXPECT_EQ(g[11], 1);
  EXPECT_EQ(g[12], 45);
  EXPECT_EQ(g[14], 1);
  print.doublePrint = 0;
  // A white layer in pass mode 4 at white step 2, and the high-quality plan code.
  info.white.whiteUsed = 1;
  info.white.passMode = 4;
  LAYER_INFO white = layer(0, 6, -1, 0);
  white.whiteStep = 2;
  qvr::graphicsStartPayload(white, print, info, 1, 0, g);
  EXPECT_EQ(g[1], 1);
  EXPECT_EQ(g[2], 0x08);
  white.whiteStep = 0;
  info.highQuality = 1;
  // Only the fifth argument differs from the next call: 4 gives 0x3B, 0 gives 0x3C.
  qvr::graphicsStartPayload(white, print, info, 1, 4, g);
  EXPECT_EQ(g[2], 0x3B);
  qvr::graphicsStartPayload(white, print, info, 1, 0, g);
  EXPECT_EQ(g[2], 0x3C);
  // Pass mode 3 puts twice the step's entry into [14].
  info.highQuality = 0;
  info.white.passMode = 3;
  white.whiteStep = 1;
  qvr::graphicsStartPayload(white, print, info, 1, 0, g);
  EXPECT_EQ(g[14], 10);
  // Divide: only on a white layer after the first stream's.
  info.divide = 1;
  info.divideSpan = 30;
  // Fourth argument 0: divide has no effect; 1: byte 11 is set and byte 12 holds the span.
  qvr::graphicsStartPayload(white, print, info, 0, 0, g);
  EXPECT_EQ(g[11], 0);
  qvr::graphicsStartPayload(white, print, info, 1, 0, g);
  EXPECT_EQ(g[11], 1);
  EXPECT_EQ(g[12], 30);
  // 300 dpi vertical without colour and white: plan code 0x44, finishing ink.
  info.resolution.vertical = 2;
  print.subMode = PRINT_SUBMODE_FINISHING;
  qvr::graphicsStartPayload(layer(0, -1, -1, 0), print, info, 2, 0, g);
  EXPECT_EQ(g[2], 0x44);
  EXPECT_EQ(g[8] << 8 | g[9], 300);
  EXPECT_EQ(g[15], 1);
}

TEST(JobWriter, InvalidHandlesAnswerTheirOwnCodes) {
  // Every entry point is called with an invalid handle, the all-ones pointer or null, and must
  // answer with a code of its own.
  _SENDCMD_PARAM* const bad = reinterpret_cast<_SENDCMD_PARAM*>(~uintptr_t{0});
  uint32_t counts[30] = {};
  float amounts[10] = {};
  int8_t before = 0;
  uint32_t size = 0;
  EXPECT_EQ(CloseZESendCmd(nullptr), -458);
  // GetZESendSize has no error code: it gives 0.
  EXPECT_EQ(GetZESendSize(bad), 0u);
  EXPECT_EQ(ZEGetWhetherBeforePrint(bad, &before), -463);
  EXPECT_EQ(ZESendFirstCmd(bad, LAYER_INFO{}, PRINT_INFO{}, OUTPUT_INFO{}, 1, 1), -442);
  EXPECT_EQ(ZESendLineNoCmd(bad, 0), -439);
  EXPECT_EQ(ZESendRasterCmd(nullptr, nullptr, 0, 0, 0, 0, 0, 0), -408);
  EXPECT_EQ(ZESendCompressionCmd(bad, 0), -402);
  EXPECT_EQ(ZESendEndGraphicCmd(bad), -413);
  EXPECT_EQ(ZESendTempFileData(bad), -483);
  EXPECT_EQ(ZESendJobLayoutCmd(bad, 1), -430);
  EXPECT_EQ(ZESendJobLayoutCmd_BODY(bad), -482);
  EXPECT_EQ(ZESendDotNumCmd(bad, counts, amounts, 0), -430);
  EXPECT_EQ(ZESendPreviewCmd(bad, nullptr, &size), -489);
  EXPECT_EQ(ZESendEndJobCmd(bad, 1, 0, 0), -459);
  EXPECT_EQ(ZESendLastNULL(bad, 0), -446);
  EXPECT_EQ(ZESendJobChkSumCmd(nullptr, nullptr), -456);
  size_t bytes = 0;
  int err = 0;
  _SENDCMD_PARAM* w = OpenZESendCmd(&bytes, countBytes, 0, 0, 0, &err);
  // On a valid writer: compression type 3 is refused with -460, plane 10 with -409.
  EXPECT_EQ(ZESendCompressionCmd(w, 3), -460);
  EXPECT_EQ(ZESendRasterCmd(w, nullptr, 0, 10, 0, 0, 0, 0), -409);
  EXPECT_EQ(ZESendRasterCmd(w, nullptr, 0, 5, 0, 0, 0, 1), 0);  // special plane in white-layer coding: not sent
  // A null counts array gives the same -430 as a bad handle.
  EXPECT_EQ(ZESendDotNumCmd(w, nullptr, amounts, 0), -430);
  EXPECT_EQ(ZESendPreviewCmd(w, nullptr, &size), -489);
  CloseZESendCmd(w);
  // Checksum modes other than 0 and 1 fail each checked command.
  w = OpenZESendCmd(&bytes, countBytes, 2, 0, 0, &err);
  EXPECT_EQ(ZESendLineNoCmd(w, 0), -445);
  CloseZESendCmd(w);
}

// Replaces side file 1 with one on /dev/full: writes are buffered and pass,
// the flush before the append fails.
void sideFileOnFullDevice(SENDDATA_PARAM* sink) {
  // The sink's own stream is closed first so only the /dev/full one remains in its place.
  std::fclose(sink->sideFiles[0]);
  sink->sideFiles[0] = std::fopen("/dev/full", "w+b");
}

TEST(JobWriter, FailingSideFileFailsThePageWithTheSinksCode) {
  FixedClock clock;
  JobPlan plan;
  plan.layers = 3;
  const Written job = writeJob(plan, sideFileOnFullDevice);
  // The page's first failure is the sink's own code, not one from the writer.
  EXPECT_EQ(job.result, qvr::sink::kSideReadFailed);
}

// The walker is the oracle of later jobs: it must see each kind of damage.
TEST(JobWalker, RejectsDamagedJobs) {
  FixedClock clock;
  JobPlan plan;
  plan.layers = 3;
  plan.previewMode = 2;
  // The reference job: white layers and a trailer preview, with no checksum packets.
  const std::vector<uint8_t> good = writeJob(plan).bytes;
  const qvr::test::JobWalk walk = qvr::test::walkJob(good);
  ASSERT_TRUE(walk.ok) << walk.error;
  // Damaged commands would first trip their checksum packets: the damage
  // table works on a job without them, the packets get their own check.
  plan.checksumMode = 1;
  std::vector<uint8_t> withPackets = writeJob(plan).bytes;
  ASSERT_TRUE(qvr::test::walkJob(withPackets).ok);
  // One bit flipped at a fixed offset in the packet job must be reported as a wrong checksum
  // packet value.
  withPackets[2432 + 32 + 13] ^= 1;
  EXPECT_NE(qvr::test::walkJob(withPackets).error.find("checksum packet value"), std::string::npos);
  // Offset of the nth command (counting from 0) with the given code in the good job's walk; nth
  // counts down as matches go by. A code that is not found fails the test and gives 0.
  auto offsetOf = [&walk](uint16_t code, int nth) {
    for (const auto& c : walk.job.commands)
      if (c.code == code && nth-- == 0) return c.offset;
    ADD_FAILURE() << "no command " << code;
    return size_t{0};
  };
  struct Damage {
    const char* what;
    void (*apply)(std::vector<uint8_t>&, size_t);
    size_t at;
    const char* expected;  // part of the walker's message
  };
  // Offset of the end block; the damages at +15 and +8 hit the trailer size's low byte and the job
  // time.
  const size_t end = walk.job.endBlockOffset;
  const Damage damages[] = {
      {"short lead-in", [](std::vector<uint8_t>& b, size_t) { b.erase(b.begin()); }, 0, "lead-in"},
      {"trailer size", [](std::vector<uint8_t>& b, size_t at) { b[at + 15] += 4; }, end, "trailer size"},
      {"end time", [](std::vector<uint8_t>& b, size_t at) { b[at + 8] ^= 1; }, end, "job time"},
      {"short zero fill", [](std::vector<uint8_t>& b, size_t) { b.pop_back(); }, 0, "zero fill"},
      {"byte in the fill", [](std::vector<uint8_t>& b, size_t) { b[b.size() - 9] = 1; }, 0, "zero fill"},
      {"padding", [](std::vector<uint8_t>& b, size_t at) { b[at + 8 + b[at + 7]] = 7; }, offsetOf(0x0022, 0),
       "padding"},
      {"layout bytes", [](std::vector<uint8_t>& b, size_t at) { b[at + 8 + 32 + 19] += 4; }, offsetOf(0x0054, 0),
       "block bytes"},
      {"first printed line", [](std::vector<uint8_t>& b, size_t at) { b[at + 11] += 1; }, offsetOf(0x0051, 1),
       "graphics end"},
      {"unknown layer command", [](std::vector<uint8_t>& b, size_t at) { b[at + 3] = 0x99; }, offsetOf(0x0057, 0),
       "inside a layer block"},
      {"printed-layer total", [](std::vector<uint8_t>& b, size_t) { b[2432 + 14] += 1; }, 0, "printed-layer total"},
      {"header order", [](std::vector<uint8_t>& b, size_t at) { b[at + 3] = 0x2D; }, offsetOf(0x002C, 0), "header"},
      {"dot channel", [](std::vector<uint8_t>& b, size_t at) { b[at + 8 + 16] = 9; }, offsetOf(0x0053, 0), "channel"},
      {"preview bytes", [](std::vector<uint8_t>& b, size_t at) { b[at + 8 + 20] ^= 0xFF; }, offsetOf(0x0065, 0),
       "preview"},
  };
  // Each damage works on a fresh copy of the good job, and the walker must both fail and name the
  // part that broke.
  for (const Damage& d : damages) {
    std::vector<uint8_t> bytes = good;
    d.apply(bytes, d.at);
    const qvr::test::JobWalk bad = qvr::test::walkJob(bytes);
    EXPECT_FALSE(bad.ok) << d.what;
    EXPECT_NE(bad.error.find(d.expected), std::string::npos) << d.what << ": " << bad.error;
  }
}

}  // namespace

