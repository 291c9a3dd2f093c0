// The printer handle where it meets the print system and the job-file
// viewer: a spool job on a private scheduler whose stand-in filter takes the
// spool image file by the hand-over, and "FileOutput" job files.
#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "cups/cupsd_fixture.h"
#include "cups/fake_process_fixture.h"
#include "filter/filter_fixture.h"
#include "filter/spool_reader.h"
#include "library/printing/printer_handle.h"
#include "qvr7m_printer.h"
#include "tests/pipeline/job_walker_fixture.h"

namespace qvr::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kWidth = 4200;  // 7x8 platen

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
  o.whiteEnhance = 3;
  std::memcpy(o.jobName, "spool \xC3\xA9t\xC3\xA9", 11);
  return o;
}

std::vector<uint8_t> band(int lines, uint8_t value) {
  std::vector<uint8_t> rows(std::size_t(lines) * kWidth * 4, value);
  for (std::size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
  return rows;
}

bool waitForFile(const std::string& path, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class PrinterHandleCupsTest : public CupsTest {
 protected:
  void SetUp() override {
    CupsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    out_ = daemon_->root() + "/out";
    cache_ = out_ + "/cache/";
    ::setenv("QVR7M_CACHE_DIR", cache_.c_str(), 1);
    ::setenv("QVR7M_DRIVER_DIR", (std::string(QVR7M_BINARY_DIR) + "/driver/").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QVR7M_CACHE_DIR");
    ::unsetenv("QVR7M_DRIVER_DIR");
    CupsTest::TearDown();
  }

  std::string out_;
  std::string cache_;
};

TEST_F(PrinterHandleCupsTest, SpoolJobReachesTheFilterWhichTakesTheWholeFile) {
  // The stand-in filter runs as lp, like the real one: it notes the job's
  // options and document, then copies the spool image file under a shared
  // lock, which it gets only once the writer has let go of its own.
  const std::string standIn = daemon_->root() + "/stand-in-filter";
  {
    std::ofstream script(standIn);
    script << "#!/bin/sh\n"
           << "printf '%s\\n' \"$5\" > " << out_ << "/options\n"
           << "cat ${6:--} > " << out_ << "/document\n"
           << "id=$(printf '%s\\n' \"$5\" | tr ' ' '\\n' | sed -n 's/^ZeJobID=//p')\n"
           << "f=" << cache_ << "$id.tmp\n"
           << "i=0\n"
           << "until flock -s \"$f\" cp \"$f\" " << out_ << "/spool.part 2>/dev/null; do\n"
           << "  i=$((i + 1)); [ $i -lt 300 ] || exit 1; sleep 0.1\n"
           << "done\n"
           << "mv " << out_ << "/spool.part " << out_ << "/spool\n";
  }
  ::chmod(standIn.c_str(), 0755);
  std::string output;
  ASSERT_EQ(runProgram({"sh", std::string(QVR7M_SOURCE_DIR) + "/resources/setup-queues.sh", "--filter", standIn,
                        "--filter-dir", daemon_->root() + "/lib/filter", "--ppd-dir", "", "--cache", cache_, "--device",
                        "file:///dev/null", "--printer", "QVR7m", "--file-output", ""},
                       &output),
            0)
      << output;

  _PRINTER_PARAM* h = nullptr;
  ASSERT_EQ(QVOpenPrinter(&h, "QVR7m", smallJob()), 0);
  const uint32_t jobId = h->jobId;
  // The filter is already waiting while the bands come.
  for (int y = 0; y < 1200; y += 600) {
    std::vector<uint8_t> rows = band(600, static_cast<uint8_t>(y / 600 + 1));
    ASSERT_EQ(QVProcessImage_RGBA(h, {kWidth, 600}, rows.data(), y, false), 0);
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_FALSE(fs::exists(out_ + "/spool")) << "taken before the writer was done";
  ASSERT_EQ(QVClosePrinter(h), 0);
  ASSERT_TRUE(daemon_->waitForJobs());
  ASSERT_TRUE(waitForFile(out_ + "/spool", 10s));

  std::stringstream options;
  options << std::ifstream(out_ + "/options").rdbuf();
  for (const std::string& want : std::vector<std::string>{"ZeResolution=1212api", "ZeJobID=" + std::to_string(jobId),
                                                          "ZeInk=WhiteColor", "PageSize=7x8", "ZeWEnhance=1.500000",
                                                          "com.apple.print.PrintSettings.PMTotalSidesImaged..n.=0"})
    EXPECT_NE(options.str().find(want), std::string::npos) << want << " in " << options.str();

  // The document: one 1x1 page.
  const std::string document = out_ + "/document";
  const int fd = ::open(document.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
  cups_page_header2_t header;
  ASSERT_TRUE(cupsRasterReadHeader2(raster, &header));
  EXPECT_EQ(header.cupsWidth, 1u);
  EXPECT_EQ(header.cupsHeight, 1u);
  cupsRasterClose(raster);
  ::close(fd);

  // The copy holds every record and the end marker: the filter's own
  // reader takes it as a complete job.
  filter::SpoolSource source;
  source.path = out_ + "/spool";
  struct stat st;
  ASSERT_EQ(::stat(source.path.c_str(), &st), 0);
  source.owner = st.st_uid;
  BandRecorder recorder(kWidth, 4800);
  EXPECT_EQ(filter::processSpool(source, recorder), 0);
  ASSERT_EQ(recorder.bands.size(), 2u);
  EXPECT_EQ(recorder.bands[1].firstLine, 600);
  EXPECT_EQ(recorder.bands[1].rows[0], 2);
  const auto states = daemon_->jobStates("QVR7m");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].second, IPP_JSTATE_COMPLETED);
}

TEST_F(PrinterHandleCupsTest, QueueThatRefusesTheJobFailsTheOpen) {
  ASSERT_TRUE(daemon_->addQueue("Paused", "file:///dev/null", "Vantor QVR-7m"));
  ASSERT_EQ(runProgram({"cupsreject", "Paused"}), 0);
  _PRINTER_PARAM* h = nullptr;
  EXPECT_EQ(QVOpenPrinter(&h, "Paused", smallJob()), -1404);
  EXPECT_EQ(h, nullptr);
  EXPECT_TRUE(!fs::exists(cache_) || fs::is_empty(cache_));
}

// "FileOutput" printers write into the cache folder for the viewer. No
// scheduler is involved, but the viewer's process name is shared with the
// other tests of this label, which never overlap.
class FileOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvr-fileout-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    dir_ = pattern;
    cache_ = dir_ + "/cache/";
    ::setenv("QVR7M_CACHE_DIR", cache_.c_str(), 1);
    ::setenv("QVR7M_DRIVER_DIR", (std::string(QVR7M_BINARY_DIR) + "/driver/").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QVR7M_CACHE_DIR");
    ::unsetenv("QVR7M_DRIVER_DIR");
    fs::remove_all(dir_);
  }
  std::vector<fs::path> cacheFiles() const {
    std::vector<fs::path> files;
    if (fs::exists(cache_))
      for (const auto& e : fs::directory_iterator(cache_)) files.push_back(e.path());
    return files;
  }
  std::string dir_;
  std::string cache_;
  OwnChildProcessesOnly ownChildren_;
};

TEST_F(FileOutputTest, JobFileIsHandedToARunningViewerOnlyWhenComplete) {
  _PRINTER_PARAM* h = nullptr;
  EXPECT_EQ(QVOpenPrinter(&h, "QVR7m_FileOutput", smallJob()), -1407);
  EXPECT_TRUE(cacheFiles().empty());

  FakeProcess viewer("QVR7mFileViewer");
  ASSERT_TRUE(viewer.running());
  ASSERT_EQ(QVOpenPrinter(&h, "QVR7m_FileOutput", smallJob()), 0);
  const std::string path = h->outputPath;
  EXPECT_EQ(path, cache_ + std::to_string(h->jobId) + ".zeq7");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // A second job of the same second gets its own number.
  _PRINTER_PARAM* second = nullptr;
  ASSERT_EQ(QVOpenPrinter(&second, "QVR7m_FileOutput", smallJob()), 0);
  EXPECT_NE(second->jobId, h->jobId);

  std::vector<uint8_t> rows = band(600, 80);
  ASSERT_EQ(QVProcessImage_RGBA(h, {kWidth, 600}, rows.data(), 0, true), 0);
  ASSERT_EQ(QVClosePrinter(h), 0);
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::all);
  const JobWalk walk = walkJobFile(path);
  EXPECT_TRUE(walk.ok) << walk.error;

  // The second job fails a band: its partial file leaves the cache folder.
  const std::string partial = second->outputPath;
  EXPECT_EQ(QVProcessImage_RGBA(second, {kWidth + 1, 600}, rows.data(), 0, true), -1603);
  EXPECT_EQ(QVClosePrinter(second), -1503);
  EXPECT_FALSE(fs::exists(partial));
  ASSERT_EQ(cacheFiles().size(), 1u);
}

TEST_F(FileOutputTest, AnotherUsersViewerDoesNotTakeTheJob) {
  const std::optional<uid_t> nobody = nobodyUser();
  if (::getuid() != 0 || !nobody) GTEST_SKIP() << "needs root to run a process as another user";
  FakeProcess viewer("QVR7mFileViewer", nobody);
  ASSERT_TRUE(viewer.running());
  _PRINTER_PARAM* h = nullptr;
  EXPECT_EQ(QVOpenPrinter(&h, "QVR7m_FileOutput", smallJob()), -1407);
  EXPECT_EQ(h, nullptr);
  EXPECT_TRUE(cacheFiles().empty());
  // The exported look-up still sees every user's processes.
  EXPECT_NE(GetProcessID("QVR7mFileViewer"), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace qvr::test
