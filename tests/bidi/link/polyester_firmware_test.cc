// The polyester expiration times at the printer clock's limits and their
// JSON; the firmware job's parts, refusals and answer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bidi/link/error_code_fixture.h"
#include "bidi/link/firmware_update_command.h"
#include "bidi/link/polyester_commands.h"
#include "bidi/link/wire_fixture.h"

namespace QvBidi::commands {
namespace {

using qvr::test::be32;
using qvr::test::Bytes;
using qvr::test::cat;
using qvr::test::codeOf;
using qvr::test::hex;
using std::chrono::seconds;

// Wraps one answer command, with its code and payload, in a single job that has id 1.
std::vector<Qvr2Job> answer(uint16_t code, const Bytes& payload) {
  return {{{0x0C, 'C', 1}, {{code, payload}}, {0, 1}}};
}

TEST(Polyester, UpdateAtTheClockLimits) {
  const SystemTimePoint epoch = printer_base_time();
  // The first time, the expiration, is the base time itself, and the second is 0x7FFFFFFF seconds
  // later, the largest value that fits.
  const Qvr2RequestJob job = UpdatePolyesterPrintingExpirationTime::CreateJob(5, epoch, epoch + seconds(0x7FFFFFFF));
  ASSERT_EQ(job.commands.size(), 2u);
  EXPECT_EQ(job.commands[0].command.code, 22);
  EXPECT_EQ(job.commands[1].command.code, 145);
  // The payload is both times as big-endian 32-bit seconds from the base time: the expiration
  // first, then the printer time.
  EXPECT_EQ(job.commands[1].command.payload, hex("00 00 00 00 7F FF FF FF"));
  // One second early, and 2068-01-19T03:14:08Z (2^31 s on), on either side.
  const SystemTimePoint wraps = epoch + seconds(int64_t{1} << 31);
  // In each pair exactly one time falls outside 0 to 2^31 − 1 seconds, on one side or the other,
  // and each pair is refused with 1000.
  for (const auto& [a, b] :
       {std::pair{epoch - seconds(1), epoch}, {epoch, epoch - seconds(1)}, {wraps, epoch}, {epoch, wraps}}) {
    EXPECT_EQ(codeOf([&] { UpdatePolyesterPrintingExpirationTime::CreateJob(5, a, b); }), 1000);
  }
  // The result is read from the first four bytes of a code-95 answer.
  EXPECT_EQ(UpdatePolyesterPrintingExpirationTime::ParseResponse(answer(95, cat({be32(3), Bytes(12, 0)}))), 3u);
}

TEST(Polyester, FetchAndJson) {
  const auto r = FetchPolyesterPrintingExpirationTime::ParseResponse(
      answer(96, cat({be32(0), be32(86400), be32(0), hex("02 00 00 00")})));
  nlohmann::json j = r.time;
  EXPECT_EQ(
      j.dump(),
      R"({"expiration_time":"2000-01-02T00:00:00Z","polyester_disabled":true,"printer_time":"2000-01-01T00:00:00Z"})");
  // Negative printer seconds lie before 2000.
  const auto before =
      FetchPolyesterPrintingExpirationTime::ParseResponse(answer(96, cat({be32(0), be32(0xFFFFFFFF), Bytes(8, 0)})));
  nlohmann::json k = before.time;
  EXPECT_EQ(k["expiration_time"], "1999-12-31T23:59:59Z");
  EXPECT_EQ(k["polyester_disabled"], false);
  // A 15-byte answer is one byte short of the 16 bytes it needs.
  EXPECT_EQ(codeOf([] { FetchPolyesterPrintingExpirationTime::ParseResponse(answer(96, Bytes(15, 0))); }), 1006);
  const Qvr2RequestJob job = FetchPolyesterPrintingExpirationTime::CreateJob(4);
  ASSERT_EQ(job.commands.size(), 2u);
  EXPECT_EQ(job.commands[1].command.code, 146);
}

const uint8_t kData[] = {1, 2, 3, 4, 5, 6};

TEST(Firmware, PartPayloadAndJobShape) {
  const qvbidi_firmware_tag parts[] = {{3, 0, 0x10, 6, kData}, {1, 0, 0x10, 1, kData}, {8, 0, 0x10, 4, kData}};
  const Qvr2RequestJob job = UpdateFirmwareQvrCommand(parts, 3).CreateRequest(6);
  // Command 22 comes first, followed by one command with code 26 for each part, in the order the
  // parts were given.
  ASSERT_EQ(job.commands.size(), 4u);
  EXPECT_EQ(job.commands[0].command.code, 22);
  // Only the first command asks for an answer, so the whole job waits for one response.
  EXPECT_EQ(job.commands[0].requiredResponseCount, 1);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(job.commands[i].command.code, 26);
    EXPECT_EQ(job.commands[i].requiredResponseCount, 0);
  }
  EXPECT_EQ(job.RequiredResponseCount(), 1u);
  // The payload is a 12-byte header, the part's 6 data bytes and 4 more bytes: 22 in all. The
  // 1-byte part below gives 12 + 1 + 4 = 17.
  EXPECT_EQ(job.commands[1].command.payload, hex("03 00 00 00 00 00 00 06 00 00 00 10 01 02 03 04 05 06 06 08 03 04"));
  EXPECT_EQ(job.commands[2].command.payload, hex("01 00 00 00 00 00 00 01 00 00 00 10 01 01 00 00 00"));
  // No copy was made to grow: the payload holds exactly its bytes.
  EXPECT_EQ(job.commands[1].command.payload.capacity(), 22u);

  // With no parts at all, the job is built with command 22 only.
  const Qvr2RequestJob none = UpdateFirmwareQvrCommand(nullptr, 0).CreateRequest(6);
  ASSERT_EQ(none.commands.size(), 1u);
  EXPECT_EQ(none.commands[0].command.code, 22);
}

TEST(Firmware, BadPartsBuildNoJob) {
  const qvbidi_firmware_tag good{1, 0, 0, 6, kData};
  const qvbidi_firmware_tag bad[] = {
      {0, 0, 0, 6, kData}, {9, 0, 0, 6, kData},   {1, 1, 0, 6, kData},
      {1, 0, 0, 0, kData}, {1, 0, 0, 6, nullptr}, {0x103, 0, 0, 6, kData},
  };
  for (const qvbidi_firmware_tag& part : bad) {
    // The bad part last: the good one before it is not sent either.
    const qvbidi_firmware_tag parts[] = {good, part};
    // One bad part refuses the whole build with 1000, so no job is made.
    EXPECT_EQ(codeOf([&] { UpdateFirmwareQvrCommand(parts, 2).CreateRequest(1); }), 1000);
  }
  // A null part array with a nonzero count is refused in the same way.
  EXPECT_EQ(codeOf([] { UpdateFirmwareQvrCommand(nullptr, 1).CreateRequest(1); }), 1000);
}

TEST(Firmware, Answer) {
  // A code-48 answer yields its result. A wrong code or a 15-byte payload fails with 1006.
  EXPECT_EQ(UpdateFirmwareQvrCommand::ParseResponse(answer(48, cat({be32(2), Bytes(12, 0)}))), 2u);
  EXPECT_EQ(codeOf([] { UpdateFirmwareQvrCommand::ParseResponse(answer(9, Bytes(16, 0))); }), 1006);
  EXPECT_EQ(codeOf([] { UpdateFirmwareQvrCommand::ParseResponse(answer(48, Bytes(15, 0))); }), 1006);
}

}  // namespace
}  // namespace QvBidi::commands
