// Job splitting: what each output announces and holds, the white depth flag,
// dropped finishing raster, the first white layer's span, refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "library/jobfile/image_files_fixture.h"
#include "library/jobfile/job_files_fixture.h"
#include "library/jobfile/zep_file.h"
#include "pipeline/job_walker_fixture.h"
#include "qvr7m_job_tools.h"

namespace {

using qvr::test::JobPlan;
using qvr::test::TempDir;

// Predicates on int, passed to rasterEntries: white codes run from 0x5B to 0x64 inclusive, ten in
// all.
bool whiteRaster(int c) {
  return c >= 0x5B && c <= 0x64;
}
// Colour codes form two runs of four, 0x57 to 0x5A and 0xAB to 0xAE, so special-colour planes
// count as colour too.
bool colourRaster(int c) {
  return (c >= 0x57 && c <= 0x5A) || (c >= 0xAB && c <= 0xAE);
}
// The same ranges again on uint16_t, the type that rasterOf's function-pointer parameter takes.
bool isWhiteCode(uint16_t c) {
  return c >= 0x5B && c <= 0x64;
}
bool isColourCode(uint16_t c) {
  return (c >= 0x57 && c <= 0x5A) || (c >= 0xAB && c <= 0xAE);
}

// Decoded raster bytes of a job by plane code, over all layers.
std::map<uint16_t, uint64_t> rasterOf(const qvr::test::JobWalk& walk, bool (*pick)(uint16_t)) {
  // Sums bytes per code across layers, so two jobs compare equal whatever their layering: 10 bytes
  // of 0x5B in layer 0 and 6 in layer 1 give {0x5B: 16}.
  std::map<uint16_t, uint64_t> sum;
  for (const auto& layer : walk.job.layers)
    for (const auto& [code, bytes] : layer.rasterBytes)
      if (pick(code)) sum[code] += bytes;
  return sum;
}

// A white layer, then a white-and-colour layer (the usual plan without
// pause), with raster in both.
JobPlan whiteThenBoth() {
  JobPlan plan = qvr::test::makePlan(2);
  plan.layers = {qvr::test::layerInfo(0, 6), qvr::test::layerInfo(1, 6)};
  // Layer 0 gets one band and layer 1 gets three, so each output of a split receives raster.
  plan.bands = {{0, 6, 2, 4, 1, 8, 0xF0}, {1, 6, 3, 4, 1, 8, 0x0F}, {1, 0, 3, 5, 1, 8, 0x3C}, {1, 2, 9, 2, 2, 4, 0x81}};
  return plan;
}

class SplitTest : public ::testing::Test {
 protected:
  // Writes the input and deletes both outputs first, so existence checks reflect only this call;
  // returns QVSplitData's code.
  int split(const std::vector<uint8_t>& job) {
    qvr::test::writeFile(input, job);
    std::remove(white.c_str());
    std::remove(colour.c_str());
    return QVSplitData(input.c_str(), white.c_str(), colour.c_str());
  }
  qvr::test::JobWalk walk(const std::string& path) { return qvr::test::walkJobFile(path, {.outputKindKept = true}); }

  TempDir dir;
  const std::string input = dir.file("in.zeq7");
  const std::string white = dir.file("white.zeq7");
  const std::string colour = dir.file("colour.zeq7");
};

TEST_F(SplitTest, EachOutputAnnouncesWhatItHolds) {
  const std::vector<uint8_t> job = qvr::test::writeJob(whiteThenBoth()).bytes;
  const qvr::test::JobWalk in = qvr::test::walkJob(job);
  ASSERT_TRUE(in.ok) << in.error;
  ASSERT_EQ(split(job), 0);
  const qvr::test::JobWalk w = walk(white);
  const qvr::test::JobWalk c = walk(colour);
  ASSERT_TRUE(w.ok) << w.error;
  ASSERT_TRUE(c.ok) << c.error;
  // The white output keeps both layers, the colour output announces one, and each printed total
  // equals its count.
  EXPECT_EQ(w.job.layerCount, 2);
  EXPECT_EQ(w.job.printedLayerTotal, 2);
  EXPECT_EQ(c.job.layerCount, 1);
  EXPECT_EQ(c.job.printedLayerTotal, 1);
  // Routed raster commands: byte for byte, same lines and compression.
  EXPECT_EQ(qvr::test::rasterEntries(white, whiteRaster), qvr::test::rasterEntries(input, whiteRaster));
  EXPECT_EQ(qvr::test::rasterEntries(colour, colourRaster), qvr::test::rasterEntries(input, colourRaster));
  // Ink flags split as 0x04 for the white output and 0x10 for the colour one, and the white
  // output's preview mode is 0.
  EXPECT_EQ(w.job.inkFlags, 0x04);
  EXPECT_EQ(c.job.inkFlags, 0x10);
  EXPECT_EQ(w.job.previewMode, 0);
  // The white planes to the white job, the colour planes to the colour job.
  EXPECT_EQ(rasterOf(w, isWhiteCode), rasterOf(in, isWhiteCode));
  EXPECT_TRUE(rasterOf(w, isColourCode).empty());
  EXPECT_EQ(rasterOf(c, isColourCode), rasterOf(in, isColourCode));
  EXPECT_TRUE(rasterOf(c, isWhiteCode).empty());
  // Dot counts by channel group.
  for (int ch = 0; ch < 8; ++ch) {
    EXPECT_EQ(w.job.dots[ch].large, ch < 4 ? in.job.dots[ch].large : 0u) << ch;
    EXPECT_EQ(c.job.dots[ch].large, ch >= 4 ? in.job.dots[ch].large : 0u) << ch;
  }
  for (const std::string& path : {white, colour}) {
    CZepFile zep(path.c_str());
    char message[64];
    uint32_t background;
    EXPECT_EQ(zep.LoadData(message, 0, &background, 0, 0, 0, 0), 0) << message;
  }
  // The model's entry point gives the same files.
  const std::vector<uint8_t> w1 = qvr::test::readFile(white);
  const std::vector<uint8_t> c1 = qvr::test::readFile(colour);
  ASSERT_EQ(QVR7mSeparateData(input.c_str(), white.c_str(), colour.c_str()), 0);
  EXPECT_EQ(qvr::test::readFile(white), w1);
  EXPECT_EQ(qvr::test::readFile(colour), c1);
}

TEST_F(SplitTest, WhiteDepthSpanAndFinishingRaster) {
  JobPlan plan = whiteThenBoth();
  plan.output.binarization = BINARIZATION_BH4;     // 2-bit white and colour
  plan.bands.push_back({0, 8, 2, 3, 1, 4, 0xFF});  // finishing fluid in the white layer
  std::vector<uint8_t> job = qvr::test::writeJob(plan).bytes;
  qvr::test::JobWalk in = qvr::test::walkJob(job);
  ASSERT_TRUE(in.ok) << in.error;
  // The first white layer waits 30 seconds.
  for (const auto& cmd : in.job.commands) {
    if (cmd.code == 0x0050) {
      job[cmd.offset + 8 + 11] = 1;
      job[cmd.offset + 8 + 12] = 30;
      break;
    }
  }
  // The first record of each 0x0054, at the payload start, gets the same pause so the layout
  // agrees with that graphics start.
  for (const auto& cmd : in.job.commands)
    if (cmd.code == 0x0054) job[cmd.offset + 8 + 11] = 1, job[cmd.offset + 8 + 12] = 30;
  in = qvr::test::walkJob(job);
  ASSERT_TRUE(in.ok) << in.error;
  ASSERT_EQ(in.job.layers[0].graphicsStart[13] & 0x0C, 0x04);
  ASSERT_GT(in.job.layers[0].rasterBytes.count(0x0093), 0u);
  ASSERT_EQ(split(job), 0);
  const qvr::test::JobWalk w = walk(white);
  ASSERT_TRUE(w.ok) << w.error;
  ASSERT_TRUE(walk(colour).ok);
  for (const auto& layer : w.job.layers) {
    EXPECT_EQ(layer.graphicsStart[13], 0x04);  // white 2-bit flag kept, colour bits cleared
    // Finishing raster codes 0x93 and 0x94 are absent from every white layer.
    EXPECT_EQ(layer.rasterBytes.count(0x0093) + layer.rasterBytes.count(0x0094), 0u);
  }
  // The first white layer's pause flag and seconds read 0 in the white output, and no finishing
  // dot counts remain.
  EXPECT_EQ(w.job.layers[0].graphicsStart[11], 0);
  EXPECT_EQ(w.job.layers[0].graphicsStart[12], 0);
  EXPECT_FALSE(w.job.hasFinishingDots);
}

TEST_F(SplitTest, RefusalsLeaveNeitherOutput) {
  // A colour-only job gives -2905 and a job cut 40 bytes before its end block gives -2904; neither
  // leaves an output.
  EXPECT_EQ(split(qvr::test::writeJob(qvr::test::makePlan(0)).bytes), -2905);
  EXPECT_FALSE(qvr::test::fileExists(white));
  EXPECT_FALSE(qvr::test::fileExists(colour));
  std::vector<uint8_t> cut = qvr::test::writeJob(whiteThenBoth()).bytes;
  cut.resize(qvr::test::walkJob(cut).job.endBlockOffset - 40);
  EXPECT_EQ(split(cut), -2904);
  EXPECT_FALSE(qvr::test::fileExists(white));
  EXPECT_FALSE(qvr::test::fileExists(colour));
  // Outputs naming the input or each other.
  qvr::test::writeFile(input, cut);
  // The white output naming the input gives -2902; both outputs on one path give -2903.
  EXPECT_EQ(QVSplitData(input.c_str(), input.c_str(), colour.c_str()), -2902);
  // A pre-existing three-byte white file shows that the refusal leaves it untouched, as it does
  // the input.
  qvr::test::writeFile(white, {1, 2, 3});
  EXPECT_EQ(QVSplitData(input.c_str(), white.c_str(), white.c_str()), -2903);
  EXPECT_EQ(qvr::test::readFile(input), cut);
  EXPECT_EQ(qvr::test::readFile(white), (std::vector<uint8_t>{1, 2, 3}));
  // A null input path gives -2901.
  EXPECT_EQ(QVSplitData(nullptr, white.c_str(), colour.c_str()), -2901);
}

TEST_F(SplitTest, PipelineJobsWithAndWithoutPause) {
  // Pipeline jobs with and without pause must split with white and colour raster commands copied
  // byte for byte.
  for (int pause : {0, 1}) {
    SCOPED_TRACE(pause);
    _QVR7M_OPTION o = qvr::test::pageOption(2);
    o.pause = static_cast<uint8_t>(pause);
    const qvr::test::WrittenJob job = qvr::test::pipelineJob(o, 64, 30, {}, 1);
    ASSERT_EQ(job.result, 0);
    const qvr::test::JobWalk in = qvr::test::walkJob(job.bytes);
    ASSERT_EQ(split(job.bytes), 0);
    const qvr::test::JobWalk w = walk(white);
    const qvr::test::JobWalk c = walk(colour);
    ASSERT_TRUE(w.ok) << w.error;
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(qvr::test::rasterEntries(white, whiteRaster), qvr::test::rasterEntries(input, whiteRaster));
    EXPECT_EQ(qvr::test::rasterEntries(colour, colourRaster), qvr::test::rasterEntries(input, colourRaster));
  }
}

TEST_F(SplitTest, BothOutputsOnOneNewPathAreRefused) {
  const std::vector<uint8_t> job = qvr::test::writeJob(whiteThenBoth()).bytes;
  qvr::test::writeFile(input, job);
  // sub must exist for sub/../both.zeq7 to resolve, and link points at the temp dir itself, so
  // every case below names target.
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(dir.path().c_str(), dir.file("link").c_str()), 0);
  const std::string target = dir.file("both.zeq7");
  struct Case {
    std::string whiteOut, colourOut;
  } const cases[] = {
      {target, target},
      {target, dir.path() + "//./both.zeq7"},
      {dir.file("sub/../both.zeq7"), target},
      {dir.file("link/both.zeq7"), target},
  };
  // The same path, a doubled slash with '.', a '..' through sub, and a symlinked directory are
  // each refused with -2903, and target is never created.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.whiteOut + " and " + c.colourOut);
    EXPECT_EQ(QVSplitData(input.c_str(), c.whiteOut.c_str(), c.colourOut.c_str()), -2903);
    EXPECT_FALSE(qvr::test::fileExists(target));
  }
  // The input's path for an output that does not exist yet.
  EXPECT_EQ(QVSplitData(input.c_str(), white.c_str(), dir.file("sub/../in.zeq7").c_str()), -2903);
  EXPECT_EQ(qvr::test::readFile(input), job);
  // Two new paths, and an existing file that names no other, are written.
  qvr::test::writeFile(colour, {1, 2, 3});
  ASSERT_EQ(QVSplitData(input.c_str(), target.c_str(), colour.c_str()), 0);
  EXPECT_TRUE(walk(target).ok);
  EXPECT_TRUE(walk(colour).ok);
}

}  // namespace
