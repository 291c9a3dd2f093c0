// QVGetLog against the printer emulator through a queue of a private cupsd:
// the log lands byte for byte, a failed fetch keeps what arrived in a new
// file and leaves an existing one as it was, and a file that cannot be
// written is reported ahead of the fetch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cups/cupsd_fixture.h"
#include "emulator/emulator_fixture.h"
#include "include/qvr7m_log.h"
#include "include/qvr7m_printers.h"
#include "log_fixture.h"
#include "support/file_size_cap.h"
#include "support/loopback.h"

namespace {

using qvr::test::LogFolder;
using qvr::test::loopback;
using qvr::test::openDescriptors;
using qvr::test::readText;

class GetLogCupsTest : public qvr::test::CupsTest {
 protected:
  // A printer on address serving the generated history log in 700-byte
  // chunks, behind the queue "Log Printer"; logFaults adds to its log scenario.
  void startPrinter(const std::string& address, const std::string& logFaults = "") {
    source_ = folder_.generate("history");
    emulator_ = std::make_unique<qvr::test::PrinterEmulator>(
        address, std::vector<std::string>{},
        R"({"printer_log": {"file": ")" + source_ + R"(", "chunk_size": 700)" + logFaults + "}}");
    ASSERT_EQ(emulator_->problem(), "");
    ASSERT_TRUE(daemon_->addQueue("QVR7m_Log", "socket://" + address, "Vantor QVR-7m", "Log Printer"))
        << daemon_->problem();
    // libcups keeps its connection to the scheduler from the first request
    // on: open it before the tests count descriptors.
    ASSERT_NE(QVR_GetPrinterType("Log Printer"), 0u);
  }

  LogFolder folder_;
  std::string source_;
  std::unique_ptr<qvr::test::PrinterEmulator> emulator_;
};

TEST_F(GetLogCupsTest, TheLogLandsUnchangedAndReadsIntoTheHistories) {
  startPrinter(loopback(135));
  const std::string log = folder_.file("fetched.log");
  const size_t descriptors = openDescriptors();
  ASSERT_EQ(QVGetLog("Log Printer", log.c_str()), 0);
  EXPECT_EQ(openDescriptors(), descriptors);
  const std::string source = readText(source_);
  ASSERT_GT(source.size(), 2 * 700u);
  EXPECT_EQ(readText(log), source);

  // The fetched file gives the same histories as the generated one.
  for (const std::string& path : {source_, log}) {
    ASSERT_EQ(QVPickLog(path.c_str(), (path + ".p").c_str(), (path + ".o").c_str(), (path + ".m").c_str(), 0, 0), 0);
  }
  for (const char* kind : {".p", ".o", ".m"}) {
    EXPECT_EQ(readText(log + kind), readText(source_ + kind)) << kind;
  }
  EXPECT_GT(qvr::test::readLines(log + ".p").size(), 1u);
}

TEST_F(GetLogCupsTest, FailuresKeepWhatArrivedAndCloseEverything) {
  // The last chunk never comes: the fetch fails after the others arrived.
  startPrinter(loopback(136), R"(, "drop_last": true)");
  const std::string log = folder_.file("cut.log");
  const size_t descriptors = openDescriptors();
  EXPECT_EQ(QVGetLog("Log Printer", log.c_str()), QVLOG_ERR_FETCH);
  const std::string source = readText(source_);
  const size_t whole = (source.size() - 1) / 700 * 700;
  EXPECT_EQ(readText(log), source.substr(0, whole));

  // A file that cannot take the log is its own code, ahead of the fetch.
  EXPECT_EQ(QVGetLog("Log Printer", "/dev/full"), QVLOG_ERR_LOG_FILE);
  {
    qvr::test::FileSizeCap cap(1000);
    ASSERT_TRUE(cap.ok());
    EXPECT_EQ(QVGetLog("Log Printer", folder_.file("capped.log").c_str()), QVLOG_ERR_LOG_FILE);
  }
  EXPECT_EQ(QVGetLog("Log Printer", folder_.file("no/folder.log").c_str()), QVLOG_ERR_LOG_FILE);
  EXPECT_EQ(QVGetLog("Log Printer", nullptr), QVLOG_ERR_LOG_FILE);
  // No printer name: nothing is created.
  EXPECT_EQ(QVGetLog(nullptr, folder_.file("none.log").c_str()), QVLOG_ERR_OPEN_PRINTER);
  EXPECT_FALSE(std::filesystem::exists(folder_.file("none.log")));
  // An unknown queue fails at the fetch, with an empty file.
  EXPECT_EQ(QVGetLog("No such printer", folder_.file("unknown.log").c_str()), QVLOG_ERR_FETCH);
  EXPECT_EQ(std::filesystem::file_size(folder_.file("unknown.log")), 0u);
  EXPECT_EQ(openDescriptors(), descriptors);
}

// The names in the folder, to see that no temporary file is left.
std::vector<std::string> namesIn(const LogFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(GetLogCupsTest, AnExistingFileIsReplacedOnlyByAWholeLog) {
  startPrinter(loopback(147));
  ASSERT_TRUE(daemon_->addQueue("QVR7m_Off", "socket://" + loopback(148), "Vantor QVR-7m", "Off Printer"))
      << daemon_->problem();
  LogFolder out;
  const std::string old = out.file("old.log"), link = out.file("link.log");
  const auto writeOld = [&] {
    std::ofstream(old, std::ios::binary) << "earlier log";
    std::filesystem::permissions(old, std::filesystem::perms(0640));
  };
  const auto mode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  writeOld();
  std::filesystem::create_symlink("old.log", link);
  const std::vector<std::string> names = {"link.log", "old.log"};
  const size_t descriptors = openDescriptors();

  // Each failure leaves the old file's bytes and mode, and no other file.
  struct Case {
    const char* what;
    const char* queue;
    const std::string& path;
    int result;
  };
  const Case failures[] = {
      {"no such queue", "No such printer", old, QVLOG_ERR_FETCH},
      {"printer off", "Off Printer", old, QVLOG_ERR_FETCH},
      {"printer off, through a link", "Off Printer", link, QVLOG_ERR_FETCH},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(QVGetLog(c.queue, c.path.c_str()), c.result);
    EXPECT_EQ(readText(old), "earlier log");
    EXPECT_EQ(mode(old), 0640u);
    EXPECT_EQ(namesIn(out), names);
  }
  // A log cut before its last chunk is no whole log either.
  emulator_->admin({{"op", "state"}, {"set", {{"printer_log", {{"file", source_}, {"chunk_size", 700},
                                                               {"drop_last", true}}}}}});
  EXPECT_EQ(QVGetLog("Log Printer", old.c_str()), QVLOG_ERR_FETCH);
  EXPECT_EQ(readText(old), "earlier log");
  EXPECT_EQ(namesIn(out), names);
  {
    // A full disk while writing the temporary file.
    qvr::test::FileSizeCap cap(1000);
    ASSERT_TRUE(cap.ok());
    emulator_->admin({{"op", "state"}, {"set", {{"printer_log", {{"file", source_}, {"chunk_size", 700}}}}}});
    EXPECT_EQ(QVGetLog("Log Printer", old.c_str()), QVLOG_ERR_LOG_FILE);
  }
  EXPECT_EQ(readText(old), "earlier log");
  EXPECT_EQ(namesIn(out), names);

  // The whole log replaces the file with the old mode; through the link the
  // link stays and the file it names is replaced.
  ASSERT_EQ(QVGetLog("Log Printer", old.c_str()), 0);
  EXPECT_EQ(readText(old), readText(source_));
  EXPECT_EQ(mode(old), 0640u);
  writeOld();
  ASSERT_EQ(QVGetLog("Log Printer", link.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(readText(old), readText(source_));
  EXPECT_EQ(mode(old), 0640u);
  EXPECT_EQ(namesIn(out), names);
  EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(GetLogCupsTest, ADeviceOrFifoIsWrittenInPlace) {
  startPrinter(loopback(149));
  // /dev/full stays the device and reports the full disk.
  EXPECT_EQ(QVGetLog("Log Printer", "/dev/full"), QVLOG_ERR_LOG_FILE);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  // A FIFO gets the log through itself and stays a FIFO.
  LogFolder out;
  const std::string fifo = out.file("log.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = readText(fifo); });
  EXPECT_EQ(QVGetLog("Log Printer", fifo.c_str()), 0);
  reader.join();
  EXPECT_EQ(received, readText(source_));
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(namesIn(out), std::vector<std::string>{"log.fifo"});
}

}  // namespace
