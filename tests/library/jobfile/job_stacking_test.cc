// Job stacking: layer limits, ink flags, platens, the pause, the trailer, the
// reader's picture of the stack, and the outputs left on failure.
#include <gtest/gtest.h>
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
#include "qvr7m_job_transforms.h"

namespace {

using qvr::test::JobPlan;
using qvr::test::TempDir;

constexpr std::size_t kStart = 2432;  // the start block follows the leading zero bytes

// A colour job of n layers (or a white job), each with a band of raster.
std::vector<uint8_t> job(int layers, int inkMode = 0, uint8_t value = 0x81) {
  JobPlan plan = qvr::test::makePlan(inkMode);
  if (inkMode == 0) plan.layers.assign(static_cast<std::size_t>(layers), qvr::test::layerInfo(1, -1));
  for (int l = 0; l < static_cast<int>(plan.layers.size()); ++l)
    plan.bands.push_back({l, inkMode == 1 ? 6 : 0, 2 + l, 5, 1, 10, value});
  const qvr::test::WrittenJob w = qvr::test::writeJob(plan);
  EXPECT_EQ(w.result, 0);
  return w.bytes;
}

struct Stacked {
  int result;
  qvr::test::JobWalk walk;
};

class StackingTest : public ::testing::Test {
 protected:
  Stacked stack(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, uint32_t pause = 0) {
    qvr::test::writeFile(first, a);
    qvr::test::writeFile(second, b);
    std::remove(output.c_str());
    Stacked s{QVStackData(first.c_str(), second.c_str(), pause, output.c_str()), {}};
    // Stacking drops the previews and copies the output-kind command as it is.
    if (s.result == 0) s.walk = qvr::test::walkJobFile(output, {.outputKindKept = true});
    return s;
  }
  TempDir dir;
  const std::string first = dir.file("a.zeq7");
  const std::string second = dir.file("b.zeq7");
  const std::string output = dir.file("out.zeq7");
};

TEST_F(StackingTest, LayerLimitAndInkFlags) {
  // Six layers: two jobs of three stacked.
  Stacked s = stack(job(3), job(3));
  ASSERT_EQ(s.result, 0);
  const std::vector<uint8_t> six = qvr::test::readFile(output);
  std::vector<uint8_t> five = job(4);
  five[kStart + 13] = 5;  // the limit is checked on the announced counts
  EXPECT_EQ(stack(six, five).result, -2808);
  EXPECT_FALSE(qvr::test::fileExists(output));

  s = stack(six, job(4));
  ASSERT_EQ(s.result, 0);
  ASSERT_TRUE(s.walk.ok) << s.walk.error;
  EXPECT_EQ(s.walk.job.layerCount, 10);
  EXPECT_EQ(s.walk.job.printedLayerTotal, 10);
  EXPECT_EQ(s.walk.job.previewMode, 0);

  // White (0x04) on colour (0x10): no extra ink either side.
  s = stack(job(1, 1), job(1));
  ASSERT_EQ(s.result, 0);
  ASSERT_TRUE(s.walk.ok) << s.walk.error;
  EXPECT_EQ(s.walk.job.inkFlags, 0x14);

  // Finishing fluid (0x30) with special colours (0x50).
  std::vector<uint8_t> finishing = job(1);
  std::vector<uint8_t> special = job(1);
  finishing[kStart + 12] = 0x30;
  special[kStart + 12] = 0x50;
  EXPECT_EQ(stack(finishing, special).result, -2810);
  EXPECT_FALSE(qvr::test::fileExists(output));
}

TEST_F(StackingTest, PauseLandsInTheSecondJobsFirstLayer) {
  const Stacked s = stack(job(2), job(2), 30);
  ASSERT_EQ(s.result, 0);
  ASSERT_TRUE(s.walk.ok) << s.walk.error;
  const auto& layers = s.walk.job.layers;
  ASSERT_EQ(layers.size(), 4u);
  EXPECT_EQ(layers[2].graphicsStart[11], 1);
  EXPECT_EQ(layers[2].graphicsStart[12], 30);
  EXPECT_EQ(layers[3].graphicsStart[11], 0);
  EXPECT_EQ(layers[1].graphicsStart[11], 0);
  // The walker has checked that each layout record repeats its graphics
  // start and that the trailer size is the trailer's bytes.
}

TEST_F(StackingTest, PauseOfAllOnesLeavesTheGraphicsStart) {
  qvr::test::writeFile(first, job(1));
  qvr::test::writeFile(second, job(1));
  ASSERT_EQ(QVStackData(first.c_str(), second.c_str(), 0xFFFFFFFFu, output.c_str()), 0);
  const qvr::test::JobWalk walk =
      qvr::test::walkJobFile(output, {.outputKindKept = true, .layoutRecordsDifferFromStarts = true});
  ASSERT_TRUE(walk.ok) << walk.error;
  EXPECT_EQ(walk.job.layers[1].graphicsStart[11], 0);
  const std::vector<uint8_t> out = qvr::test::readFile(output);
  for (const auto& c : walk.job.commands) {
    if (c.code != 0x0054) continue;
    // B's record (the second) still says a pause of 255.
    EXPECT_EQ(out[c.offset + 8 + 32 + 11], 1);
    EXPECT_EQ(out[c.offset + 8 + 32 + 12], 255);
  }
}

TEST_F(StackingTest, TheStacksPictureIsTheSumOfBoth) {
  const std::vector<uint8_t> a = job(1, 0, 0x81);
  const std::vector<uint8_t> b = job(2, 0, 0x18);
  const Stacked s = stack(a, b);
  ASSERT_EQ(s.result, 0);
  ASSERT_TRUE(s.walk.ok) << s.walk.error;
  auto total = [](const std::string& path, std::vector<uint16_t>* planes) {
    CZepFile zep(path.c_str());
    char message[64];
    uint32_t background;
    ASSERT_EQ(zep.LoadData(message, 0, &background, 0, 0, 0, 0), 0) << message;
    const uint16_t* p = zep.colourPlanes(zep.mLayers - 1);  // the total follows the layers
    ASSERT_NE(p, nullptr);
    planes->assign(p, p + static_cast<std::size_t>(zep.mRowWidth) * zep.mRows * zep.mPlanesPerPixel);
  };
  std::vector<uint16_t> ta, tb, ts;
  total(first, &ta);
  total(second, &tb);
  total(output, &ts);
  // Every raster command as it was, A's then B's.
  std::vector<qvr::test::RasterEntry> expected = qvr::test::rasterEntries(first);
  for (auto e : qvr::test::rasterEntries(second)) {
    e.layer += 1;
    expected.push_back(e);
  }
  EXPECT_EQ(qvr::test::rasterEntries(output), expected);
  ASSERT_EQ(ta.size(), ts.size());
  ASSERT_EQ(tb.size(), ts.size());
  bool sum = true;
  for (std::size_t i = 0; i < ts.size(); ++i) sum = sum && ts[i] == ta[i] + tb[i];
  EXPECT_TRUE(sum);
  // Dot counts and amounts add.
  const qvr::test::JobWalk wa = qvr::test::walkJob(a);
  const qvr::test::JobWalk wb = qvr::test::walkJob(b);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(s.walk.job.dots[c].large, wa.job.dots[c].large + wb.job.dots[c].large);
  EXPECT_EQ(s.walk.job.colourAmount, wa.job.colourAmount + wb.job.colourAmount);
}

TEST_F(StackingTest, FailuresLeaveNoOutputAndNeverTouchTheInputs) {
  const std::vector<uint8_t> a = job(1);
  // Platens differ.
  JobPlan wide = qvr::test::makePlan(0, 3);
  EXPECT_EQ(stack(a, qvr::test::writeJob(wide).bytes).result, -2809);
  EXPECT_FALSE(qvr::test::fileExists(output));
  // A damaged second job: a command running past the end.
  std::vector<uint8_t> cut = job(1);
  cut.resize(qvr::test::walkJob(cut).job.endBlockOffset - 20);
  EXPECT_EQ(stack(a, cut).result, -2805);
  EXPECT_FALSE(qvr::test::fileExists(output));
  // A first job without its start block's length 12.
  std::vector<uint8_t> eleven = job(1);
  eleven[kStart + 5] = 11;
  EXPECT_EQ(stack(eleven, a).result, -2806);
  // Files that can't be opened; an output that is an input.
  qvr::test::writeFile(first, a);
  qvr::test::writeFile(second, a);
  EXPECT_EQ(QVStackData(dir.file("none").c_str(), second.c_str(), 0, output.c_str()), -2801);
  EXPECT_EQ(QVStackData(first.c_str(), nullptr, 0, output.c_str()), -2802);
  EXPECT_EQ(QVStackData(first.c_str(), second.c_str(), 0, dir.file("no/out").c_str()), -2803);
  EXPECT_EQ(QVStackData(first.c_str(), second.c_str(), 0, first.c_str()), -2803);
  EXPECT_EQ(QVStackData(first.c_str(), second.c_str(), 0, second.c_str()), -2803);
  EXPECT_EQ(qvr::test::readFile(first), a);
  EXPECT_EQ(qvr::test::readFile(second), a);
  EXPECT_EQ(QVR7mStackData(first.c_str(), second.c_str(), 0, output.c_str()), 0);
}

TEST_F(StackingTest, BaseStackSetsWhitePassSteps) {
  // B: one layer of colour over white (ink flags 0x14).
  JobPlan plan = qvr::test::makePlan(2);
  plan.layers = {qvr::test::layerInfo(1, 6)};
  const std::vector<uint8_t> b = qvr::test::writeJob(plan).bytes;
  qvr::test::writeFile(first, job(2, 1));
  qvr::test::writeFile(second, b);
  for (const auto& [mode, stepA, stepB] : {std::tuple{5, 18, 20}, std::tuple{7, 18, 0}, std::tuple{8, 22, 0}}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(QVStackData_MMB(first.c_str(), second.c_str(), 12, mode, output.c_str()), 0);
    const std::vector<uint8_t> out = qvr::test::readFile(output);
    // Find the graphics starts.
    std::vector<std::size_t> starts;
    for (std::size_t i = kStart; i + 8 < out.size(); i += 4)
      if (out[i] == '#' && out[i + 1] == '#' && out[i + 2] == 0 && out[i + 3] == 0x50 && out[i + 7] == 16)
        starts.push_back(i + 8);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(out[starts[0] + 14], stepA);
    EXPECT_EQ(out[starts[1] + 11], 1);
    EXPECT_EQ(out[starts[1] + 12], 12);
    EXPECT_EQ(out[starts[1] + 14], stepB);
    EXPECT_EQ(out[kStart + 13], 2);
    const qvr::test::JobWalk walk =
        qvr::test::walkJobFile(output, {.outputKindKept = true, .layoutRecordsDifferFromStarts = true});
    EXPECT_TRUE(walk.ok) << walk.error;
    CZepFile zep(output.c_str());
    char message[64];
    uint32_t background;
    EXPECT_EQ(zep.LoadData(message, 0, &background, 0, 0, 0, 0), 0) << message;
  }
  // B of two layers is refused with the base code.
  qvr::test::writeFile(second, job(2));
  EXPECT_EQ(QVR7mStackData_MMB(first.c_str(), second.c_str(), 0, 5, output.c_str()), -2800);
  EXPECT_FALSE(qvr::test::fileExists(output));
}

}  // namespace

namespace {

TEST_F(StackingTest, PipelineJobsInBothPreviewModesStack) {
  _QVR7M_OPTION o = qvr::test::pageOption(2);
  for (int toFile : {0, 1}) {
    SCOPED_TRACE(toFile);
    const qvr::test::WrittenJob a = qvr::test::pipelineJob(o, 64, 30, {}, toFile);
    o.inkMode = 0;
    const qvr::test::WrittenJob b = qvr::test::pipelineJob(o, 64, 30, {}, toFile);
    o.inkMode = 2;
    ASSERT_EQ(a.result, 0);
    ASSERT_EQ(b.result, 0);
    const Stacked s = stack(a.bytes, b.bytes, 5);
    ASSERT_EQ(s.result, 0);
    ASSERT_TRUE(s.walk.ok) << s.walk.error;
    EXPECT_EQ(s.walk.job.layerCount, qvr::test::walkJob(a.bytes).job.layerCount + 1);
    EXPECT_FALSE(s.walk.job.hasPreview);
  }
}

// The offset of the element that follows the nth command of that code: a
// cut there ends the job between two elements.
std::size_t after(const std::vector<uint8_t>& bytes, uint16_t code, int nth = 0) {
  const auto& commands = qvr::test::walkJob(bytes).job.commands;
  for (std::size_t i = 0; i + 1 < commands.size(); ++i)
    if (commands[i].code == code && nth-- == 0) return commands[i + 1].offset;
  ADD_FAILURE() << "no command " << code;
  return bytes.size();
}

std::vector<uint8_t> cutAt(std::vector<uint8_t> bytes, std::size_t at) {
  bytes.resize(at);
  return bytes;
}

TEST_F(StackingTest, InputsThatEndEarlyLeaveNoOutput) {
  const std::vector<uint8_t> two = job(2);
  const std::size_t end = qvr::test::walkJob(two).job.endBlockOffset;
  JobPlan plan = qvr::test::makePlan(2);
  plan.layers = {qvr::test::layerInfo(1, 6)};
  const std::vector<uint8_t> colourOverWhite = qvr::test::writeJob(plan).bytes;
  struct Case {
    const char* what;
    bool cutFirst;  // else the second job is cut
    std::size_t at;
    int code;
  } const cases[] = {
      {"first after its first layer", true, after(two, 0x0051), -2806},
      {"first before its trailer", true, after(two, 0x0051, 1), -2806},
      {"first before its end block", true, end, -2806},
      {"first inside a command", true, end - 20, -2804},
      {"second after its first layer", false, after(two, 0x0051), -2807},
      {"second before its trailer", false, after(two, 0x0051, 1), -2807},
      {"second inside a command", false, end - 20, -2805},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> cut = cutAt(two, c.at);
    EXPECT_EQ(stack(c.cutFirst ? cut : two, c.cutFirst ? two : cut).result, c.code);
    EXPECT_FALSE(qvr::test::fileExists(output));
    if (!c.cutFirst) continue;
    // The base stack reads its first job the same way.
    qvr::test::writeFile(first, cut);
    qvr::test::writeFile(second, colourOverWhite);
    EXPECT_EQ(QVStackData_MMB(first.c_str(), second.c_str(), 0, 5, output.c_str()), c.code) << "base stack";
    EXPECT_FALSE(qvr::test::fileExists(output));
  }
}

TEST_F(StackingTest, FinishingFluidKeepsTheWhiteCounts) {
  _QVR7M_OPTION o = qvr::test::pageOption(2);
  o.finishing = 3;
  o.resolution = 2;
  o.highlight = 3;
  const qvr::test::WrittenJob ff = qvr::test::pipelineJob(o, 64, 30);
  ASSERT_EQ(ff.result, 0);
  const qvr::test::JobWalk in = qvr::test::walkJob(ff.bytes);
  ASSERT_TRUE(in.ok) << in.error;
  ASSERT_TRUE(in.job.hasFinishingDots);
  ASSERT_EQ(in.job.dots.size(), 8u);
  ASSERT_NE(in.job.dots[0].large, 0u);
  Stacked s = stack(ff.bytes, ff.bytes);
  ASSERT_EQ(s.result, 0);
  s.walk = qvr::test::walkJobFile(output, {.outputKindKept = true, .finishingCountsChannel15Only = true});
  ASSERT_TRUE(s.walk.ok) << s.walk.error;
  ASSERT_EQ(s.walk.job.dots.size(), 8u);
  for (std::size_t ch = 0; ch < 8; ++ch) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(s.walk.job.dots[ch].large, 2 * in.job.dots[ch].large);
    EXPECT_EQ(s.walk.job.dots[ch].medium, 2 * in.job.dots[ch].medium);
    EXPECT_EQ(s.walk.job.dots[ch].small, 2 * in.job.dots[ch].small);
  }
  ASSERT_TRUE(s.walk.job.hasFinishingDots);
  ASSERT_FALSE(s.walk.job.finishingDots.empty());
  EXPECT_EQ(s.walk.job.finishingDots[0].large, 2 * in.job.finishingDots[0].large);
  EXPECT_EQ(s.walk.job.finishingAmount, 2 * in.job.finishingAmount);
}

}  // namespace
