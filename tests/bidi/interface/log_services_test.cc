// QVPickLog's results on bad input and failing outputs, and the log file
// that a fetch writes its chunks into.
#include "bidi/interface/log_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "include/qvr7m_log.h"
#include "log_fixture.h"

namespace {

using qvr::test::LogFolder;
using qvr::test::openDescriptors;

// A missing log is QVLOG_ERR_OPEN_LOG, while an empty file and a directory both open and read as
// QVLOG_ERR_NO_RECORD. The generated logs, the cut-params one included, give 0. All three outputs
// share one path, so each case overwrites the same CSV.
TEST(PickLog, ResultsOfTheLogFile) {
  LogFolder folder;
  std::ofstream(folder.file("empty"));
  // Counted after the temporary ofstream of the empty file has closed at the end of its statement,
  // so every case, failing or not, must give back each descriptor it opened.
  const size_t descriptors = openDescriptors();
  struct Case {
    std::string log;
    int result;
  };
  const Case cases[] = {{folder.file("missing"), QVLOG_ERR_OPEN_LOG},
                        {folder.file("empty"), QVLOG_ERR_NO_RECORD},
                        {folder.path().string(), QVLOG_ERR_NO_RECORD},
                        {folder.generate("cut_params"), 0},
                        {folder.generate("history"), 0}};
  const std::string out = folder.file("p.csv");
  for (const Case& c : cases) {
    EXPECT_EQ(QVPickLog(c.log.c_str(), out.c_str(), out.c_str(), out.c_str(), 0, 0), c.result) << c.log;
    EXPECT_EQ(openDescriptors(), descriptors) << c.log;
  }
  // With every path null, the log's own code comes back, not an output's.
  EXPECT_EQ(QVPickLog(nullptr, nullptr, nullptr, nullptr, 0, 0), QVLOG_ERR_OPEN_LOG);
}

TEST(PickLog, ALogCutAnywhereGivesTheRecordsBeforeTheCut) {
  LogFolder folder;
  const std::string full =
      qvr::test::readText(folder.generate("history")) + qvr::test::readText(folder.generate("maintenance"));
  const std::string cut = folder.file("cut"), p = folder.file("p.csv"), o = folder.file("o.csv"),
                    m = folder.file("m.csv");
  const size_t descriptors = openDescriptors();
  // Steps of 7 cut the joined history and maintenance logs at many offsets. Only size 0 is at or
  // under 4, so it alone expects QVLOG_ERR_NO_RECORD; size 7 already expects 0.
  for (size_t size = 0; size <= full.size(); size += 7) {
    // write() takes an explicit count, so log bytes after any NUL are copied too.
    std::ofstream(cut, std::ios::binary | std::ios::trunc).write(full.data(), static_cast<std::streamsize>(size));
    // Nothing before the first marker's header byte; then every record read.
    EXPECT_EQ(QVPickLog(cut.c_str(), p.c_str(), o.c_str(), m.c_str(), 0, 0), size > 4 ? 0 : QVLOG_ERR_NO_RECORD)
        << size;
  }
  EXPECT_EQ(openDescriptors(), descriptors);
}

TEST(PickLog, NoOutputPathsWritesNothing) {
  LogFolder folder;
  const std::string log = folder.generate("history");
  // An empty string and a null pointer both mean no output here.
  EXPECT_EQ(QVPickLog(log.c_str(), "", nullptr, "", 0, 0), 0);
  // Only the generated log is left in the folder, so the count is 1.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// Each output slot has its own code. The outputs are written in the order print, operation,
// maintenance, and the first failure ends the call.
TEST(PickLog, AFileThatCannotBeWrittenStopsAtItsCode) {
  LogFolder folder;
  const std::string log = folder.generate("history");
  const std::string p = folder.file("p.csv"), o = folder.file("o.csv"), m = folder.file("m.csv");
  const std::string unwritable = folder.file("no/such/folder.csv");
  const size_t descriptors = openDescriptors();
  for (const std::string& bad : {std::string("/dev/full"), unwritable}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(QVPickLog(log.c_str(), bad.c_str(), nullptr, nullptr, 0, 0), QVLOG_ERR_PRINT_HISTORY);
    EXPECT_EQ(QVPickLog(log.c_str(), nullptr, bad.c_str(), nullptr, 0, 0), QVLOG_ERR_OPER_HISTORY);
    EXPECT_EQ(QVPickLog(log.c_str(), nullptr, nullptr, bad.c_str(), 0, 0), QVLOG_ERR_MAINT_HISTORY);
    // The files before the failure stay; those after it are not written.
    std::filesystem::remove(p);
    std::filesystem::remove(m);
    // p and m were just removed, so the size and existence checks below see only what this call
    // wrote.
    EXPECT_EQ(QVPickLog(log.c_str(), p.c_str(), bad.c_str(), m.c_str(), 0, 0), QVLOG_ERR_OPER_HISTORY);
    EXPECT_GT(std::filesystem::file_size(p), 0u);
    EXPECT_FALSE(std::filesystem::exists(m));
    EXPECT_EQ(openDescriptors(), descriptors);
  }
}

// Forty chunks grow from 1000 to 4783 bytes, and each byte is i * 31 + j cut to 8 bits, so
// neighbouring chunks differ and a dropped or reordered chunk shows in the final comparison.
TEST(LogChunkFile, WritesChunksUnchangedAndInOrder) {
  LogFolder folder;
  const std::string path = folder.file("log");
  // The glibc "e" mode flag opens the stream close-on-exec.
  qvr::log::LogChunkFile log{std::fopen(path.c_str(), "wbe")};
  ASSERT_NE(log.file, nullptr);
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t> chunk(1000 + 97 * i);
    for (size_t j = 0; j < chunk.size(); ++j) chunk[j] = static_cast<uint8_t>(i * 31 + j);
    expected.append(chunk.begin(), chunk.end());
    EXPECT_TRUE(qvr::log::writeLogChunk(&log, chunk.data(), chunk.size()));
  }
  // An empty null chunk counts as a successful write.
  EXPECT_TRUE(qvr::log::writeLogChunk(&log, nullptr, 0));
  // closeLogChunkFile takes the struct by reference and sets its file to null.
  EXPECT_EQ(qvr::log::closeLogChunkFile(log), 0);
  EXPECT_EQ(log.file, nullptr);
  EXPECT_EQ(qvr::test::readText(path), expected);
}

TEST(LogChunkFile, AFailedWriteOrCloseIsTheFilesCode) {
  const size_t descriptors = openDescriptors();
  // 1 << 20 is 1048576 bytes, well beyond a stdio buffer.
  std::vector<uint8_t> chunk(1 << 20, 0x45);
  {
    // A chunk larger than the stream's buffer fails at once: the fetch is
    // told to stop and is not asked again.
    qvr::log::LogChunkFile log{std::fopen("/dev/full", "wbe")};
    ASSERT_NE(log.file, nullptr);
    EXPECT_FALSE(qvr::log::writeLogChunk(&log, chunk.data(), chunk.size()));
    // The failure sticks: even a 4-byte chunk that would fit the buffer is refused.
    EXPECT_FALSE(qvr::log::writeLogChunk(&log, chunk.data(), 4));
    // The close still reports the file's code after the failed writes.
    EXPECT_EQ(qvr::log::closeLogChunkFile(log), QVLOG_ERR_LOG_FILE);
  }
  {
    // A small chunk waits in the buffer; the close finds the full disk.
    qvr::log::LogChunkFile log{std::fopen("/dev/full", "wbe")};
    ASSERT_NE(log.file, nullptr);
    // 16 bytes fit in the buffer, so nothing reaches /dev/full until the close.
    EXPECT_TRUE(qvr::log::writeLogChunk(&log, chunk.data(), 16));
    EXPECT_EQ(qvr::log::closeLogChunkFile(log), QVLOG_ERR_LOG_FILE);
  }
  // Both failing closes released their descriptors.
  EXPECT_EQ(openDescriptors(), descriptors);
}

}  // namespace
