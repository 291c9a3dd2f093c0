// The sheet's test prints and log download on an emulator queue: a test
// print reaches the printer's raw port byte for byte, only after a reset that
// worked; a log download writes the printer's log unchanged and leaves no
// file when it fails, the printer's fault or the disk's.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/maintenance/sheet/wizard_sheet.h"
#include "support/file_size_cap.h"
#include "support/loopback.h"
#include "wrapper_fixture.h"

namespace qvr::test {
namespace {

using mainte::NSWizardSheet;
namespace fs = std::filesystem;

class SheetPrintsTest : public WrapperCupsTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvr7m-wrap-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ::setenv("QVR7M_RESOURCE_DIR", dir_.c_str(), 1);
    WrapperCupsTest::SetUp();
  }
  void TearDown() override {
    WrapperCupsTest::TearDown();
    ::unsetenv("QVR7M_RESOURCE_DIR");
    fs::remove_all(dir_);
  }

  // Writes a small job file "<name>.zeq7" into the resource folder.
  std::vector<uint8_t> writeJob(const std::string& name) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<uint8_t>(i * 7 + name.size()));
    std::ofstream(dir_ + "/" + name + ".zeq7", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }

  // The bytes of every raw connection, once count have finished.
  std::vector<std::vector<uint8_t>> rawJobs(std::size_t count) {
    EXPECT_TRUE(daemon_->waitForJobs());
    std::vector<nlohmann::json> raw;
    for (int i = 0; i < 100 && (raw = printer_->raw()).size() < count; ++i) ::usleep(100000);
    std::vector<std::vector<uint8_t>> jobs;
    for (const auto& item : raw) jobs.push_back(readBytes(item["path"]));
    return jobs;
  }

  std::string dir_;
};

TEST_F(SheetPrintsTest, TestPrintsFollowOnlyASuccessfulReset) {
  startPrinter(loopback(181));
  NSWizardSheet sheet;
  sheet.setPrinter(kQueue);
  const std::vector<uint8_t> color = writeJob("ColorAdjustColor");
  const std::vector<uint8_t> fire = writeJob("FireWhite1");

  // No reset: the test print alone, no printer command.
  ASSERT_EQ(sheet.resetColorAndSendCheckColor(0, false), 0);
  auto jobs = rawJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0] == color) << jobs[0].size() << " bytes";
  EXPECT_EQ(jobConnections(), 0);

  // A refused reset: its code, and no test print.
  printer_->addFault({{"channel", "job"}, {"kind", "result"}, {"code", 116}, {"value", 6}});
  EXPECT_EQ(sheet.resetColorAndSendCheckColor(0, true), 6);
  EXPECT_EQ(rawJobs(1).size(), 1u);

  // A reset that works, then its print: white row 1 reset to the factory
  // value at resolution 1, index 0.
  ASSERT_EQ(sheet.resetFireAndSendCheckFire(2), 0);
  ASSERT_EQ(payloads(48).size(), 1u);
  EXPECT_EQ(payloads(48)[0].substr(0, 8), "01010001");
  jobs = rawJobs(2);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_TRUE(jobs[1] == fire);

  // A missing job file: -1001 and no job.
  const std::size_t before = daemon_->jobStates(kQueue).size();
  EXPECT_EQ(sheet.sendCheckFeed2(), -1001);
  EXPECT_EQ(daemon_->jobStates(kQueue).size(), before);
}

TEST_F(SheetPrintsTest, LogDownload) {
  startPrinter(loopback(182));
  NSWizardSheet sheet;
  sheet.setPrinter(kQueue);
  std::vector<uint8_t> log;
  for (int i = 0; i < 2500; ++i) log.push_back(static_cast<uint8_t>(i % 251));
  const std::string logFile = dir_ + "/printer-log.bin";
  std::ofstream(logFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(log.data()), static_cast<std::streamsize>(log.size()));
  printer_->admin(
      {{"op", "state"}, {"set", {{"printer_log", {{"file", logFile}, {"chunk_size", 1000}, {"order", "in_order"}}}}}});

  const std::string path = dir_ + "/download.log";
  int calls = 0;
  ASSERT_EQ(sheet.getLog(path, [&](int) { return ++calls > 0; }), 0);
  EXPECT_TRUE(readBytes(path) == log);
  EXPECT_EQ(calls, 3);

  // A fetch that fails midway leaves the earlier file as it was, or no file
  // when there was none; no temporary file stays beside it.
  for (bool earlier : {true, false}) {
    SCOPED_TRACE(earlier);
    if (!earlier) fs::remove(path);
    printer_->addFault({{"channel", "job"}, {"kind", "close"}, {"code", 35}});
    EXPECT_NE(sheet.getLog(path, [](int) { return true; }), 0);
    EXPECT_EQ(fs::exists(path), earlier);
    if (earlier) EXPECT_TRUE(readBytes(path) == log);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), earlier ? 2 : 1);
  }

  // A file that cannot be created: 1008, nothing fetched, no file.
  const std::size_t fetches = payloads(35).size();
  const std::string unwritable = dir_ + "/no-such-folder/download.log";
  EXPECT_EQ(sheet.getLog(unwritable, [](int) { return true; }), 1008);
  EXPECT_FALSE(fs::exists(unwritable));
  EXPECT_EQ(payloads(35).size(), fetches);
}

TEST_F(SheetPrintsTest, ALogDownloadTheDiskCannotHoldLeavesNoFile) {
  startPrinter(loopback(186));
  NSWizardSheet sheet;
  sheet.setPrinter(kQueue);
  struct Case {
    const char* what;
    int chunk;  // bytes per chunk of a three-chunk log
    rlim_t cap;
    int progress;  // progress calls before the download stops
  };
  // Chunks larger than the stream's buffer reach the file at once, so the
  // second one fails and the fetch is told to stop; small chunks wait in the
  // buffer until the close, which then fails.
  const Case cases[] = {{"chunk write", 64 * 1024, 100 * 1024, 1}, {"close", 1000, 1500, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    printer_->admin(
        {{"op", "state"}, {"set", {{"printer_log", {{"size", 3 * c.chunk}, {"seed", 5}, {"chunk_size", c.chunk}}}}}});
    const std::string path = dir_ + "/download.log";
    int calls = 0;
    int code = -1;
    {
      FileSizeCap cap(c.cap);
      ASSERT_TRUE(cap.ok());
      code = sheet.getLog(path, [&](int) { return ++calls > 0; });
    }
    EXPECT_EQ(code, 1008);
    EXPECT_TRUE(fs::is_empty(dir_));  // neither the log nor a temporary file
    EXPECT_EQ(calls, c.progress);
  }
}

}  // namespace
}  // namespace qvr::test
