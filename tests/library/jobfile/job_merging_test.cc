// Job merging: the merged layer's raster, lines and compression, the
// reader's picture of the result, and refusals.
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
#include "qvr7m_job_commands.h"
#include "qvr7m_job_tools.h"
#include "qvr7m_job_transforms.h"

namespace {

using qvr::test::JobPlan;
using qvr::test::TempDir;
namespace craft = qvr::test::craft;

constexpr std::size_t kStart = 2432;

// A white job of two layers and a colour job of one, raster on given lines.
JobPlan whiteJob(std::vector<int> lines) {
  JobPlan plan = qvr::test::makePlan(1);
  plan.layers = {qvr::test::layerInfo(0, 6), qvr::test::layerInfo(0, 6)};
  plan.bands = {{0, 6, 3, 2, 1, 6, 0xF0}};
  for (int line : lines) plan.bands.push_back({1, 6, line, 1, 2, 5, 0x3C});
  return plan;
}

JobPlan colourJob(std::vector<int> lines) {
  JobPlan plan = qvr::test::makePlan(0);
  for (int line : lines) {
    plan.bands.push_back({0, 0, line, 1, 1, 6, 0x81});
    plan.bands.push_back({0, 2, line, 1, 3, 2, 0x18});
  }
  return plan;
}

class MergeTest : public ::testing::Test {
 protected:
  int merge(const std::vector<uint8_t>& w, const std::vector<uint8_t>& c) {
    qvr::test::writeFile(white, w);
    qvr::test::writeFile(colour, c);
    std::remove(output.c_str());
    return QVMergeData(white.c_str(), colour.c_str(), output.c_str());
  }
  qvr::test::JobWalk walk() {
    qvr::test::WalkAllowances allow;
    allow.outputKindKept = true;
    allow.specialCountsAnyChannels = true;
    return qvr::test::walkJobFile(output, allow);
  }
  TempDir dir;
  const std::string white = dir.file("w.zeq7");
  const std::string colour = dir.file("c.zeq7");
  const std::string output = dir.file("out.zeq7");
};

TEST_F(MergeTest, LastLayerCarriesBothInputs) {
  const std::vector<uint8_t> w = qvr::test::writeJob(whiteJob({10, 12})).bytes;
  const std::vector<uint8_t> c = qvr::test::writeJob(colourJob({11, 12})).bytes;
  const qvr::test::JobWalk ww = qvr::test::walkJob(w);
  const qvr::test::JobWalk cw = qvr::test::walkJob(c);
  ASSERT_TRUE(ww.ok && cw.ok);
  ASSERT_EQ(merge(w, c), 0);
  const qvr::test::JobWalk m = walk();
  ASSERT_TRUE(m.ok) << m.error;
  ASSERT_EQ(m.job.layers.size(), 2u);
  EXPECT_EQ(m.job.inkFlags, 0x14);
  // The first layer passes unchanged; the second holds both rasters.
  EXPECT_EQ(m.job.layers[0].blockBytes, ww.job.layers[0].blockBytes);
  EXPECT_EQ(m.job.layers[0].rasterBytes, ww.job.layers[0].rasterBytes);
  EXPECT_EQ(m.job.layers[1].lines, (std::vector<uint16_t>{10, 11, 12}));
  auto expected = ww.job.layers[1].rasterBytes;
  for (const auto& [code, bytes] : cw.job.layers[0].rasterBytes) expected[code] += bytes;
  EXPECT_EQ(m.job.layers[1].rasterBytes, expected);
  EXPECT_EQ(m.job.layers[1].graphicsStart[0], 1);
  // Routed raster commands: byte for byte, same lines and compression.
  auto merged = qvr::test::rasterEntries(output);
  auto inputs = qvr::test::rasterEntries(white);
  for (auto e : qvr::test::rasterEntries(colour)) {
    e.layer = 1;
    inputs.push_back(e);
  }
  std::sort(merged.begin(), merged.end());
  std::sort(inputs.begin(), inputs.end());
  EXPECT_EQ(merged, inputs);
  // Dot counts add; the amounts too.
  for (int ch = 0; ch < 8; ++ch) EXPECT_EQ(m.job.dots[ch].large, ww.job.dots[ch].large + cw.job.dots[ch].large);
  EXPECT_TRUE(m.job.hasSpecialDots);

  // The reader's total: the white job's white and the colour job's colour.
  auto total = [](const std::string& path, bool whitePlane) {
    CZepFile zep(path.c_str());
    char message[64];
    uint32_t background;
    EXPECT_EQ(zep.LoadData(message, 0, &background, 0, 0, 0, 0), 0) << message;
    const int t = zep.mLayers - 1;
    const uint16_t* p = whitePlane ? zep.whitePlane(t) : zep.colourPlanes(t);
    const std::size_t n = static_cast<std::size_t>(zep.mRowWidth) * zep.mRows * (whitePlane ? 1 : zep.mPlanesPerPixel);
    return p == nullptr ? std::vector<uint16_t>{} : std::vector<uint16_t>(p, p + n);
  };
  EXPECT_EQ(total(output, true), total(white, true));
  EXPECT_EQ(total(output, false), total(colour, false));
  EXPECT_EQ(QVR7mMergeData(white.c_str(), colour.c_str(), output.c_str()), 0);
}

// A crafted job of one layer: start block, platen, head move mode, the layer
// commands, a layout and dot counts, the end block.
std::vector<uint8_t> crafted(uint8_t flags, const std::vector<uint8_t>& layer) {
  return craft::join({std::vector<uint8_t>(32, 0), craft::startBlock(flags), craft::platen(1200, 1200),
                      craft::command(0x0008, std::vector<uint8_t>(8, 0)), layer,
                      craft::command(0x0054, std::vector<uint8_t>(32, 0)),
                      craft::dotCounts({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}, 0, 0),
                      craft::endBlock(), std::vector<uint8_t>(2048, 0)});
}

TEST_F(MergeTest, CompressionFollowsTheColourJobsSwitch) {
  const std::vector<uint8_t> w =
      crafted(0x04, craft::join({craft::graphicsStart(0, 1, 600, 600), craft::compression(1), craft::line(10),
                                 craft::raster(0x0063, 0, 0, {0x00, 0xAA}), craft::graphicsEnd()}));
  const std::vector<uint8_t> c = crafted(
      0x10,
      craft::join({craft::graphicsStart(1, 0, 600, 600), craft::compression(2), craft::line(10),
                   craft::raster(0x0057, 0, 0, {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}), craft::compression(1),
                   craft::line(11), craft::raster(0x0057, 0, 0, {0x00, 0x55}), craft::graphicsEnd()}));
  ASSERT_EQ(merge(w, c), 0);
  // The merged layer's commands in order: code, and the type of each
  // compression command.
  CZepCmd in;
  ASSERT_EQ(in.Open(output.c_str(), 0), 0);
  std::vector<std::string> seen;
  bool inLayer = false;
  while (in.Read() > 0) {
    if (in.mHeader.GetByte(0) != '#') continue;
    const uint32_t code = in.mHeader.GetWord(2);
    if (code == 0x0050) inLayer = true;
    if (!inLayer) continue;
    if (code == 0x000B)
      seen.push_back("comp" + std::to_string(in.mPayload.GetByte(0)));
    else if (code == 0x0056)
      seen.push_back("line" + std::to_string(in.mPayload.GetWord(0)));
    else
      seen.push_back(std::to_string(code));
    if (code == 0x0051) break;
  }
  // Line 10 once (W's), C's zlib raster, W's PackBits raster, then C's
  // PackBits raster after a compression command of its own.
  EXPECT_EQ(seen, (std::vector<std::string>{"80", "comp1", "line10", "comp2", "87", "comp1", "99", "line11", "comp1",
                                            "87", "81"}));
}

TEST_F(MergeTest, Refusals) {
  const std::vector<uint8_t> w = qvr::test::writeJob(whiteJob({4})).bytes;
  const std::vector<uint8_t> c = qvr::test::writeJob(colourJob({4})).bytes;
  // Differing resolutions: the colour layer at 300 dpi vertically.
  std::vector<uint8_t> other = c;
  for (const auto& cmd : qvr::test::walkJob(c).job.commands)
    if (cmd.code == 0x0050) other[cmd.offset + 8 + 9] = 0x2C, other[cmd.offset + 8 + 8] = 0x01;
  EXPECT_EQ(merge(w, other), -2810);
  EXPECT_FALSE(qvr::test::fileExists(output));
  // Platens differ.
  JobPlan wide = colourJob({4});
  wide.print.platenWidth = 1800;
  EXPECT_EQ(merge(w, qvr::test::writeJob(wide).bytes), -2809);
  // A colour job of two layers, a white job that is colour.
  EXPECT_EQ(merge(w, w), -2807);
  EXPECT_EQ(merge(c, c), -2806);
  // Headers that end before the head move mode command.
  EXPECT_EQ(merge(w, std::vector<uint8_t>(c.begin(), c.begin() + kStart + 32)), -2807);
  EXPECT_EQ(merge(std::vector<uint8_t>(w.begin(), w.begin() + kStart + 32), c), -2806);
  EXPECT_FALSE(qvr::test::fileExists(output));
  // A damaged colour job.
  std::vector<uint8_t> cut = c;
  cut.resize(kStart + 60);
  EXPECT_EQ(merge(w, cut), -2805);
  EXPECT_FALSE(qvr::test::fileExists(output));
  EXPECT_EQ(QVMergeData(white.c_str(), colour.c_str(), white.c_str()), -2803);
  EXPECT_EQ(qvr::test::readFile(white), w);
}

}  // namespace

namespace {

TEST_F(MergeTest, PipelineJobsMerge) {
  for (int toFile : {0, 1}) {
    SCOPED_TRACE(toFile);
    const qvr::test::WrittenJob w = qvr::test::pipelineJob(qvr::test::pageOption(1), 64, 30, {}, toFile);
    const qvr::test::WrittenJob c = qvr::test::pipelineJob(qvr::test::pageOption(0), 64, 30, {}, toFile);
    ASSERT_EQ(w.result, 0);
    ASSERT_EQ(c.result, 0);
    ASSERT_EQ(merge(w.bytes, c.bytes), 0);
    const qvr::test::JobWalk m = walk();
    ASSERT_TRUE(m.ok) << m.error;
    EXPECT_EQ(m.job.inkFlags, 0x14);
    EXPECT_FALSE(m.job.hasPreview);
    CZepFile zep(output.c_str());
    char message[64];
    uint32_t background;
    EXPECT_EQ(zep.LoadData(message, 0, &background, 0, 0, 0, 0), 0) << message;
  }
}

}  // namespace

namespace {

TEST_F(MergeTest, SpecialColourJobMergesWithAColourJob) {
  std::vector<uint8_t> specialStart = craft::graphicsStart(1, 0, 600, 600);
  specialStart[8 + 15] = 2;  // special colours
  const std::vector<uint8_t> s =
      crafted(0x50, craft::join({specialStart, craft::compression(0), craft::line(5),
                                 craft::raster(0x00AB, 0, 0, {0xF0}), craft::graphicsEnd()}));
  std::vector<uint8_t> c = crafted(0x10, craft::join({craft::graphicsStart(1, 0, 600, 600), craft::compression(0),
                                                      craft::line(5), craft::raster(0x0057, 0, 0, {0x0F}),
                                                      craft::raster(0x00AB, 0, 0, {0x77}), craft::graphicsEnd()}));
  qvr::test::writeFile(white, s);
  qvr::test::writeFile(colour, c);
  CMergeSpecialZep merge;
  ASSERT_EQ(merge.Open(white.c_str(), colour.c_str(), output.c_str()), 0);
  ASSERT_GE(merge.Process(), 0);
  merge.Close();
  // The special job's 0x00AB and the colour job's 0x0057 (not its 0x00AB).
  std::vector<int> codes;
  for (const auto& e : qvr::test::rasterEntries(output)) codes.push_back(e.code);
  EXPECT_EQ(codes, (std::vector<int>{0x0057, 0x00AB}));
  CZepCmd in;
  ASSERT_EQ(in.Open(output.c_str(), 0), 0);
  while (in.Read() > 0) {
    if (in.mHeader.GetByte(0) != '#') continue;
    if (in.mHeader.GetWord(2) == 0x0050) {
      EXPECT_EQ(in.mPayload.GetByte(0), 1u);
      EXPECT_EQ(in.mPayload.GetByte(15), 2u);  // keeps its own extra ink
    }
  }
  // A colour job with special inks is refused.
  c[32 + 12] = 0x50;  // the start block follows 32 zero bytes
  qvr::test::writeFile(colour, c);
  CMergeSpecialZep refused;
  ASSERT_EQ(refused.Open(white.c_str(), colour.c_str(), output.c_str()), 0);
  EXPECT_EQ(refused.Process(), -352);
}

// The offset of the element after the nth command of that code.
std::size_t after(const std::vector<uint8_t>& bytes, uint16_t code, int nth = 0) {
  const auto& commands = qvr::test::walkJob(bytes).job.commands;
  for (std::size_t i = 0; i + 1 < commands.size(); ++i)
    if (commands[i].code == code && nth-- == 0) return commands[i + 1].offset;
  ADD_FAILURE() << "no command " << code;
  return bytes.size();
}

TEST_F(MergeTest, InputsThatEndEarlyLeaveNoOutput) {
  const std::vector<uint8_t> w = qvr::test::writeJob(whiteJob({4})).bytes;
  const std::vector<uint8_t> c = qvr::test::writeJob(colourJob({4})).bytes;
  struct Case {
    const char* what;
    bool cutWhite;  // else the colour job is cut
    std::size_t at;
    int code;
  } const cases[] = {
      {"colour before its trailer", false, after(c, 0x0051), -2807},
      {"colour before its end block", false, qvr::test::walkJob(c).job.endBlockOffset, -2807},
      {"colour inside a command", false, qvr::test::walkJob(c).job.endBlockOffset - 20, -2805},
      {"white after its first layer", true, after(w, 0x0051), -2806},
      {"white before its trailer", true, after(w, 0x0051, 1), -2806},
      {"white inside a command", true, qvr::test::walkJob(w).job.endBlockOffset - 20, -2804},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<uint8_t> cut = k.cutWhite ? w : c;
    cut.resize(k.at);
    EXPECT_EQ(merge(k.cutWhite ? cut : w, k.cutWhite ? c : cut), k.code);
    EXPECT_FALSE(qvr::test::fileExists(output));
  }
}

}  // namespace
