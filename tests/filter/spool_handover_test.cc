// The library's spool writer against the filter's spool reader, both in
// this process: records reach the reader while the host still writes, and a
// job the host does not finish never reads as complete.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include "filter/filter_fixture.h"
#include "filter/spool_reader.h"
#include "library/printing/printer_handle.h"
#include "platform/print_system_fake.h"
#include "qvr7m_printer.h"

namespace qvr::test {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 4200;  // 7x8 platen
constexpr int kHeight = 4800;

_QVR7M_OPTION smallJob() {
  _QVR7M_OPTION o{};
  o.copies = 1;
  o.pageSize = 4;
  o.inkMode = 2;
  o.resolution = 1;
  o.inkVolume = 10;
  o.highlight = 5;
  o.mask = 3;
  o.minWhite = 1;
  return o;
}

class SpoolHandoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("QVR7M_CACHE_DIR", (folder_.path() + "/cache/").c_str(), 1);
    platform::PrintQueue queue;
    queue.name = queue.identifier = "QVR7m";
    fake->queueList = {queue};
  }
  void TearDown() override { ::unsetenv("QVR7M_CACHE_DIR"); }

  // Starts the filter's reader on the handle's spool image file.
  std::future<int> startReader(_PRINTER_PARAM* h, BandRecorder& recorder) {
    filter::SpoolSource source;
    source.path = h->spoolPath;
    source.owner = ::getuid();
    source.openWait = 5000ms;
    source.poll = 5ms;
    return std::async(std::launch::async, [source, &recorder] { return filter::processSpool(source, recorder); });
  }

  std::vector<uint8_t> rows(int lines, uint8_t value) {
    return std::vector<uint8_t>(std::size_t(lines) * kWidth * 4, value);
  }

  TempFolder folder_;
  platform::ScopedFakePrintSystem fake;
};

TEST_F(SpoolHandoverTest, ReaderTakesRecordsAsTheyComeAndEndsWithTheWriter) {
  _PRINTER_PARAM* h = nullptr;
  ASSERT_EQ(QVOpenPrinter(&h, "QVR7m", smallJob()), 0);
  const std::string path = h->spoolPath;
  BandRecorder recorder(kWidth, kHeight);
  std::future<int> reader = startReader(h, recorder);
  std::vector<uint8_t> first = rows(600, 255);
  ASSERT_EQ(QVProcessImage_RGBA(h, {kWidth, 600}, first.data(), 0, false), 0);
  // A host that pauses longer than any fixed give-up would have allowed.
  EXPECT_EQ(reader.wait_for(300ms), std::future_status::timeout);
  std::vector<uint8_t> second = rows(300, 7);
  ASSERT_EQ(QVProcessImage_RGBA(h, {kWidth, 300}, second.data(), 2000, false), 0);
  ASSERT_EQ(QVClosePrinter(h), 0);
  ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(reader.get(), 0);
  ASSERT_EQ(recorder.bands.size(), 2u);
  EXPECT_EQ(recorder.bands[0].lines, 600);
  EXPECT_EQ(recorder.bands[1].firstLine, 2000);
  EXPECT_EQ(recorder.bands[1].lines, 300);
  EXPECT_EQ(recorder.bands[1].rows[0], 7);
  EXPECT_FALSE(std::filesystem::exists(path)) << "the reader removes a file it read whole";
}

TEST_F(SpoolHandoverTest, UnfinishedJobFailsInTheReader) {
  _PRINTER_PARAM* h = nullptr;
  ASSERT_EQ(QVOpenPrinter(&h, "QVR7m", smallJob()), 0);
  BandRecorder recorder(kWidth, kHeight);
  std::future<int> reader = startReader(h, recorder);
  std::vector<uint8_t> good = rows(600, 1);
  ASSERT_EQ(QVProcessImage_RGBA(h, {kWidth, 600}, good.data(), 0, false), 0);
  EXPECT_EQ(QVProcessImage_RGBA(h, {kWidth - 1, 600}, good.data(), 600, false), -1603);
  // The close writes no end marker after a failed band.
  EXPECT_EQ(QVClosePrinter(h), -1503);
  ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(reader.get(), filter::kSpoolUnavailable);
}

}  // namespace
}  // namespace qvr::test
