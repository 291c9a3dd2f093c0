// QVPrintFile in own-file mode on PNG and JPEG input: the jobs pass the
// walker, the ink lies where the rectangle puts the image, and the band
// range follows the rectangle and the page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/jobfile/image_files_fixture.h"
#include "platform/print_system_fake.h"
#include "qvr7m_job_commands.h"
#include "qvr7m_job_file.h"
#include "tests/pipeline/job_walker_fixture.h"

namespace {

using qvr::test::TempDir;

// The bounding box of the printed raster of a job in page pixels (600 dpi),
// from the line commands and the raster margins (the line sender trims
// zero bytes from both ends of a plane, to 8 dots).
struct InkBox {
  bool any = false;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
};

bool isRaster(uint32_t code) {
  return (code >= 0x57 && code <= 0x5A) || code == 0x63 || code == 0x64 || code == 0xAB || code == 0xAC ||
         code == 0x93 || code == 0x94;
}

InkBox inkBox(const std::string& job) {
  InkBox box;
  CZepCmd cmd;
  EXPECT_EQ(cmd.Open(job.c_str(), 0), 0);
  uint32_t platenDots = 0, hDpi = 600, vDpi = 600, line = 0;
  while (cmd.Read() > 0) {
    if (cmd.mHeader.GetByte(0) != '#') continue;
    const uint32_t code = cmd.mHeader.GetWord(2);
    const uint32_t length = cmd.mHeader.GetDWord(4);
    if (code == 0x0004) platenDots = cmd.mPayload.GetWord(2);
    if (code == 0x0050) {
      hDpi = cmd.mPayload.GetWord(6);
      vDpi = cmd.mPayload.GetWord(8);
    }
    if (code == 0x0056) line = cmd.mPayload.GetWord(0);
    if (!isRaster(code) || length <= 4) continue;
    const int y = static_cast<int>(line * 600 / vDpi);
    const int x0 = static_cast<int>(cmd.mPayload.GetWord(0) * 600 / hDpi);
    const int x1 = static_cast<int>((platenDots * hDpi / 600 - cmd.mPayload.GetWord(2)) * 600 / hDpi) - 1;
    box.any = true;
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y);
    box.left = std::min(box.left, x0);
    box.right = std::max(box.right, x1);
  }
  return box;
}

_QVR7M_OPTION option(const std::string& output, uint8_t pageSize = 4) {
  _QVR7M_OPTION o{};
  o.copies = 1;
  o.pageSize = pageSize;
  o.inkMode = 0;
  o.resolution = 1;
  o.inkVolume = 10;
  o.highlight = 5;
  o.mask = 3;
  o.minWhite = 1;
  std::strcpy(o.jobName, "image file");
  std::memcpy(o.outputPath, output.c_str(), output.size() + 1);
  return o;
}

class PrintFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QVR7M_DRIVER_DIR", QVR7M_BINARY_DIR "/driver/", 1);
    ::setenv("QVR7M_CACHE_DIR", dir.file("cache/").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QVR7M_CACHE_DIR");
    ::unsetenv("QVR7M_DRIVER_DIR");
  }
  std::string solidPng(uint8_t r, uint8_t g, uint8_t b, uint8_t a, uint32_t w = 40, uint32_t h = 30) {
    std::vector<uint8_t> px(std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
      px[i] = r;
      px[i + 1] = g;
      px[i + 2] = b;
      px[i + 3] = a;
    }
    const std::string path = dir.file("solid.png");
    qvr::test::writeRgbaPng(path, w, h, px);
    return path;
  }

  TempDir dir;
  qvr::platform::ScopedFakePrintSystem fake;
};

TEST_F(PrintFileTest, ImageInksOnlyItsRectangle) {
  std::vector<uint8_t> red(32 * 16 * 3);
  for (std::size_t i = 0; i < red.size(); i += 3) red[i] = 220;
  qvr::test::writeJpeg(dir.file("red.jpg"), 32, 16, 3, red);
  const std::string inputs[] = {solidPng(20, 40, 200, 255), dir.file("red.jpg")};
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    const std::string out = dir.file("job.zeq7");
    const tagRECT rect{800, 1600, 2400, 3200};
    ASSERT_EQ(QVPrintFile("QVR7m", rect, input.c_str(), false, option(out)), 0);
    const qvr::test::JobWalk walk = qvr::test::walkJobFile(out);
    ASSERT_TRUE(walk.ok) << walk.error;
    const InkBox box = inkBox(out);
    ASSERT_TRUE(box.any);
    // To one cell of 8 dots across.
    EXPECT_NEAR(box.left, 800, 4);
    EXPECT_NEAR(box.right, 2399, 4);
    EXPECT_EQ(box.top, 1600);
    EXPECT_EQ(box.bottom, 3199);
  }
}

TEST_F(PrintFileTest, BandsFollowTheRectangleAndThePage) {
  const std::string png = solidPng(0, 0, 0, 255);
  const std::string out = dir.file("job.zeq7");
  // A negative top: the bands start at line 0 and the image's lower part
  // prints from the top of the page.
  ASSERT_EQ(QVPrintFile("QVR7m", {0, -1200, 1000, 400}, png.c_str(), false, option(out)), 0);
  InkBox box = inkBox(out);
  ASSERT_TRUE(box.any);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.bottom, 399);

  // Below the page: the job is opened and closed, nothing printed.
  ASSERT_EQ(QVPrintFile("QVR7m", {0, 5000, 1000, 6000}, png.c_str(), false, option(out)), 0);
  EXPECT_TRUE(qvr::test::walkJobFile(out).ok);
  EXPECT_FALSE(inkBox(out).any);
}

TEST_F(PrintFileTest, LargestPageRunsItsBandsToItsEnd) {
  // Page size 6 (18 x 22 inches): bands of 600 lines from the rectangle's
  // top up to page line 13200. Spool mode on the fake queue records each
  // band as it came, without running the pipeline over the page.
  qvr::platform::PrintQueue queue;
  queue.name = queue.identifier = "QVR7m";
  queue.makeAndModel = "Vantor QVR-7m";
  fake->queueList = {queue};
  _QVR7M_OPTION o = option("", 6);
  o.outputPath[0] = '\0';
  ASSERT_EQ(QVPrintFile("QVR7m", {0, 12000, 64, 14000}, solidPng(0, 0, 0, 255).c_str(), false, o), 0);
  std::vector<std::filesystem::path> spools;
  for (const auto& e : std::filesystem::directory_iterator(dir.file("cache")))
    if (e.path().extension() == ".tmp") spools.push_back(e.path());
  ASSERT_EQ(spools.size(), 1u);
  std::ifstream in(spools[0], std::ios::binary);
  std::vector<std::pair<int32_t, uint32_t>> bands;  // first line, lines
  uint32_t header[4];
  while (in.read(reinterpret_cast<char*>(header), sizeof header) && (header[0] != 0 || header[1] != 0)) {
    EXPECT_EQ(header[0], 10800u);
    bands.emplace_back(static_cast<int32_t>(header[3]), header[1]);
    in.seekg(std::streamoff{header[0]} * header[1] * header[2], std::ios::cur);
  }
  EXPECT_EQ(bands, (std::vector<std::pair<int32_t, uint32_t>>{{12000, 600}, {12600, 600}}));
}

TEST_F(PrintFileTest, HalfTransparentWhiteLaysNoInkOnAColourJob) {
  const std::string png = solidPng(255, 255, 255, 128);
  const std::string out = dir.file("job.zeq7");
  ASSERT_EQ(QVPrintFile("QVR7m", {0, 0, 2000, 2000}, png.c_str(), false, option(out)), 0);
  EXPECT_FALSE(inkBox(out).any);
  // Half-transparent black still prints (grey over white).
  const std::string black = solidPng(0, 0, 0, 128);
  ASSERT_EQ(QVPrintFile("QVR7m", {0, 0, 2000, 2000}, black.c_str(), false, option(out)), 0);
  EXPECT_TRUE(inkBox(out).any);
}

TEST_F(PrintFileTest, FilesThatAreNoImages) {
  const std::string text = dir.file("notes.txt");
  std::ofstream(text) << "not an image";
  const std::string out = dir.file("job.zeq7");
  EXPECT_EQ(QVPrintFile("QVR7m", {0, 0, 10, 10}, text.c_str(), false, option(out)), -2001);
  EXPECT_EQ(QVPrintFile("QVR7m", {0, 0, 10, 10}, dir.file("none.png").c_str(), false, option(out)), -2001);
  EXPECT_EQ(QVPrintFile("QVR7m", {0, 0, 10, 10}, nullptr, false, option(out)), -2001);
  EXPECT_NE(::access(out.c_str(), F_OK), 0);
  // The open's own code comes back.
  _QVR7M_OPTION bad = option(out);
  bad.copies = 0;
  EXPECT_LT(QVPrintFile("QVR7m", {0, 0, 10, 10}, solidPng(1, 2, 3, 255).c_str(), false, bad), -1100);
}

}  // namespace
