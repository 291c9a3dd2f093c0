// Printer lookup and job sending against a private cupsd.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cups/cupsd_fixture.h"
#include "cups/fake_process_fixture.h"
#include "library/jobfile/job_file_fixture.h"
#include "pipeline/options/environment.h"
#include "qvr7m_printers.h"
#include "support/loopback.h"

namespace qvr {
namespace {

using qvr::test::loopback;

namespace fs = std::filesystem;

using Seen = std::vector<std::pair<QVR_PRINTER_TYPE, std::string>>;

// Runs QVR_EnumPrinter with the mask and collects each reported type and name in the order the
// callback receives them. The callback returns true for every printer, and the call's own return
// value lands in *result.
Seen enumerate(uint32_t mask, int* result) {
  Seen seen;
  *result = QVR_EnumPrinter(
      mask,
      [](QVR_PRINTER_TYPE type, const char* name, void* context) {
        static_cast<Seen*>(context)->emplace_back(type, name);
        return true;
      },
      &seen);
  return seen;
}

// A file that cannot be opened reads as an empty vector, because the stream yields no characters.
std::vector<uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The memory figures of the sender's environment record may differ between
// two reads; blank them where the 0x75 command stands.
void blankMemoryFigures(std::vector<uint8_t>& bytes, std::size_t commandAt) {
  // The command's payload starts 8 bytes after commandAt, behind a header whose byte 3 holds the
  // command code. The blanked figures are payload bytes 52 to 57, so the bytes must reach at least
  // 58 bytes into the payload.
  ASSERT_GE(bytes.size(), commandAt + 8 + 58);
  ASSERT_EQ(bytes[commandAt + 3], 0x75);
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(commandAt + 8 + 52),
            bytes.begin() + static_cast<std::ptrdiff_t>(commandAt + 8 + 58), 0);
}

class PrintersCupsTest : public test::CupsTest {
 protected:
  void SetUp() override {
    test::CupsTest::SetUp();
    // When the base class skips or fails, files_ stays empty, so TearDown removes nothing.
    if (IsSkipped() || HasFatalFailure()) return;
    char pattern[] = "/tmp/qvr-files-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    files_ = pattern;
    // The cache folder lies below the temporary folder and is not created here, so cacheFileCount
    // reads 0 until something writes into it.
    cache_ = files_ + "/caches/com.vantor.qvr7m/";
    ::setenv("QVR7M_CACHE_DIR", cache_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("QVR7M_CACHE_DIR");
    if (!files_.empty()) fs::remove_all(files_);
    test::CupsTest::TearDown();
  }

  // The temporary stream is closed at the end of the statement, so the file is complete before its
  // path is used.
  std::string writeJob(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = files_ + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::size_t cacheFileCount() const {
    if (!fs::exists(cache_)) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(cache_), fs::directory_iterator()));
  }

  std::string files_;
  std::string cache_;
  test::OwnChildProcessesOnly ownChildren_;
};

TEST_F(PrintersCupsTest, ModelsAreTypedByTheirPpdNickName) {
  const std::pair<const char*, uint32_t> models[] = {
      {"Vantor QV-8", 0x1},
      {"Vantor QVR-2", 0x2},
      {"Vantor QVR max", 0x4},
      {"Vantor QVR-7", 0x8},
      {"Vantor QVR-7 Extra Colors ORGR", 0x10},
      {"Vantor QVR-7 Ink Server", 0x20},
      {"Vantor QVR900TR", 0x40},
      {"Vantor QVR210", 0x80},
      {"Vantor QVR-7m", 0x100},
      {"Vantor QVR-7m Extra Colors ORGR", 0x200},
      {"Vantor QVR150", 0x400},
      {"Vantor QVR-7m ", 0},
  };
  int n = 0;
  for (const auto& [nick, bit] : models) {
    const std::string id = "M" + std::to_string(++n);
    ASSERT_TRUE(daemon_->addQueue(id, "usb://Vantor/" + id, nick)) << daemon_->problem();
  }
  // Restarts the counter, so the second pass names the same queues in the same order.
  n = 0;
  for (const auto& [nick, bit] : models) {
    const std::string id = "M" + std::to_string(++n);
    EXPECT_EQ(QVR_GetPrinterType(id.c_str()), bit | QVR_PRINTER_TYPE_USB) << '"' << nick << '"';
  }
}

TEST_F(PrintersCupsTest, EnumerationListsOnlineFamilyQueuesByConnection) {
  // The setup has one QVR-7m queue for each connection scheme, plus a paused one, one whose
  // nickname has a trailing space and one of another model. The LAN queue is given no printer-info
  // and is looked up by its identifier.
  ASSERT_TRUE(daemon_->addQueue("QVR7m_USB", "usb://Vantor/QVR-7m?serial=7", "Vantor QVR-7m", "Shop USB"));
  ASSERT_TRUE(daemon_->addQueue("QVR7m_LAN", "socket://" + loopback(31) + ":9100", "Vantor QVR-7m"));
  ASSERT_TRUE(daemon_->addQueue("QVR7m_FileOutput", "file:///dev/null", "Vantor QVR-7m", "Shop file"));
  ASSERT_TRUE(daemon_->addQueue("QVR7m_Paused", "usb://Vantor/QVR-7m?serial=8", "Vantor QVR-7m"));
  ASSERT_TRUE(daemon_->addQueue("Blank", "usb://Vantor/QVR-7m?serial=9", "Vantor QVR-7m "));
  ASSERT_TRUE(daemon_->addQueue("Other", "socket://" + loopback(32), "Vantor QVR-2"));
  ASSERT_TRUE(daemon_->pauseQueue("QVR7m_Paused"));

  const uint32_t usb = QVR_PRINTER_TYPE_QVR7M | QVR_PRINTER_TYPE_USB;
  const uint32_t lan = QVR_PRINTER_TYPE_QVR7M | QVR_PRINTER_TYPE_NETWORK;
  const uint32_t file = QVR_PRINTER_TYPE_QVR7M | QVR_PRINTER_TYPE_FILEOUTPUT;
  EXPECT_EQ(QVR_GetPrinterType("Shop USB"), usb);
  EXPECT_EQ(QVR_GetPrinterType("QVR7m_USB"), 0u) << "queues are named by printer-info";
  EXPECT_EQ(QVR_GetPrinterType("QVR7m_LAN"), lan);
  EXPECT_EQ(QVR_GetPrinterType("Shop file"), file);
  // A nickname with a trailing space matches no model, so only the connection bit remains.
  EXPECT_EQ(QVR_GetPrinterType("Blank"), QVR_PRINTER_TYPE_USB);
  char text[QVR_PRINTER_TEXT_MAX] = {};
  // The address is the host part of the socket URI, without the ":9100" port.
  EXPECT_TRUE(QVR_GetPrinterAddress(text, "QVR7m_LAN"));
  EXPECT_STREQ(text, loopback(31).c_str());
  // QVR_SUB_GetPID goes the other way, from printer-info to the queue identifier.
  QVR_SUB_GetPID(text, "Shop USB");
  EXPECT_STREQ(text, "QVR7m_USB");
  // PrinterIsOnlineUSB takes the queue identifier; a paused queue and an unknown one both count as
  // offline.
  EXPECT_TRUE(PrinterIsOnlineUSB("QVR7m_USB"));
  EXPECT_FALSE(PrinterIsOnlineUSB("QVR7m_Paused"));
  EXPECT_FALSE(PrinterIsOnlineUSB("NoSuchQueue"));

  // When the loopback address cannot be reported online, the expected lists, which include the
  // network queue, cannot hold, so the test stops as skipped.
  if (!QVR_IsOnlineAddress("127.0.0.1")) GTEST_SKIP() << "no ICMP socket available";
  // result starts at 1, so expecting 0 shows that each call wrote it.
  int result = 1;
  // The scheduler lists its queues sorted by identifier.
  EXPECT_EQ(enumerate(0x60000100, &result), (Seen{{lan, "QVR7m_LAN"}, {usb, "Shop USB"}}));
  EXPECT_EQ(result, 0);
  // These lists show what the mask bits do. 0x100 picks the QVR-7m family and 0x02 adds the QVR-2,
  // as in the first test's table. 0x80000000 alone gives the file queue, 0x20000000 gives the
  // network queues of both families, and 0x60000000 gives the LAN and USB queues. The paused and
  // trailing-space queues never appear.
  EXPECT_EQ(enumerate(0xE0000100, &result), (Seen{{file, "Shop file"}, {lan, "QVR7m_LAN"}, {usb, "Shop USB"}}));
  EXPECT_EQ(enumerate(0x80000100, &result), (Seen{{file, "Shop file"}}));
  EXPECT_EQ(enumerate(0x20000102, &result),
            (Seen{{QVR_PRINTER_TYPE_QVR2 | QVR_PRINTER_TYPE_NETWORK, "Other"}, {lan, "QVR7m_LAN"}}));
}

// The job goes out twice. QVR_SendFileWithName passes the file on unchanged, while QVPrintData_AJD
// inserts commands, so the sink must see two deliveries.
TEST_F(PrintersCupsTest, SocketQueueReceivesTheJobWithTheInsertedCommands) {
  test::LoopbackSink sink(loopback(33));
  ASSERT_TRUE(sink.listening());
  ASSERT_TRUE(daemon_->addQueue("QVR7m_Sink", "socket://" + loopback(33) + "?snmp=false", "Vantor QVR-7m", "Sink"));
  char address[QVR_PRINTER_TEXT_MAX] = {};
  EXPECT_TRUE(QVR_GetPrinterAddress(address, "Sink"));
  EXPECT_STREQ(address, loopback(33).c_str());
  const test::JobFileSpec spec;
  const auto job = test::buildJobFile(spec);
  const std::string path = writeJob("tee.zeq7", job);

  ASSERT_EQ(QVR_SendFileWithName("Sink", path.c_str(), "tee"), 0);
  ASSERT_EQ(QVPrintData_AJD("Sink", path.c_str(), 0x102), 0);
  ASSERT_TRUE(daemon_->waitForJobs());
  ASSERT_TRUE(sink.waitFor(2));
  auto received = sink.received();
  EXPECT_TRUE(received[0] == job);

  // The commands follow the job name; the zero trailer gives up their room.
  std::vector<uint8_t> expected(job.begin(), job.begin() + static_cast<std::ptrdiff_t>(test::jobNameEnd(spec)));
  // The 0x21 command carries the job file's name, "tee.zeq7", not the job name "tee".
  test::appendSharp(expected, 0x21, {'t', 'e', 'e', '.', 'z', 'e', 'q', '7'});
  std::vector<uint8_t> environment(64, 0);
  QVR_SUB_GetEnvironData(environment.data());
  // The sender's environment record holds 1 at byte 58, where the record QVR_SUB_GetEnvironData
  // fills is set here by hand.
  environment[58] = 1;
  test::appendSharp(expected, 0x75, environment);
  test::appendSharp(expected, 0x8D, {0x02, 0, 0, 0, 0, 0, 0, 0});
  // s counts the inserted bytes. With 8-byte headers, as the +16 below shows, that is 16 for 0x21,
  // 72 for 0x75 and 16 for 0x8D, so 104. The job's last 104 bytes are left out to keep its size.
  const std::size_t s = expected.size() - test::jobNameEnd(spec);
  expected.insert(expected.end(), job.begin() + static_cast<std::ptrdiff_t>(test::jobNameEnd(spec)),
                  job.end() - static_cast<std::ptrdiff_t>(s));
  // The 0x75 command follows the 16-byte 0x21 command, hence jobNameEnd + 16 in both copies.
  blankMemoryFigures(expected, test::jobNameEnd(spec) + 16);
  blankMemoryFigures(received[1], test::jobNameEnd(spec) + 16);
  ASSERT_EQ(received[1].size(), job.size());
  EXPECT_TRUE(received[1] == expected);

  // Both scheduler jobs on the queue must end completed.
  for (const auto& [id, state] : daemon_->jobStates("QVR7m_Sink")) EXPECT_EQ(state, IPP_JSTATE_COMPLETED) << id;
}

TEST_F(PrintersCupsTest, FailedSendsDeliverNothing) {
  test::LoopbackSink sink(loopback(34));
  ASSERT_TRUE(sink.listening());
  ASSERT_TRUE(daemon_->addQueue("QVR7m_Sink", "socket://" + loopback(34) + "?snmp=false", "Vantor QVR-7m"));
  const std::string missing = files_ + "/missing.zeq7";
  // Only the first three calls aim at QVR7m_Sink, so the three canceled jobs expected below are
  // theirs. The unknown queue makes no job there.
  EXPECT_EQ(QVR_SendFileWithName("QVR7m_Sink", missing.c_str(), "t"), -1);
  EXPECT_EQ(QVPrintData_AJD("QVR7m_Sink", missing.c_str(), 0), -1801);
  EXPECT_EQ(QVR_SendResource("QVR7m_Sink", "no-such-resource"), -1);
  EXPECT_EQ(QVPrintData("No such queue", missing.c_str(), "t"), -1802);
  ASSERT_TRUE(daemon_->waitForJobs());
  const auto states = daemon_->jobStates("QVR7m_Sink");
  ASSERT_EQ(states.size(), 3u);
  for (const auto& [id, state] : states) EXPECT_EQ(state, IPP_JSTATE_CANCELED) << id;
  // A one-second wait for any delivery must time out.
  EXPECT_FALSE(sink.waitFor(1, std::chrono::seconds(1)));
}

TEST_F(PrintersCupsTest, FileOutputQueueHandsTheJobToARunningViewer) {
  ASSERT_TRUE(daemon_->addQueue("QVR7m_FileOutput", "file:///dev/null", "Vantor QVR-7m", "To viewer"));
  ASSERT_TRUE(daemon_->addQueue("IS_FileOutput", "file:///dev/null", "Vantor QVR-7 Ink Server"));
  const auto job = test::buildJobFile();
  const std::string path = writeJob("job.zeq7", job);

  // With no viewer process running, both entry points refuse with their own codes, and nothing
  // reaches the cache.
  EXPECT_EQ(QVR_SendFileWithName("To viewer", path.c_str(), "job"), -99);
  EXPECT_EQ(QVPrintData("To viewer", path.c_str(), "job"), -1407);
  EXPECT_EQ(cacheFileCount(), 0u);
  {
    // The fake process runs under the viewer's name until the end of the block.
    test::FakeProcess viewer("QVR7mFileViewer");
    ASSERT_TRUE(viewer.running());
    // The Ink Server model's file-output queue is refused even while the viewer runs.
    EXPECT_EQ(QVR_SendFileWithName("IS_FileOutput", path.c_str(), "job"), -99);
    // A missing job file gives -1 and leaves the cache empty.
    EXPECT_EQ(QVR_SendFileWithName("To viewer", (files_ + "/missing.zeq7").c_str(), "job"), -1);
    EXPECT_EQ(cacheFileCount(), 0u);
    ASSERT_EQ(QVR_SendFileWithName("To viewer", path.c_str(), "job"), 0);
  }
  // The handed-over file stays in the cache after the viewer has ended.
  ASSERT_EQ(cacheFileCount(), 1u);
  const fs::path sent = fs::directory_iterator(cache_)->path();
  EXPECT_EQ(sent.extension(), ".zeq7");
  // The cached copy carries every permission bit (0777), and below it matches the job byte for
  // byte, with no inserted commands.
  EXPECT_EQ(fs::status(sent).permissions(), fs::perms::all);
  EXPECT_TRUE(readFile(sent) == job);
  // Nothing went through the scheduler.
  EXPECT_TRUE(daemon_->jobStates("QVR7m_FileOutput").empty());
}

}  // namespace
}  // namespace qvr
