// Element-wise job-file I/O: byte-identical copies of every kind of job,
// the element edge cases, damaged elements, and the dot-count commands that
// CCmdInk writes as the job-file reader reads them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "library/jobfile/job_files_fixture.h"
#include "library/jobfile/zep_file.h"
#include "pipeline/job_walker_fixture.h"
#include "platform/byte_order.h"
#include "qvr7m_job_commands.h"

namespace {

using qvr::test::TempFile;
namespace craft = qvr::test::craft;

// Copies a job element by element; returns the first negative read result
// or 0, and the sizes of the elements read.
struct Copied {
  int result = 0;
  std::vector<uint8_t> bytes;
  std::vector<int> elements;
};

Copied copyJob(const std::vector<uint8_t>& job) {
  TempFile in(job);
  const std::string outPath = std::string(in.path()) + ".copy";
  Copied c;
  CZepCmd reader;
  CZepCmd writer;
  EXPECT_EQ(reader.Open(in.path(), 0), 0);
  EXPECT_EQ(writer.Open(outPath.c_str(), 1), 0);
  for (;;) {
    const int n = reader.Read();
    if (n <= 0) {
      c.result = n;
      break;
    }
    EXPECT_EQ(static_cast<std::size_t>(n), reader.mHeader.GetSize() + reader.mPayload.GetSize());
    c.elements.push_back(n);
    EXPECT_EQ(writer.Write(&reader), 0);
  }
  writer.Close();
  c.bytes = qvr::test::readFile(outPath);
  ::unlink(outPath.c_str());
  return c;
}

TEST(JobCommands, CopiesAreByteIdentical) {
  std::vector<std::vector<uint8_t>> jobs;
  for (int inkMode : {0, 1, 2, 3}) {
    qvr::test::JobPlan plan = qvr::test::makePlan(inkMode);
    plan.bands = {{0, inkMode == 1 ? 6 : 0, 3, 40, 1, 20, 0xA5}};
    const qvr::test::WrittenJob w = qvr::test::writeJob(plan);
    ASSERT_EQ(w.result, 0);
    jobs.push_back(w.bytes);
  }
  // Whole pages of the pipeline in both preview modes, with divide, pause and
  // finishing.
  struct Page {
    uint8_t inkMode, resolution, finishing, divide, pause;
    int toFile;
  };
  for (const Page& p : {Page{2, 1, 0, 0, 0, 1}, Page{0, 3, 0, 0, 0, 0}, Page{1, 4, 0, 0, 0, 1}, Page{2, 2, 3, 0, 0, 0},
                        Page{2, 1, 0, 1, 1, 1}, Page{3, 0, 0, 0, 0, 0}}) {
    _QVR7M_OPTION o = qvr::test::pageOption(p.inkMode);
    o.resolution = p.resolution;
    o.finishing = p.finishing;
    o.highlight = p.resolution == 2 ? 3 : 5;
    o.divide = p.divide;
    o.pause = p.pause;
    const qvr::test::WrittenJob w = qvr::test::pipelineJob(o, 64, 30, {}, p.toFile);
    ASSERT_EQ(w.result, 0);
    ASSERT_TRUE(qvr::test::walkJob(w.bytes).ok);
    jobs.push_back(w.bytes);
  }
  // Elements above the 64 KiB buffers: a large preview and a long zero run.
  std::vector<uint8_t> preview(70001);
  for (std::size_t i = 0; i < preview.size(); ++i) preview[i] = static_cast<uint8_t>(i * 31 + 1);
  jobs.push_back(craft::join({std::vector<uint8_t>(100000, 0), craft::startBlock(), craft::command(0x0065, preview),
                              craft::endBlock(), std::vector<uint8_t>(70000, 0)}));
  for (const std::vector<uint8_t>& job : jobs) {
    const Copied c = copyJob(job);
    EXPECT_EQ(c.result, 0);
    EXPECT_TRUE(c.bytes == job) << "copy of " << job.size() << " bytes differs";
  }
  // The zero run above the header's capacity comes back as two elements, the
  // preview as one.
  const Copied big = copyJob(jobs.back());
  ASSERT_GE(big.elements.size(), 4u);
  EXPECT_EQ(big.elements[0], 65536);
  EXPECT_EQ(big.elements[1], 100000 - 65536);
  EXPECT_EQ(big.elements[3], 8 + 70004);
}

TEST(JobCommands, ElementEdgeCases) {
  // A sharp command of length 5 is read with its three padding bytes.
  const std::vector<uint8_t> five = craft::command(0x0099, {1, 2, 3, 4, 5});
  Copied c = copyJob(five);
  ASSERT_EQ(c.elements, std::vector<int>{16});
  EXPECT_EQ(c.bytes, five);

  // Start blocks: length 12 is the 32-byte block, length 11 a 16-byte one
  // whose next bytes are the next element.
  c = copyJob(craft::join({craft::startBlock(0x10, 1, 1, 12), craft::line(3)}));
  EXPECT_EQ(c.elements, (std::vector<int>{32, 16}));
  std::vector<uint8_t> eleven = craft::startBlock(0x10, 1, 1, 11);
  eleven.resize(16);
  c = copyJob(craft::join({eleven, craft::line(3)}));
  EXPECT_EQ(c.elements, (std::vector<int>{16, 16}));

  TByteArray a;
  a.Copy(6, reinterpret_cast<const uint8_t*>("\x01\x02\x03\x04\x05\x06"));
  EXPECT_EQ(a.GetWord(4), 0x0506u);
  EXPECT_EQ(a.GetWord(5), 0u);
  EXPECT_EQ(a.GetDWord(-1), 0u);
  a.SetDWord(3, 0xFFFFFFFF);
  EXPECT_EQ(std::memcmp(a.GetData(), "\x01\x02\x03\x04\x05\x06", 6), 0);
  a.SetDWord(2, 0xAABBCCDD);
  EXPECT_EQ(a.GetDWord(2), 0xAABBCCDDu);
  EXPECT_EQ(*a[6], 1u);  // outside: byte 0
  a.SetSize(1 << 20);
  EXPECT_EQ(a.GetSize(), a.GetCapacity());

  // The final zero fill.
  for (const auto& [length, fill] : {std::pair{4096, 2048}, std::pair{4097, 4095}, std::pair{10, 4086}}) {
    TempFile out(std::vector<uint8_t>{});
    CZepCmd w;
    ASSERT_EQ(w.Open(out.path(), 1), 0);
    TByteArray bytes;
    bytes.SetSize(static_cast<std::size_t>(length));
    bytes.Clear();
    EXPECT_EQ(w.WriteBuff(&bytes), length);
    EXPECT_EQ(w.WriteLast(), 0);
    w.Close();
    EXPECT_EQ(qvr::test::readFile(out.path()).size(), static_cast<std::size_t>(length + fill));
  }

  // The compression and line commands the writer makes.
  TempFile out(std::vector<uint8_t>{});
  CZepCmd w;
  ASSERT_EQ(w.Open(out.path(), 1), 0);
  EXPECT_EQ(w.WriteCompMode(2), 0);
  EXPECT_EQ(w.WriteLineNo(0x1234), 0);
  w.Close();
  EXPECT_EQ(qvr::test::readFile(out.path()), craft::join({craft::compression(2), craft::line(0x1234)}));
}

TEST(JobCommands, DamagedElementsGiveTheirCodes) {
  const std::vector<uint8_t> start = craft::startBlock();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int code;
  };
  const Case cases[] = {
      {"sharp header cut", {'#', '#', 0, 0x50, 0}, -205},
      {"payload past the end", craft::commandWithLength(0x0065, 1000, {1, 2, 3, 4}), -206},
      {"length 0xFFFFFFFF", craft::commandWithLength(0x0065, 0xFFFFFFFFu, {1, 2, 3, 4}), -206},
      {"escape header cut", {0x1B, '|', '1'}, -201},
      {"start block cut", std::vector<uint8_t>(start.begin(), start.begin() + 12), -202},
      {"start block tail cut", std::vector<uint8_t>(start.begin(), start.begin() + 20), -203},
      {"end block cut", {0x1B, '|', '1', '0', '$', 0, 0}, -204},
      {"unknown byte", {'A', 'B'}, -301},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(copyJob(c.bytes).result, c.code);
  }
  CZepCmd r;
  EXPECT_EQ(r.Open("/nonexistent/job.zeq7", 0), -101);
  EXPECT_EQ(r.Read(), 0);
}

// The dot-count commands CCmdInk writes, as the job-file reader loads them
// inside a small colour job.
struct Loaded {
  int result;
  uint32_t colour, white, special, finishing;
};

Loaded loadWithTrailer(const std::vector<uint8_t>& trailer, uint8_t inkFlags = 0x14) {
  const std::vector<uint8_t> job =
      craft::join({std::vector<uint8_t>(16, 0), craft::startBlock(inkFlags), craft::platen(1200, 1200),
                   craft::command(0x0008, std::vector<uint8_t>(8, 0)), craft::graphicsStart(1, 0),
                   craft::compression(0), craft::line(0), craft::raster(0x0057, 0, 0, {0xFF}), craft::graphicsEnd(),
                   trailer, craft::endBlock(), std::vector<uint8_t>(16, 0)});
  TempFile file(job);
  CZepFile zep(file.path());
  char message[64] = {};
  uint32_t background = 0;
  Loaded l{zep.LoadData(message, 0, &background, 0, 0, 0, 0), zep.mColourInk, zep.mWhiteInk, zep.mSpecialInk,
           zep.mFinishingInk};
  return l;
}

// Returns the element cmd holds as bytes.
std::vector<uint8_t> elementOf(CZepCmd& cmd) {
  std::vector<uint8_t> b(cmd.mHeader.GetData(), cmd.mHeader.GetData() + cmd.mHeader.GetSize());
  b.insert(b.end(), cmd.mPayload.GetData(), cmd.mPayload.GetData() + cmd.mPayload.GetSize());
  return b;
}

// Reads the first element of bytes into cmd.
void readInto(CZepCmd& cmd, const std::vector<uint8_t>& bytes, TempFile** keep) {
  *keep = new TempFile(bytes);
  ASSERT_EQ(cmd.Open((*keep)->path(), 0), 0);
  ASSERT_GT(cmd.Read(), 0);
}

TEST(JobCommands, DotCountParametersRoundTripThroughTheReader) {
  using craft::Dots;
  std::vector<Dots> records;
  for (uint32_t i = 0; i < 8; ++i) records.push_back({i, 100 * (i + 1), 10 * (i + 1), i + 1});
  CZepCmd cmd;
  TempFile* file = nullptr;
  readInto(cmd, craft::dotCounts(records, 1234, 5678), &file);
  std::unique_ptr<TempFile> owner(file);
  CCmdInk ink;
  ink.GetParam(&cmd);
  EXPECT_EQ(ink.mLength, 136u);
  EXPECT_EQ(ink.mCounts[5][0], 600u);
  EXPECT_EQ(ink.mCounts[5][2], 6u);
  EXPECT_EQ(ink.mWhiteAmount, 1234u);
  EXPECT_EQ(ink.mColourAmount, 5678u);

  // The rewritten command equals the one read, and each form loads.
  CZepCmd out;
  ink.SetParam(&out);
  EXPECT_EQ(elementOf(out), craft::dotCounts(records, 1234, 5678));
  Loaded l = loadWithTrailer(elementOf(out));
  ASSERT_EQ(l.result, 0);
  EXPECT_EQ(l.colour, 5678u);
  EXPECT_EQ(l.white, 1234u);
  ink.SetColor(&out);
  l = loadWithTrailer(elementOf(out));
  EXPECT_EQ(l.colour, 5678u);
  EXPECT_EQ(l.white, 0u);
  EXPECT_EQ(out.mPayload.GetDWord(4), 0u);             // white channel 0 emptied
  EXPECT_EQ(out.mPayload.GetDWord(16 * 4 + 4), 500u);  // black kept
  ink.SetWhite(&out);
  l = loadWithTrailer(elementOf(out));
  EXPECT_EQ(l.colour, 0u);
  EXPECT_EQ(l.white, 1234u);

  // Colour counts moved to white.
  CCmdInk moved = ink;
  EXPECT_EQ(moved.ConvCo2Wh(), 5678u);
  EXPECT_EQ(moved.mCounts[0][0], 500u);
  EXPECT_EQ(moved.mCounts[4][0], 0u);
  moved.SetParam(&out);
  l = loadWithTrailer(elementOf(out));
  EXPECT_EQ(l.white, 5678u);
  EXPECT_EQ(l.colour, 0u);

  // Black and yellow moved to the special channels, written as 0x00A6.
  CCmdInk special = ink;
  special.ConvCo2Sp(0);
  EXPECT_EQ(special.mCounts[11][0], 500u);
  EXPECT_EQ(special.mCounts[12][0], 800u);
  EXPECT_EQ(special.mCounts[7][0], 0u);
  EXPECT_EQ(special.mCounts[5][0], 0u);
  // L = 1300, M = 130, S = 13: trunc(13 * 3.2e-6 + 1300 * 1.6e-5 + 130 * 8e-6 + 60) = 60; (60 + 5) / 10 = 6.
  EXPECT_EQ(special.mSpecialAmount, 6u);
  EXPECT_EQ(special.mColourAmount, 0u);
  EXPECT_TRUE(special.hasParamSp());
  special.SetParamSp(&out);
  const std::vector<uint8_t> sp = elementOf(out);
  special.SetParam(&out);
  l = loadWithTrailer(craft::join({elementOf(out), sp}), 0x54);
  ASSERT_EQ(l.result, 0);
  EXPECT_EQ(l.special, 6u);
  CCmdInk kind1 = ink;
  kind1.ConvCo2Sp(1);
  EXPECT_EQ(kind1.mCounts[12][0], 700u);  // cyan
  EXPECT_EQ(kind1.mCounts[5][0], 600u);   // magenta stays
  EXPECT_EQ(kind1.mCounts[6][0], 0u);

  // Finishing fluid.
  CCmdInk ff;
  ff.mCounts[15][0] = 9;
  ff.mFinishingAmount = 77;
  EXPECT_TRUE(ff.hasParamFF());
  ff.SetParamFF(&out);
  l = loadWithTrailer(craft::join({craft::dotCounts(records, 1, 2), elementOf(out)}), 0x34);
  ASSERT_EQ(l.result, 0);
  EXPECT_EQ(l.finishing, 77u);
}

TEST(JobCommands, DotCountFormsAddAndAverage) {
  using craft::Dots;
  auto read = [](const std::vector<uint8_t>& bytes, CCmdInk& ink, const std::function<void(CCmdInk&, CZepCmd*)>& op) {
    TempFile file(bytes);
    CZepCmd cmd;
    ASSERT_EQ(cmd.Open(file.path(), 0), 0);
    ASSERT_GT(cmd.Read(), 0);
    op(ink, &cmd);
  };
  // Old 64-byte and 128-byte forms, then the full form added.
  CCmdInk ink;
  read(craft::dotCounts({{4, 7, 0, 0}, {5, 8, 0, 0}}, 0, 0, 64), ink, &CCmdInk::GetParam);
  EXPECT_EQ(ink.mLength, 64u);
  EXPECT_EQ(ink.mCounts[5][0], 8u);
  read(craft::dotCounts({{4, 1, 2, 3}}, 0, 0, 128), ink, &CCmdInk::AddParam);
  EXPECT_EQ(ink.mLength, 128u);
  EXPECT_EQ(ink.mCounts[4][0], 8u);
  EXPECT_EQ(ink.mCounts[4][1], 2u);
  // The 64-byte form writes back as 64 bytes.
  CCmdInk old;
  read(craft::dotCounts({{4, 7, 0, 0}}, 0, 0, 64), old, &CCmdInk::GetParam);
  CZepCmd out;
  old.SetParam(&out);
  EXPECT_EQ(elementOf(out), craft::dotCounts({{0, 0, 0, 0},
                                              {1, 0, 0, 0},
                                              {2, 0, 0, 0},
                                              {3, 0, 0, 0},
                                              {4, 7, 0, 0},
                                              {5, 0, 0, 0},
                                              {6, 0, 0, 0},
                                              {7, 0, 0, 0}},
                                             0, 0, 64));

  // Stacking: white counts 100 held and 200 incoming at level 5 average to
  // (200 x 3 + 100) / 4; colour counts and amounts add.
  // Record i carries channel i, as the writer writes them.
  auto eight = [](uint32_t white, uint32_t black) {
    std::vector<Dots> r;
    for (uint32_t i = 0; i < 8; ++i) r.push_back({i, i == 0 ? white : i == 4 ? black : 0, 0, 0});
    return r;
  };
  CCmdInk stack;
  read(craft::dotCounts(eight(100, 10), 40, 5), stack, &CCmdInk::GetParam);
  read(craft::dotCounts(eight(200, 20), 80, 6), stack, [](CCmdInk& i, CZepCmd* c) { i.AddParam_MMB(c, 5); });
  EXPECT_EQ(stack.mCounts[0][0], 175u);
  EXPECT_EQ(stack.mCounts[4][0], 30u);
  EXPECT_EQ(stack.mWhiteAmount, (80u * 3 + 40) / 4);
  EXPECT_EQ(stack.mColourAmount, 11u);
  // Level 8: held counts doubled, weights 2 and 4.
  CCmdInk high;
  read(craft::dotCounts(eight(100, 0), 0, 0), high, &CCmdInk::GetParam);
  read(craft::dotCounts(eight(200, 0), 0, 0), high, [](CCmdInk& i, CZepCmd* c) { i.AddParamSp_MMB(c, 8); });
  EXPECT_EQ(high.mCounts[0][0], (200u * 4 + 200) / 6);

  // Special and finishing commands, replaced and added.
  CCmdInk sp;
  read(craft::specialDotCounts({11, 5, 6, 7}, {12, 1, 1, 1}, 3, 40), sp, &CCmdInk::GetParamSp);
  read(craft::specialDotCounts({11, 5, 0, 0}, {13, 1, 0, 0}, 0, 2), sp, &CCmdInk::AddParamSp);
  EXPECT_EQ(sp.mCounts[11][0], 10u);
  EXPECT_EQ(sp.mCounts[13][0], 1u);
  EXPECT_EQ(sp.mSpecialAmount, 42u);
  read(craft::finishingDotCounts({15, 4, 0, 0}, 9), sp, &CCmdInk::GetParamFF);
  read(craft::finishingDotCounts({15, 4, 0, 0}, 1), sp, &CCmdInk::AddParamFF);
  EXPECT_EQ(sp.mCounts[15][0], 8u);
  EXPECT_EQ(sp.mFinishingAmount, 10u);

  // A record of channel 200 lies outside the count table and changes nothing.
  CCmdInk before = sp;
  read(craft::dotCounts({{200, 1, 2, 3}, {200, 4, 5, 6}}, 0, 0, 128), sp, &CCmdInk::AddParam);
  read(craft::specialDotCounts({200, 9, 9, 9}, {255, 9, 9, 9}, 0, 0), sp, &CCmdInk::AddParamSp);
  EXPECT_EQ(std::memcmp(before.mCounts, sp.mCounts, sizeof sp.mCounts), 0);
}

}  // namespace
