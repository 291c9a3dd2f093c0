// The one-input rewrites: divide pass steps, polyester levels, reversal
// order, and colour planes renamed to special colours or finishing fluid.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "library/jobfile/image_files_fixture.h"
#include "library/jobfile/job_files_fixture.h"
#include "library/jobfile/zep_file.h"
#include "pipeline/job_walker_fixture.h"
#include "platform/byte_order.h"
#include "qvr7m_job_tools.h"
#include "qvr7m_job_transforms.h"

namespace {

using qvr::test::JobPlan;
using qvr::test::TempDir;
using qvr::test::WalkAllowances;

// The payload offset of the first command of that code.
std::size_t payloadOf(const std::vector<uint8_t>& job, uint16_t code) {
  // Walks the whole job on each call and takes the first matching command; the +8 skips that
  // command's header to reach its payload, as every offset in these tests does.
  for (const auto& c : qvr::test::walkJob(job).job.commands)
    if (c.code == code) return c.offset + 8;
  // ADD_FAILURE is non-fatal, so the test goes on with offset 0 and later reads land at the job's
  // first bytes.
  ADD_FAILURE() << "no command " << code;
  return 0;
}

// A white layer then a colour layer, each with raster.
JobPlan whiteThenColour() {
  JobPlan plan = qvr::test::makePlan(2);
  plan.layers = {qvr::test::layerInfo(0, 6), qvr::test::layerInfo(1, -1)};
  // The first field of each band is its layer index, so layer 0 gets one band and layer 1 gets
  // two, and both layers carry raster.
  plan.bands = {{0, 6, 2, 4, 1, 8, 0xF0}, {1, 0, 3, 4, 1, 8, 0x0F}, {1, 1, 3, 4, 1, 8, 0x3C}};
  return plan;
}

class RewriteTest : public ::testing::Test {
 protected:
  // Declared before the paths, which are built from it, since members initialise in declaration
  // order.
  TempDir dir;
  const std::string input = dir.file("in.zeq7");
  const std::string output = dir.file("out.zeq7");
};

TEST_F(RewriteTest, PolyesterLevels) {
  JobPlan plan = whiteThenColour();
  plan.print.uniDirection = 0;
  plan.output.white.passCount = 2;
  plan.output.white.highlight = 5;
  plan.output.white.whiteness = 300;
  plan.output.white.passMode = 0;
  std::vector<uint8_t> job = qvr::test::writeJob(plan).bytes;
  ASSERT_TRUE(qvr::test::walkJob(job).ok);
  // The 0x0053 payload holds, at +128, the big-endian 32-bit amount that each case overwrites; the
  // 0x002D payload holds pass count, highlight and whiteness at +14, +15 and +23.
  const std::size_t dots = payloadOf(job, 0x0053);
  const std::size_t settings = payloadOf(job, 0x002D);
  ASSERT_EQ(job[settings + 14], 2);
  ASSERT_EQ(job[settings + 15], 5);
  ASSERT_EQ(qvr::load_be16(&job[settings + 23]), 300);
  // Pass fields 0, so that both layers qualify.
  for (const auto& c : qvr::test::walkJob(job).job.commands)
    if (c.code == 0x0050) job[c.offset + 8 + 10] = 0;
  // Each 0x0054 payload holds one 32-byte record per layer here, so byte 10 is cleared in both
  // records.
  for (const auto& c : qvr::test::walkJob(job).job.commands)
    if (c.code == 0x0054) job[c.offset + 8 + 10] = job[c.offset + 8 + 32 + 10] = 0;

  struct Case {
    uint32_t level;
    uint32_t white;
    uint32_t expected;
  };
  // Level 2: ((120 - 20) x 6) / 4 + 20; level 0 keeps an amount below 20.
  for (const Case& c : {Case{2, 120, 170}, Case{0, 10, 10}, Case{4, 20, 20}}) {
    // Level 2 with 120 gives 100 x 6 = 600, then / 4 = 150, then + 20 = 170. Level 4 with exactly
    // 20 adds nothing above 20, so 20 stays.
    SCOPED_TRACE(c.level);
    // The same buffer serves every case, so the cases differ only in this amount.
    qvr::store_be32(&job[dots + 128], c.white);
    qvr::test::writeFile(input, job);
    ASSERT_EQ(QVPolyEData(input.c_str(), output.c_str(), c.level), 0);
    const std::vector<uint8_t> out = qvr::test::readFile(output);
    const qvr::test::JobWalk walk = qvr::test::walkJob(out);
    ASSERT_TRUE(walk.ok) << walk.error;
    const std::size_t s = payloadOf(out, 0x002D);
    EXPECT_EQ(qvr::load_be32(&out[payloadOf(out, 0x0053) + 128]), c.expected);
    // At level 2, pass count 2 becomes 4, highlight 5 becomes 9, whiteness 300 becomes 600 and
    // settings byte 9 is 3, while the white and colour layers' pass steps are 14 and 1.
    if (c.level == 2) {
      EXPECT_EQ(out[s + 14], 4);
      EXPECT_EQ(out[s + 15], 9);
      EXPECT_EQ(qvr::load_be16(&out[s + 23]), 600);
      EXPECT_EQ(out[s + 9], 3);
      EXPECT_EQ(walk.job.layers[0].graphicsStart[14], 14);
      EXPECT_EQ(walk.job.layers[1].graphicsStart[14], 1);
    }
  }
  // A highlight other than 5, a level outside the table: refused, no output.
  std::remove(output.c_str());
  std::vector<uint8_t> other = job;
  other[settings + 15] = 7;
  qvr::test::writeFile(input, other);
  EXPECT_EQ(QVPolyEData(input.c_str(), output.c_str(), 2), -3100);
  EXPECT_FALSE(qvr::test::fileExists(output));
  // The unchanged job goes back in, so this refusal comes from level 5 alone.
  qvr::test::writeFile(input, job);
  EXPECT_EQ(QVR7mPolyEData(input.c_str(), output.c_str(), 5), -3100);
  EXPECT_FALSE(qvr::test::fileExists(output));
}

TEST_F(RewriteTest, ReversalPrintsColourFirst) {
  JobPlan plan = whiteThenColour();
  std::vector<uint8_t> job = qvr::test::writeJob(plan).bytes;
  // The colour layer waits 9 seconds.
  const qvr::test::JobWalk in = qvr::test::walkJob(job);
  ASSERT_TRUE(in.ok) << in.error;
  // Byte 11 is the pause flag and byte 12 its seconds; only the 0x0050 whose byte 0 is 1 gets
  // them, and the second layout record, 32 bytes into the 0x0054 payload, gets the same pair.
  for (const auto& c : in.job.commands) {
    if (c.code == 0x0050 && job[c.offset + 8] == 1) job[c.offset + 8 + 11] = 1, job[c.offset + 8 + 12] = 9;
    if (c.code == 0x0054) job[c.offset + 8 + 32 + 11] = 1, job[c.offset + 8 + 32 + 12] = 9;
  }
  qvr::test::writeFile(input, job);
  // Each pair is a level and the pause the colour layer gets once it prints first: level 0 gives
  // none, and level 3 gives 70 seconds with bytes 11 and 14 set to 1.
  for (const auto& [level, e] : {std::pair{0, 0}, std::pair{3, 70}}) {
    SCOPED_TRACE(level);
    ASSERT_EQ(QVReversalData(input.c_str(), output.c_str(), level), 0);
    const std::vector<uint8_t> out = qvr::test::readFile(output);
    const qvr::test::JobWalk walk = qvr::test::walkJob(out);
    ASSERT_TRUE(walk.ok) << walk.error;
    ASSERT_EQ(walk.job.layers.size(), 2u);
    const uint8_t* colour = walk.job.layers[0].graphicsStart;
    const uint8_t* white = walk.job.layers[1].graphicsStart;
    EXPECT_EQ(colour[0], 1);
    EXPECT_EQ(colour[12], e);
    EXPECT_EQ(colour[11], e != 0 ? 1 : 0);
    EXPECT_EQ(colour[14], e != 0 ? 1 : 0);
    EXPECT_NE(white[1], 0);
    // The colour layer's pause moves to the white layer.
    EXPECT_EQ(white[11], 1);
    EXPECT_EQ(white[12], 9);
    EXPECT_EQ(out[payloadOf(out, 0x002C) + 14], 1);
    // Raster routed unchanged, byte for byte: the colour layer's first.
    std::vector<qvr::test::RasterEntry> expected;
    // Layer 1's entries come first, relabelled 0, then layer 0's entries, relabelled 1, each
    // keeping its own order.
    for (int layer : {1, 0})
      for (auto e : qvr::test::rasterEntries(input))
        if (e.layer == layer) {
          e.layer = 1 - layer;
          expected.push_back(e);
        }
    EXPECT_EQ(qvr::test::rasterEntries(output), expected);
  }
  EXPECT_EQ(QVR7mReversalData(input.c_str(), output.c_str(), 4), -3400);
  // 0x103 has low byte 3, a level accepted above.
  EXPECT_EQ(QVReversalData(input.c_str(), output.c_str(), 0x103), 0);  // the low byte
}

TEST_F(RewriteTest, DivideSetsPassStepsAndKeepsPartialOutput) {
  std::vector<uint8_t> job = qvr::test::writeJob(whiteThenColour()).bytes;
  qvr::test::writeFile(input, job);
  // Only each step's low byte counts: 0x105 gives the first layer step 5 and 0x207 gives the
  // second step 7; the first layer's byte 2 is cleared.
  ASSERT_EQ(QVModifyDivide2(input.c_str(), output.c_str(), 0x105, 0x207), 0);
  const qvr::test::JobWalk walk = qvr::test::walkJobFile(output);
  ASSERT_TRUE(walk.ok) << walk.error;
  EXPECT_EQ(walk.job.layers[0].graphicsStart[14], 5);
  EXPECT_EQ(walk.job.layers[1].graphicsStart[14], 7);
  EXPECT_EQ(walk.job.layers[0].graphicsStart[2], 0);
  // A damaged job: the partial output stays.
  job.resize(qvr::test::walkJob(job).job.endBlockOffset - 30);
  qvr::test::writeFile(input, job);
  EXPECT_EQ(QVR7mModifyDivide2(input.c_str(), output.c_str(), 1, 2), -3004);
  EXPECT_TRUE(qvr::test::fileExists(output));
  // An output naming its input is refused and the input stays whole.
  EXPECT_EQ(QVModifyDivide2(input.c_str(), input.c_str(), 1, 2), -3002);
  EXPECT_EQ(qvr::test::readFile(input), job);
}

TEST_F(RewriteTest, SpecialColoursAndFinishingFluidFromColourPlanes) {
  JobPlan plan = qvr::test::makePlan(0);
  plan.bands = {{0, 0, 1, 3, 1, 6, 0xAA}, {0, 1, 1, 3, 1, 6, 0x55}, {0, 2, 1, 3, 1, 6, 0x0F}, {0, 3, 1, 3, 1, 6, 0xF0}};
  const std::vector<uint8_t> job = qvr::test::writeJob(plan).bytes;
  const qvr::test::JobWalk in = qvr::test::walkJob(job);
  ASSERT_TRUE(in.ok) << in.error;
  qvr::test::writeFile(input, job);
  {
    CConvSpecial conv;
    ASSERT_EQ(conv.Open(input.c_str(), output.c_str()), 0);
    ASSERT_GE(conv.Process(0), 0);
    conv.Close();
  }
  WalkAllowances allow;
  // Relaxes the walker's check on which channels carry special-colour dot counts.
  allow.specialCountsAnyChannels = true;
  qvr::test::JobWalk walk = qvr::test::walkJobFile(output, allow);
  ASSERT_TRUE(walk.ok) << walk.error;
  // Black and yellow only, as special colours 1 and 2.
  const auto& raster = walk.job.layers[0].rasterBytes;
  // No input plane from 0x0057 to 0x005A remains; the raster bytes of 0x0057 reappear as 0x00AB
  // and those of 0x0058 as 0x00AC.
  EXPECT_EQ(raster.count(0x0057) + raster.count(0x0058) + raster.count(0x0059) + raster.count(0x005A), 0u);
  EXPECT_EQ(raster.at(0x00AB), in.job.layers[0].rasterBytes.at(0x0057));
  EXPECT_EQ(raster.at(0x00AC), in.job.layers[0].rasterBytes.at(0x0058));
  // The output has ink flags 0x50, graphics-start byte 15 of 2, and special dot records on channel
  // 11 with the large counts of input channels 4 and 7.
  EXPECT_EQ(walk.job.inkFlags, 0x50);
  EXPECT_EQ(walk.job.layers[0].graphicsStart[15], 2);
  EXPECT_TRUE(walk.job.hasSpecialDots);
  EXPECT_EQ(walk.job.specialDots[0].channel, 11u);
  EXPECT_EQ(walk.job.specialDots[0].large, in.job.dots[4].large);
  EXPECT_EQ(walk.job.specialDots[1].large, in.job.dots[7].large);
  CZepFile zep(output.c_str());
  char message[64];
  uint32_t background;
  EXPECT_EQ(zep.LoadData(message, 0, &background, 0, 0, 0, 0), 0) << message;

  {
    CConvOCUA conv;
    ASSERT_EQ(conv.Open(input.c_str(), output.c_str()), 0);
    ASSERT_GE(conv.Process(), 0);
  }
  // Reset so that the special-colour allowance does not carry into the finishing-fluid walk.
  allow = {};
  allow.finishingRasterCodes9596 = true;
  walk = qvr::test::walkJobFile(output, allow);
  ASSERT_TRUE(walk.ok) << walk.error;
  // Here 0x0057 becomes 0x0093 and 0x005A becomes 0x0096, and graphics-start byte 15 becomes 1.
  EXPECT_EQ(walk.job.layers[0].rasterBytes.at(0x0093), in.job.layers[0].rasterBytes.at(0x0057));
  EXPECT_EQ(walk.job.layers[0].rasterBytes.at(0x0096), in.job.layers[0].rasterBytes.at(0x005A));
  EXPECT_EQ(walk.job.layers[0].graphicsStart[15], 1);
}

TEST_F(RewriteTest, ReversalRefusesALayerOfWhiteAndColour) {
  // The pipeline's white-and-colour job carries a layer of both.
  const qvr::test::WrittenJob job = qvr::test::pipelineJob(qvr::test::pageOption(2), 64, 30);
  ASSERT_EQ(job.result, 0);
  const qvr::test::JobWalk in = qvr::test::walkJob(job.bytes);
  ASSERT_TRUE(in.ok) << in.error;
  // Without such a layer, the refusals below would prove nothing.
  ASSERT_TRUE(std::any_of(in.job.layers.begin(), in.job.layers.end(),
                          [](const auto& l) { return l.graphicsStart[0] != 0 && l.graphicsStart[1] != 0; }));
  qvr::test::writeFile(input, job.bytes);
  for (int level : {0, 3}) {
    EXPECT_EQ(QVReversalData(input.c_str(), output.c_str(), level), -3400);
    EXPECT_FALSE(qvr::test::fileExists(output));
  }
  // Such a layer named only by the layout is refused too.
  std::vector<uint8_t> layoutOnly = qvr::test::writeJob(whiteThenColour()).bytes;
  // Byte 1 is set only in the second layout record, 32 bytes into the 0x0054 payload, so the
  // graphics starts still show separate layers.
  layoutOnly[payloadOf(layoutOnly, 0x0054) + 32 + 1] = 6;
  qvr::test::writeFile(input, layoutOnly);
  EXPECT_EQ(QVReversalData(input.c_str(), output.c_str(), 0), -3400);
  EXPECT_FALSE(qvr::test::fileExists(output));
}

TEST_F(RewriteTest, DivideCopiesEveryLayerOfADivideAndPauseJob) {
  _QVR7M_OPTION o = qvr::test::pageOption(2);
  o.divide = 1;
  o.pause = 1;
  const qvr::test::WrittenJob job = qvr::test::pipelineJob(o, 64, 30);
  ASSERT_EQ(job.result, 0);
  const qvr::test::JobWalk in = qvr::test::walkJob(job.bytes);
  ASSERT_TRUE(in.ok) << in.error;
  ASSERT_EQ(in.job.layers.size(), 3u);
  qvr::test::writeFile(input, job.bytes);
  ASSERT_EQ(QVModifyDivide2(input.c_str(), output.c_str(), 5, 7), 0);
  const qvr::test::JobWalk out = qvr::test::walkJobFile(output);
  ASSERT_TRUE(out.ok) << out.error;  // the walker checks the trailer size
  ASSERT_EQ(out.job.layers.size(), 3u);
  // The trailer size is kept; the first two layers get steps 5 and 7 with byte 2 cleared, and the
  // third keeps all 16 graphics-start bytes while raster is copied unchanged.
  EXPECT_EQ(out.job.trailerSize, in.job.trailerSize);
  EXPECT_EQ(out.job.layers[0].graphicsStart[14], 5);
  EXPECT_EQ(out.job.layers[1].graphicsStart[14], 7);
  EXPECT_EQ(out.job.layers[0].graphicsStart[2], 0);
  EXPECT_EQ(out.job.layers[1].graphicsStart[2], 0);
  EXPECT_TRUE(std::equal(out.job.layers[2].graphicsStart, out.job.layers[2].graphicsStart + 16,
                         in.job.layers[2].graphicsStart));
  EXPECT_EQ(qvr::test::rasterEntries(output), qvr::test::rasterEntries(input));

  // One layer is not a divided job.
  qvr::test::writeFile(input, qvr::test::writeJob(qvr::test::makePlan(0)).bytes);
  EXPECT_EQ(QVModifyDivide2(input.c_str(), output.c_str(), 5, 7), -3000);
}

TEST_F(RewriteTest, FinishingFluidRefusesALayerCountItsInkFlagsDoNotGive) {
  // A colour job (one layer by its ink flags) announcing two layers.
  JobPlan plan = qvr::test::makePlan(0);
  // Two colour layers are announced while the ink flags describe one; a band in each layer keeps
  // both carrying raster.
  plan.layers.assign(2, qvr::test::layerInfo(1, -1));
  plan.bands = {{0, 0, 1, 3, 1, 6, 0xAA}, {1, 0, 1, 3, 1, 6, 0x55}};
  qvr::test::writeFile(input, qvr::test::writeJob(plan).bytes);
  CConvOCUA conv;
  ASSERT_EQ(conv.Open(input.c_str(), output.c_str()), 0);
  // Only a code of -401 or lower is required, not an exact value.
  EXPECT_LE(conv.Process(), -401);
}

}  // namespace
