// The job-data sink: padding, side streams and their failures, on real files.
#include "pipeline/jobdata/job_sink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// All-ones pointer that the tests expect from OpenSendDataParam when it fails;
// CloseZESendDataParam refuses both it and nullptr.
SENDDATA_PARAM* const kInvalidSink = reinterpret_cast<SENDDATA_PARAM*>(~uintptr_t{0});

// A sink on a temporary output file, read back after the test wrote to it.
class SinkTest : public testing::Test {
 protected:
  // Each test gets a fresh sink on an unnamed tmpfile, which is removed when it is closed.
  void SetUp() override {
    output_ = std::tmpfile();
    ASSERT_NE(output_, nullptr);
    sink_ = OpenSendDataParam(output_);
    ASSERT_NE(sink_, kInvalidSink);
  }
  void TearDown() override {
    if (sink_ != nullptr) CloseZESendDataParam(sink_);
    std::fclose(output_);
  }
  // Flushes, rewinds and reads the whole output, so bytes the sink has buffered are counted.
  std::vector<uint8_t> output() {
    std::fflush(output_);
    std::rewind(output_);
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(output_)) != EOF;) bytes.push_back(static_cast<uint8_t>(c));
    return bytes;
  }
  int send(const std::vector<uint8_t>& bytes, int stream, bool pad) {
    // Stream 0 is the main output and 1 upward are side streams; the last argument is 0 to write
    // and 1 to append.
    return ZESendData(bytes.data(), static_cast<int>(bytes.size()), sink_, pad ? 1 : 0, stream, 0);
  }
  // Copies the given side stream into the main output; no data is passed.
  int append(int stream) { return ZESendData(nullptr, 0, sink_, 0, stream, 1); }

  FILE* output_ = nullptr;
  SENDDATA_PARAM* sink_ = nullptr;
};

TEST_F(SinkTest, PadsACommandToFourBytesOnlyWhenAsked) {
  const std::vector<uint8_t> thirteen(13, 0xAA);
  ASSERT_EQ(send(thirteen, 0, false), 0);
  // padCounter holds the current command's unpadded length mod 4: 13 leaves 1.
  EXPECT_EQ(sink_->padCounter, 1);
  EXPECT_EQ(output().size(), 13u);
  ASSERT_EQ(send({0xBB, 0xBB}, 0, true), 0);  // completes the command: 15 → 16
  std::vector<uint8_t> bytes = output();
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(bytes[15], 0);
  EXPECT_EQ(sink_->padCounter, 0);
  // Thirteen more bytes, padded to 16, bring the output to 32.
  ASSERT_EQ(send(thirteen, 0, true), 0);
  EXPECT_EQ(output().size(), 32u);
}

TEST_F(SinkTest, SideStreamsLandInTheOrderOfTheirAppends) {
  ASSERT_EQ(send({1, 1, 1, 1}, 0, true), 0);
  // Stream 2's three bytes get one zero of padding, which shows at the end of the 3s in the
  // expected bytes.
  ASSERT_EQ(send({3, 3, 3}, 2, true), 0);
  ASSERT_EQ(send({2, 2, 2, 2, 2, 2, 2, 2}, 1, true), 0);
  std::vector<uint8_t> big(2048, 4);  // exactly one block: full block, then an empty read
  ASSERT_EQ(send(big, 3, true), 0);
  ASSERT_EQ(append(1), 0);
  ASSERT_EQ(append(2), 0);
  ASSERT_EQ(append(3), 0);
  ASSERT_EQ(append(4), 0);  // empty side stream: nothing
  std::vector<uint8_t> expected = {1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 0};
  expected.resize(expected.size() + big.size(), 4);
  EXPECT_EQ(output(), expected);
  // An appended stream is closed: neither written nor appended again.
  EXPECT_EQ(send({5}, 1, true), qvr::sink::kNoSideStream);
  EXPECT_EQ(append(1), qvr::sink::kNoSideStreamToAppend);
}

TEST_F(SinkTest, BadStreamsAndSinksAnswerTheirCodes) {
  // Streams 1 to 4 are accepted above; 5 and -1 are refused.
  EXPECT_EQ(send({1}, 5, true), qvr::sink::kNoSideStream);
  EXPECT_EQ(send({1}, -1, true), qvr::sink::kNoSideStream);
  // Stream 0 is the output itself and cannot be appended.
  EXPECT_EQ(append(0), qvr::sink::kNoSideStreamToAppend);
  EXPECT_EQ(append(5), qvr::sink::kNoSideStreamToAppend);
  EXPECT_EQ(CloseZESendDataParam(nullptr), qvr::sink::kInvalidSink);
  EXPECT_EQ(CloseZESendDataParam(kInvalidSink), qvr::sink::kInvalidSink);
  uint8_t byte = 0;
  EXPECT_EQ(ZESendData(&byte, 1, nullptr, 1, 0, 0), qvr::sink::kInvalidSink);
}

TEST_F(SinkTest, SideFileFailuresFailThePage) {
  struct Case {
    const char* what;
    const char* path;
    const char* mode;
    bool writeFirst;
    int writeCode;
    int appendCode;
  };
  const Case cases[] = {
      // Buffered writes pass, the flush before the append fails.
      {"full device", "/dev/full", "w+b", true, 0, qvr::sink::kSideReadFailed},
      // A side file that cannot be read back.
      {"write-only file", "/dev/null", "wb", true, 0, qvr::sink::kSideReadFailed},
      // A side file that cannot be written.
      {"read-only file", "/dev/zero", "rb", true, qvr::sink::kSideWriteFailed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stream 1 writes to sideFiles[0]; each case swaps in a device file to force one failure.
    std::fclose(sink_->sideFiles[0]);
    sink_->sideFiles[0] = std::fopen(c.path, c.mode);
    ASSERT_NE(sink_->sideFiles[0], nullptr);
    // Reset so each case starts on a command boundary and its 4 bytes need no padding.
    sink_->padCounter = 0;
    EXPECT_EQ(send({9, 9, 9, 9}, 1, true), c.writeCode);
    if (c.appendCode != 0) {
      EXPECT_EQ(append(1), c.appendCode);
      EXPECT_NE(sink_->sideFiles[0], nullptr);  // left open for the close
    }
  }
}

TEST_F(SinkTest, OutputWriteFailureIsReported) {
  FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  // Unbuffered, so the write to the full device fails during the call rather than at a later
  // flush.
  std::setvbuf(full, nullptr, _IONBF, 0);
  SENDDATA_PARAM* sink = OpenSendDataParam(full);
  ASSERT_NE(sink, kInvalidSink);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(ZESendData(bytes, 4, sink, 1, 0, 0), qvr::sink::kOutputWriteFailed);
  // Side stream 1 still writes to its own temporary file, so only the append into the output
  // fails.
  ASSERT_EQ(ZESendData(bytes, 4, sink, 1, 1, 0), 0);
  EXPECT_EQ(ZESendData(nullptr, 0, sink, 0, 1, 1), qvr::sink::kAppendWriteFailed);
  EXPECT_EQ(CloseZESendDataParam(sink), 0);
  std::fclose(full);
}

TEST(SinkFiles, SideFilesAreAnonymousAndHonourTmpdir) {
  char dir[] = "/tmp/qvr7m-sinkdir-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  // openAnonymousFile creates its file in the folder named by TMPDIR.
  setenv("TMPDIR", dir, 1);
  FILE* side = qvr::sink::openAnonymousFile();
  ASSERT_NE(side, nullptr);
  // Unlinked at once: the folder is empty again and rmdir succeeds.
  EXPECT_EQ(rmdir(dir), 0);
  EXPECT_EQ(std::fputs("still usable", side) >= 0, true);
  std::fclose(side);
  setenv("TMPDIR", "/nonexistent-qvr7m", 1);
  // With no usable folder no side file opens, and opening a sink then fails as well.
  EXPECT_EQ(qvr::sink::openAnonymousFile(), nullptr);
  EXPECT_EQ(OpenSendDataParam(nullptr), kInvalidSink);
  if (old != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST(SinkFiles, WithoutAPrintJobTheRequestDataAreNotAcknowledged) {
  // No print job and no reachable server: nothing counts as written.
  char dir[] = "/tmp/qvr7m-nocups-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string socket = std::string(dir) + "/cups.sock";
  // Points the client at a socket path that does not exist, so no server answers.
  setenv("CUPS_SERVER", socket.c_str(), 1);
  SENDDATA_PARAM* sink = OpenSendDataParam(nullptr);
  ASSERT_NE(sink, kInvalidSink);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  // Zero bytes acknowledged, which ZESendData then reports as an output write failure.
  EXPECT_EQ(WriteSendData(bytes, 4, nullptr), 0);
  EXPECT_EQ(ZESendData(bytes, 4, sink, 1, 0, 0), qvr::sink::kOutputWriteFailed);
  EXPECT_EQ(CloseZESendDataParam(sink), 0);
  unsetenv("CUPS_SERVER");
  rmdir(dir);
}

}  // namespace
