// The printer handle in its three modes against the real pipeline and the
// print-system fake: the band rules as the spool image file records them,
// job files and streams read back by the job walker, and the failure paths.
#include "library/printing/printer_handle.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "library/printing/print_submission.h"
#include "platform/print_system_fake.h"
#include "qvr7m_printer.h"
#include "tests/pipeline/job_walker_fixture.h"

namespace qvr {
namespace {

namespace fs = std::filesystem;

// 7x8 platen: 4200 x 4800 page.
constexpr int kWidth = 4200;
constexpr int kHeight = 4800;

_QVR7M_OPTION smallJob(uint8_t inkMode = 2) {
  _QVR7M_OPTION o{};
  o.copies = 1;
  o.pageSize = 4;
  o.inkMode = inkMode;
  o.resolution = 1;
  o.inkVolume = 10;
  o.highlight = 5;
  o.mask = 3;
  o.minWhite = 1;
  std::memcpy(o.jobName, "/Users/ann/shirt.png", 20);
  return o;
}

std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

mode_t modeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// One record of a spool image file as a reader sees it.
struct Record {
  uint32_t width, lines, bytesPerPixel;
  int32_t firstLine;
  std::vector<uint8_t> pixels;
};

// Parses a whole spool image file; ended is false without the end marker.
std::vector<Record> parseSpool(const std::vector<uint8_t>& bytes, bool* ended) {
  std::vector<Record> records;
  std::size_t at = 0;
  *ended = false;
  while (at + 16 <= bytes.size()) {
    Record r;
    std::memcpy(&r.width, &bytes[at], 4);
    std::memcpy(&r.lines, &bytes[at + 4], 4);
    std::memcpy(&r.bytesPerPixel, &bytes[at + 8], 4);
    std::memcpy(&r.firstLine, &bytes[at + 12], 4);
    if (r.width == 0 && r.lines == 0) {
      *ended = at + 32 == bytes.size();
      break;
    }
    const std::size_t n = std::size_t{r.width} * r.lines * r.bytesPerPixel;
    at += 16;
    if (at + n > bytes.size()) break;
    r.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    records.push_back(std::move(r));
  }
  return records;
}

// A band of lines x kWidth pixels whose every pixel is the given one.
std::vector<uint8_t> band(int lines, std::vector<uint8_t> pixel) {
  std::vector<uint8_t> rows;
  rows.reserve(std::size_t(lines) * kWidth * pixel.size());
  for (int i = 0; i < lines * kWidth; ++i) rows.insert(rows.end(), pixel.begin(), pixel.end());
  return rows;
}

// A band whose row y is filled with the byte y (alpha 255).
std::vector<uint8_t> numberedRows(int lines) {
  std::vector<uint8_t> rows(std::size_t(lines) * kWidth * 4, 255);
  for (int y = 0; y < lines; ++y)
    for (int x = 0; x < kWidth; ++x) std::memset(&rows[(std::size_t(y) * kWidth + x) * 4], y & 0xFF, 3);
  return rows;
}

class PrinterHandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvr-handle-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    dir_ = pattern;
    cache_ = dir_ + "/cache/";
    ::setenv("QVR7M_CACHE_DIR", cache_.c_str(), 1);
    ::setenv("QVR7M_DRIVER_DIR", (std::string(QVR7M_BINARY_DIR) + "/driver/").c_str(), 1);
    platform::PrintQueue queue;
    queue.name = "QVR7m";
    queue.identifier = "QVR7m";
    queue.makeAndModel = "Vantor QVR-7m";
    fake->queueList = {queue};
  }
  void TearDown() override {
    ::unsetenv("QVR7M_CACHE_DIR");
    ::unsetenv("QVR7M_DRIVER_DIR");
    fs::remove_all(dir_);
  }

  std::vector<fs::path> cacheFiles(const std::string& extension) const {
    std::vector<fs::path> files;
    if (!fs::exists(cache_)) return files;
    for (const auto& e : fs::directory_iterator(cache_))
      if (e.path().extension() == extension) files.push_back(e.path());
    return files;
  }

  // Opens a spool handle on the fake queue.
  _PRINTER_PARAM* openSpool(const _QVR7M_OPTION& o) {
    _PRINTER_PARAM* h = nullptr;
    EXPECT_EQ(QVOpenPrinter(&h, "QVR7m", o), 0);
    return h;
  }

  // Closes a spool handle and returns its file's records.
  std::vector<Record> closeAndRead(_PRINTER_PARAM* h, bool* ended) {
    const std::string path = h->spoolPath;
    EXPECT_EQ(QVClosePrinter(h), 0);
    EXPECT_EQ(modeOf(path), 0444u);
    return parseSpool(readAll(path), ended);
  }

  platform::ScopedFakePrintSystem fake;
  std::string dir_;
  std::string cache_;
};

TEST_F(PrinterHandleTest, SpoolOpenCreatesTheLockedFileAndItsJob) {
  const _QVR7M_OPTION o = smallJob();
  _PRINTER_PARAM* h = openSpool(o);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->mode, PrinterMode::kSpool);
  EXPECT_EQ(h->pageWidth, uint32_t(kWidth));
  EXPECT_EQ(h->pageHeight, uint32_t(kHeight));
  EXPECT_EQ(std::string(h->spoolPath), cache_ + std::to_string(h->jobId) + ".tmp");
  EXPECT_EQ(modeOf(cache_), 0777u);
  const auto jobs = fake->jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].title, "shirt.png");  // the last path component
  EXPECT_EQ(jobs[0].format, "application/vnd.cups-raster");
  const std::map<std::string, std::string> options(jobs[0].options.begin(), jobs[0].options.end());
  EXPECT_EQ(options.at("ZeJobID"), std::to_string(h->jobId));
  EXPECT_EQ(options.at("ZeResolution"), "1212api");

  // A second handle in the same second gets a file of its own.
  _PRINTER_PARAM* second = openSpool(o);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->jobId, h->jobId);
  EXPECT_EQ(QVClosePrinter(second), 0);

  // Closed right after the open: the end marker alone.
  bool ended = false;
  EXPECT_TRUE(closeAndRead(h, &ended).empty());
  EXPECT_TRUE(ended);
}

TEST_F(PrinterHandleTest, SpoolRecordsFollowTheBandRules) {
  _PRINTER_PARAM* h = openSpool(smallJob());
  ASSERT_NE(h, nullptr);
  std::vector<uint8_t> rows = numberedRows(600);
  // RGB bands are for pipeline handles only.
  EXPECT_EQ(QVProcessImage(h, {kWidth, 600}, rows.data(), 0), -1602);
  // Sizes that do not fit the page.
  EXPECT_EQ(QVProcessImage_RGBA(h, {kWidth - 1, 600}, rows.data(), 0, false), -1603);
  EXPECT_EQ(QVProcessImage_RGBA(h, {kWidth, 0}, rows.data(), 0, false), -1603);
  std::vector<uint8_t> tall = band(kHeight + 1, {1, 2, 3, 255});
  EXPECT_EQ(QVProcessImage_RGBA(h, {kWidth, kHeight + 1}, tall.data(), 0, false), -1603);
  EXPECT_EQ(QVClosePrinter(h), -1503);  // a failed band: the job is not handed over

  h = openSpool(smallJob());
  ASSERT_NE(h, nullptr);
  // Wholly off the page, also a band that ends exactly at line 0: nothing.
  EXPECT_EQ(QVProcessImage_RGBA(h, {kWidth, 600}, rows.data(), kHeight, false), 0);
  EXPECT_EQ(QVProcessImage_RGBA(h, {kWidth, 600}, rows.data(), -600, false), 0);
  EXPECT_EQ(QVProcessImage_RGBA(h, {kWidth, 600}, rows.data(), -700, false), 0);
  // Starts above the page: rows 100.. become lines 0..499.
  EXPECT_EQ(QVProcessImage_RGBA(h, {kWidth, 600}, rows.data(), -100, false), 0);
  // Reaches past the page end: 100 rows used.
  rows = numberedRows(600);
  EXPECT_EQ(QVProcessImage_RGBA(h, {kWidth, 600}, rows.data(), kHeight - 100, false), 0);
  bool ended = false;
  const std::vector<Record> records = closeAndRead(h, &ended);
  EXPECT_TRUE(ended);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].width, uint32_t(kWidth));
  EXPECT_EQ(records[0].lines, 500u);
  EXPECT_EQ(records[0].bytesPerPixel, 4u);
  EXPECT_EQ(records[0].firstLine, 0);
  EXPECT_EQ(records[0].pixels[0], 100);  // first row kept is row 100
  EXPECT_EQ(records[0].pixels.size(), std::size_t(500) * kWidth * 4);
  EXPECT_EQ(records[1].lines, 100u);
  EXPECT_EQ(records[1].firstLine, kHeight - 100);
  EXPECT_EQ(records[1].pixels[std::size_t(99) * kWidth * 4], 99);
}

TEST_F(PrinterHandleTest, PixelsArePreparedByInkMode) {
  struct Case {
    uint8_t inkMode;
    bool fixWhite;
    std::vector<uint8_t> in, out;
  };
  const std::vector<Case> cases = {
      {0, false, {0, 0, 0, 0}, {255, 255, 255, 255}},  // colour only: on white
      {0, false, {0, 0, 0, 255}, {0, 0, 0, 255}},
      {0, false, {0, 0, 0, 128}, {127, 127, 127, 255}},
      {0, true, {200, 100, 0, 0}, {255, 255, 255, 255}},
      {2, true, {255, 255, 255, 17}, {254, 254, 254, 17}},  // white ink, fix white
      {2, false, {255, 255, 255, 17}, {255, 255, 255, 17}},
      {2, true, {255, 255, 254, 17}, {255, 255, 254, 17}},
  };
  for (const Case& c : cases) {
    _PRINTER_PARAM* h = openSpool(smallJob(c.inkMode));
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> rows = band(1, c.in);
    ASSERT_EQ(QVProcessImage_RGBA(h, {kWidth, 1}, rows.data(), 0, c.fixWhite), 0);
    // The caller's pixels are what was spooled.
    EXPECT_EQ(std::vector<uint8_t>(rows.begin(), rows.begin() + 4), c.out);
    bool ended = false;
    const auto records = closeAndRead(h, &ended);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(records[0].pixels.end() - 4, records[0].pixels.end()), c.out)
        << int(c.inkMode) << " " << int(c.in[0]) << "," << int(c.in[3]);
  }
}

TEST_F(PrinterHandleTest, SpecialInkImageMarksTheColourPixels) {
  struct Case {
    uint8_t inkMode;
    std::vector<uint8_t> special, colourOut;
  };
  const std::vector<Case> cases = {
      {2, {255, 55, 255, 90}, {254, 254, 254, 90}},    // white ink: marked, alpha from the special image
      {0, {255, 255, 200, 90}, {255, 255, 255, 255}},  // colour only: white
      {2, {200, 55, 255, 90}, {10, 20, 30, 255}},      // no special ink: unchanged
  };
  for (const Case& c : cases) {
    _PRINTER_PARAM* h = openSpool(smallJob(c.inkMode));
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> rows = band(1, {10, 20, 30, 255});
    const std::vector<uint8_t> special = band(1, c.special);
    ASSERT_EQ(QVProcessImage_RGBA_SP(h, {kWidth, 1}, rows.data(), special.data(), 0, false), 0);
    bool ended = false;
    const auto records = closeAndRead(h, &ended);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(records[0].pixels.begin(), records[0].pixels.begin() + 4), c.colourOut);
  }
}

TEST_F(PrinterHandleTest, RefusedSpoolJobLeavesNothing) {
  fake->failStart = true;
  _PRINTER_PARAM* h = reinterpret_cast<_PRINTER_PARAM*>(0x1234);
  EXPECT_EQ(QVOpenPrinter(&h, "QVR7m", smallJob()), -1404);
  EXPECT_EQ(h, reinterpret_cast<_PRINTER_PARAM*>(0x1234));
  EXPECT_TRUE(cacheFiles(".tmp").empty());
  fake->failStart = false;
  EXPECT_EQ(QVOpenPrinter(&h, "No such queue", smallJob()), -1404);
  EXPECT_TRUE(cacheFiles(".tmp").empty());
}

TEST_F(PrinterHandleTest, OpenAndCallsWithoutAHandle) {
  _QVR7M_OPTION bad = smallJob();
  bad.copies = 0;
  _PRINTER_PARAM* h = nullptr;
  EXPECT_EQ(QVOpenPrinter(&h, "QVR7m", bad), -1102);
  EXPECT_EQ(QVOpenPrinterFile(&h, stdout, bad), -1102);
  EXPECT_EQ(QVOpenPrinterFile(&h, nullptr, smallJob()), -1403);
  EXPECT_EQ(QVOpenPrinter(nullptr, "QVR7m", smallJob()), -1405);
  EXPECT_EQ(h, nullptr);
  EXPECT_TRUE(fake->jobs().empty());
  uint8_t px[4] = {};
  auto* allOnes = reinterpret_cast<_PRINTER_PARAM*>(~uintptr_t{0});
  for (_PRINTER_PARAM* none : {static_cast<_PRINTER_PARAM*>(nullptr), allOnes}) {
    EXPECT_EQ(QVProcessImage(none, {1, 1}, px, 0), -1601);
    EXPECT_EQ(QVProcessImage_RGBA(none, {1, 1}, px, 0, false), -1601);
    EXPECT_EQ(QVProcessImage_RGBA_SP(none, {1, 1}, px, px, 0, false), -1601);
    EXPECT_EQ(QVClosePrinter(none), -1502);
  }
}

TEST_F(PrinterHandleTest, OwnFileJobIsHandedOverOnlyWhenComplete) {
  _QVR7M_OPTION o = smallJob();
  const std::string path = dir_ + "/out.zeq7";
  std::memcpy(o.outputPath, path.c_str(), path.size() + 1);
  _PRINTER_PARAM* h = nullptr;
  // A "FileOutput" printer with an output path writes there, viewer or not.
  ASSERT_EQ(QVOpenPrinter(&h, "_FileOutput", o), 0);
  EXPECT_EQ(h->mode, PrinterMode::kOwnFile);
  std::vector<uint8_t> rows = band(600, {30, 60, 90, 255});
  ASSERT_EQ(QVProcessImage_RGBA(h, {kWidth, 600}, rows.data(), -100, false), 0);
  rows = band(600, {200, 40, 40, 255});
  ASSERT_EQ(QVProcessImage_RGBA(h, {kWidth, 600}, rows.data(), 1200, false), 0);  // gap of 700 lines
  EXPECT_NE(modeOf(path), 0777u);
  ASSERT_EQ(QVClosePrinter(h), 0);
  EXPECT_EQ(modeOf(path), 0777u);
  const test::JobWalk walk = test::walkJobFile(path);
  ASSERT_TRUE(walk.ok) << walk.error;
  EXPECT_EQ(walk.job.jobName, "shirt.png");
  EXPECT_TRUE(fake->jobs().empty());

  // A failed band: the file stays with its creation mode.
  ASSERT_EQ(QVOpenPrinter(&h, "QVR7m", o), 0);
  ASSERT_EQ(QVProcessImage(h, {kWidth, 0}, rows.data(), 0), -1603);
  EXPECT_EQ(QVClosePrinter(h), -1503);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_NE(modeOf(path), 0777u);
}

TEST_F(PrinterHandleTest, BandsThatGoBackAreRefusedAndTheJobIsNotHandedOver) {
  // Own file (RGB bands) and spool file (RGBA bands) of a colour-only job:
  // a band over lines already given is refused before its pixels are
  // prepared, and the close does not hand the job over.
  const std::string path = dir_ + "/back.zeq7";
  _QVR7M_OPTION o = smallJob(0);
  std::memcpy(o.outputPath, path.c_str(), path.size() + 1);
  for (const bool spool : {false, true}) {
    _PRINTER_PARAM* h = nullptr;
    ASSERT_EQ(QVOpenPrinter(&h, "QVR7m", spool ? smallJob(0) : o), 0);
    const std::string spoolPath = h->spoolPath;
    auto send = [&](std::vector<uint8_t>& rows, int lines, int first) {
      return spool ? QVProcessImage_RGBA(h, {kWidth, lines}, rows.data(), first, false)
                   : QVProcessImage(h, {kWidth, lines}, rows.data(), first);
    };
    std::vector<uint8_t> rows = spool ? band(600, {0, 0, 0, 0}) : band(600, {0, 0, 0});
    EXPECT_EQ(send(rows, 600, 1200), 0) << spool;  // after a gap
    rows = spool ? band(600, {0, 0, 0, 0}) : band(600, {0, 0, 0});
    EXPECT_EQ(send(rows, 600, 0), -1603) << spool;
    EXPECT_EQ(send(rows, 10, 1799), -1603) << spool;  // overlaps the last line
    EXPECT_EQ(rows[0], 0) << "a refused band's pixels stay as given";
    EXPECT_EQ(QVClosePrinter(h), -1503) << spool;
    if (spool) {
      EXPECT_FALSE(fs::exists(spoolPath));
    } else {
      EXPECT_NE(modeOf(path), 0777u);
    }
  }
}

TEST_F(PrinterHandleTest, SomeoneElsesJobFileIsNotWrittenOver) {
  // A job file of root's, complete (0777), in a folder open to all: a job of
  // user nobody naming it fails at open and leaves it as it was.
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root and the user nobody";
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  const std::string path = dir_ + "/done.zeq7";
  std::ofstream(path) << "a finished job";
  ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
  _QVR7M_OPTION o = smallJob();
  std::memcpy(o.outputPath, path.c_str(), path.size() + 1);
  int result[2];
  ASSERT_EQ(::pipe(result), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int rc = 1;
    if (::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0) {
      _PRINTER_PARAM* h = nullptr;
      rc = QVOpenPrinter(&h, "QVR7m", o);
      if (rc == 0) QVClosePrinter(h);
    }
    (void)!::write(result[1], &rc, sizeof rc);
    ::_exit(0);
  }
  ::close(result[1]);
  int rc = 0;
  EXPECT_EQ(::read(result[0], &rc, sizeof rc), static_cast<ssize_t>(sizeof rc));
  ::close(result[0]);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(rc, -1403);
  const std::vector<uint8_t> bytes = readAll(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a finished job");
  EXPECT_EQ(modeOf(path), 0777u);
}

TEST_F(PrinterHandleTest, AFailedOpenLeavesTheOutputPathAsItWas) {
  // Without the driver folder the pipeline cannot open: an existing file
  // keeps its bytes and mode, and no file appears where there was none.
  const std::string kept = dir_ + "/kept.zeq7";
  const std::string fresh = dir_ + "/fresh.zeq7";
  std::ofstream(kept) << "the user's own job";
  ASSERT_EQ(::chmod(kept.c_str(), 0754), 0);
  ::setenv("QVR7M_DRIVER_DIR", (dir_ + "/no-driver/").c_str(), 1);
  for (const std::string& path : {kept, fresh}) {
    for (const char* printer : {"QVR7m", "QVR7m_FileOutput"}) {
      _QVR7M_OPTION o = smallJob();
      std::memcpy(o.outputPath, path.c_str(), path.size() + 1);
      _PRINTER_PARAM* h = nullptr;
      EXPECT_EQ(QVOpenPrinter(&h, printer, o), -25) << path << " " << printer;
      EXPECT_EQ(h, nullptr);
    }
  }
  const std::vector<uint8_t> bytes = readAll(kept);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the user's own job");
  EXPECT_EQ(modeOf(kept), 0754u);
  EXPECT_FALSE(fs::exists(fresh));

  // An open that succeeds takes the file over: execute bits and old bytes go.
  ::setenv("QVR7M_DRIVER_DIR", (std::string(QVR7M_BINARY_DIR) + "/driver/").c_str(), 1);
  _QVR7M_OPTION o = smallJob();
  std::memcpy(o.outputPath, kept.c_str(), kept.size() + 1);
  _PRINTER_PARAM* h = nullptr;
  ASSERT_EQ(QVOpenPrinter(&h, "QVR7m", o), 0);
  EXPECT_EQ(modeOf(kept), 0644u);
  std::vector<uint8_t> rows = band(600, {30, 60, 90, 255});
  ASSERT_EQ(QVProcessImage_RGBA(h, {kWidth, 600}, rows.data(), 0, false), 0);
  ASSERT_EQ(QVClosePrinter(h), 0);
  const test::JobWalk walk = test::walkJobFile(kept);
  EXPECT_TRUE(walk.ok) << walk.error;
}

TEST_F(PrinterHandleTest, OutputToADeviceClosesCleanly) {
  // A device is written as it is: no sync, no mode of its own to set.
  const mode_t before = modeOf("/dev/null");
  _QVR7M_OPTION o = smallJob();
  std::memcpy(o.outputPath, "/dev/null", 10);
  _PRINTER_PARAM* h = nullptr;
  ASSERT_EQ(QVOpenPrinter(&h, "QVR7m", o), 0);
  std::vector<uint8_t> rows = band(600, {30, 60, 90});
  ASSERT_EQ(QVProcessImage(h, {kWidth, 600}, rows.data(), 0), 0);
  EXPECT_EQ(QVClosePrinter(h), 0);
  EXPECT_EQ(modeOf("/dev/null"), before);
}

TEST_F(PrinterHandleTest, StreamModeLeavesTheCallersStreamOpen) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = ::open_memstream(&buffer, &size);
  ASSERT_NE(stream, nullptr);
  _PRINTER_PARAM* h = nullptr;
  ASSERT_EQ(QVOpenPrinterFile(&h, stream, smallJob(0)), 0);
  EXPECT_EQ(h->mode, PrinterMode::kStream);
  // A late first band: the gap goes to the pipeline in bands of 600 rows.
  std::vector<uint8_t> rows = band(600, {0, 0, 0});
  ASSERT_EQ(QVProcessImage(h, {kWidth, 600}, rows.data(), 4000), 0);
  ASSERT_EQ(QVClosePrinter(h), 0);
  EXPECT_EQ(std::fputs("after", stream), 1) << "the stream is still the caller's";
  std::fflush(stream);
  std::vector<uint8_t> bytes(buffer, buffer + size - 5);
  std::fclose(stream);
  std::free(buffer);
  const test::JobWalk walk = test::walkJob(bytes);
  ASSERT_TRUE(walk.ok) << walk.error;
  ASSERT_FALSE(walk.job.layers.empty());
  EXPECT_FALSE(walk.job.layers[0].lines.empty());
}

TEST_F(PrinterHandleTest, TransModeTakesRgbaBandsAsTheirRgb) {
  // The same colours as RGB and as opaque RGBA bands make the same trans file.
  std::vector<std::vector<uint8_t>> outputs;
  for (bool rgba : {false, true}) {
    _QVR7M_OPTION o = smallJob();
    o.transMode = 1;
    const std::string path = dir_ + (rgba ? "/rgba.trans" : "/rgb.trans");
    std::memcpy(o.outputPath, path.c_str(), path.size() + 1);
    _PRINTER_PARAM* h = nullptr;
    ASSERT_EQ(QVOpenPrinter(&h, "QVR7m", o), 0);
    ASSERT_TRUE(isHandle(h->transFile));
    std::vector<uint8_t> rows(std::size_t(50) * kWidth * (rgba ? 4 : 3));
    for (std::size_t i = 0, p = 0; p < std::size_t(50) * kWidth; ++p) {
      rows[i++] = static_cast<uint8_t>(p * 7);
      rows[i++] = static_cast<uint8_t>(p / kWidth * 5);
      rows[i++] = static_cast<uint8_t>(p % 3 ? 255 : 0);
      if (rgba) rows[i++] = 255;
    }
    const int rc = rgba ? QVProcessImage_RGBA(h, {kWidth, 50}, rows.data(), 10, false)
                        : QVProcessImage(h, {kWidth, 50}, rows.data(), 10);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(QVClosePrinter(h), 0);
    outputs.push_back(readAll(path));
  }
  ASSERT_GT(outputs[0].size(), 16u);
  EXPECT_EQ(outputs[0], outputs[1]);
}

TEST_F(PrinterHandleTest, TwoHandlesPrintAtOnce) {
  std::vector<uint8_t> jobs[2];
  std::string files[2] = {dir_ + "/a.zeq7", dir_ + "/b.zeq7"};
  int results[2] = {-1, -1};
  auto print = [&](int i) {
    _QVR7M_OPTION o = smallJob(i == 0 ? 0 : 2);
    std::memcpy(o.outputPath, files[i].c_str(), files[i].size() + 1);
    _PRINTER_PARAM* h = nullptr;
    if ((results[i] = QVOpenPrinter(&h, "QVR7m", o)) != 0) return;
    for (int y = 0; y < 1800 && results[i] == 0; y += 600) {
      std::vector<uint8_t> rows = band(600, {uint8_t(40 * i), 90, uint8_t(y / 8), 255});
      results[i] = QVProcessImage_RGBA(h, {kWidth, 600}, rows.data(), y, true);
    }
    const int closed = QVClosePrinter(h);
    if (results[i] == 0) results[i] = closed;
  };
  std::thread a(print, 0), b(print, 1);
  a.join();
  b.join();
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(results[i], 0) << i;
    const test::JobWalk walk = test::walkJobFile(files[i]);
    ASSERT_TRUE(walk.ok) << i << ": " << walk.error;
  }
  // The two jobs differ by their ink mode, so neither wrote into the other.
  EXPECT_NE(readAll(files[0]), readAll(files[1]));
}

TEST(PrinterHelpers, FixJobNameAndProcessId) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{{"a/b/c.png", "c.png"},
                                         {"plain", "plain"},
                                         {"/ends/", ""},
                                         {std::string(100, 'x') + "/" + std::string(27, 'y'), std::string(27, 'y')}}) {
    _QVR7M_OPTION o{};
    std::memcpy(o.jobName, c.in.data(), std::min(c.in.size(), sizeof o.jobName));
    FixJobName(&o);
    EXPECT_EQ(std::string(o.jobName, strnlen(o.jobName, sizeof o.jobName)), c.out) << c.in;
  }
  FixJobName(nullptr);
  EXPECT_EQ(GetProcessID("no-such-program-here"), 0xFFFFFFFFu);
  EXPECT_EQ(GetProcessID(nullptr), 0xFFFFFFFFu);
  // This test program is running (maybe more than once).
  const std::string self = fs::read_symlink("/proc/self/exe").filename().string();
  EXPECT_NE(GetProcessID(self.c_str()), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace qvr
