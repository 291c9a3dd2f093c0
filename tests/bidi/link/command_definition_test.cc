// The shared command rules: one table over the command rows (the built job
// read back by the framing parser, the minimum answer and one byte less),
// the assembly's padding, the answer lookup and the bounded reads.
#include "bidi/link/command_definition.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

#include "bidi/link/bounded_read.h"
#include "bidi/link/error.h"
#include "bidi/link/error_code_fixture.h"
#include "bidi/link/ink_cartridge_commands.h"
#include "bidi/link/status_commands.h"
#include "bidi/link/wire_fixture.h"

namespace QvBidi::commands {
namespace {

using qvr::test::codeOf;

using qvr::test::Bytes;
using qvr::test::hex;

struct Row {
  const char* name;
  std::function<Qvr2RequestJob(uint32_t)> build;
  std::function<void(const SequenceRef<Qvr2Job>&)> parse;
  uint16_t request;
  uint16_t answer;
  bool maintenance;
  Bytes payload;
  std::optional<std::size_t> minimum;  // none: any answer, the empty one included
};

template <typename T>
Row simple(const char* name, uint16_t request, uint16_t answer, bool maintenance, Bytes payload,
           std::optional<std::size_t> minimum) {
  return {name,
          [](uint32_t id) { return CreateRequestJob(id, T{}); },
          [](const SequenceRef<Qvr2Job>& jobs) { ParseResponse(T{}, jobs); },
          request,
          answer,
          maintenance,
          std::move(payload),
          minimum};
}

const Bytes kZeros = Bytes(8, 0);
const Bytes kSelector5 = {5, 0, 0, 0, 0, 0, 0, 0};

std::vector<Row> rows() {
  return {
      simple<ExecuteMaintenanceMode>("ExecuteMaintenanceMode", 22, 48, false, kZeros, 16),
      simple<FetchPrinterStatus>("FetchPrinterStatus", 27, 0, true, kZeros, std::nullopt),
      simple<FetchFirmwareVersion>("FetchFirmwareVersion", 27, 4, true, kSelector5, 4),
      simple<FetchFirmwareVersionForQvr7>("FetchFirmwareVersionForQvr7", 27, 4, true, kSelector5, 4),
      simple<FetchInkVersions>("FetchInkVersions", 168, 168, true, kZeros, 6),
      simple<FetchRealtimeStatus>("FetchRealtimeStatus", 135, 87, false, kZeros, 4),
      simple<FetchRealtimeStatusEx>("FetchRealtimeStatusEx", 143, 94, false, kZeros, 4),
      simple<FetchRealtimeStatusQvr7>("FetchRealtimeStatusQvr7", 164, 110, false, kZeros, 4),
      simple<FetchRealtimeStatusQvr7Sp>("FetchRealtimeStatusQvr7Sp", 184, 184, false, kZeros, 4),
      simple<FetchRealtimeStatusQvr7SpEnhance>("FetchRealtimeStatusQvr7SpEnhance", 187, 187, false, kZeros, 4),
      simple<FetchLiveStatus>("FetchLiveStatus", 152, 98, false, kZeros, 4),
      simple<FetchLiveStatusQvr7>("FetchLiveStatusQvr7", 165, 111, false, kZeros, 4),
      simple<FetchLiveStatusQvr7Sp>("FetchLiveStatusQvr7Sp", 185, 185, false, kZeros, 4),
      {"FetchInkCartridgeStatus", FetchInkCartridgeStatus::CreateJob,
       [](const SequenceRef<Qvr2Job>& jobs) { FetchInkCartridgeStatus::ParseResponse(jobs); }, 142, 93, false, kZeros,
       124},
  };
}

// The maintenance answer first (unless it is the command's), then the
// command's answer.
std::vector<Qvr2Job> answerJobs(uint32_t id, uint16_t code, std::size_t size) {
  std::vector<Command> commands = {{code, Bytes(size, 0)}};
  if (code != 48) commands.insert(commands.begin(), {48, Bytes(16, 0)});
  return {{{0x0C, 'C', id}, std::move(commands), {0, id}}};
}

TEST(CommandTable, JobsReadBackAndAnswerMinimums) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    const uint32_t id = 0x0A0B0C0D;
    const Qvr2RequestJob request = row.build(id);
    const auto jobs = ParseQvr2Job(request.Serialize());
    ASSERT_EQ(jobs.size(), 1u);
    const Qvr2Job& job = jobs[0];
    EXPECT_EQ(job.start.kind, 0x0C);
    EXPECT_EQ(job.start.jobClass, 'C');
    EXPECT_EQ(job.start.jobId, id);
    EXPECT_EQ(job.end.kind, 0);
    EXPECT_EQ(job.end.jobId, id);
    // Start, [22], the command, end.
    ASSERT_EQ(job.commands.size(), row.maintenance ? 2u : 1u);
    if (row.maintenance) {
      EXPECT_EQ(job.commands[0].code, 22);
      EXPECT_EQ(job.commands[0].payload, kZeros);
    }
    EXPECT_EQ(job.commands.back().code, row.request);
    EXPECT_EQ(job.commands.back().payload, row.payload);
    EXPECT_EQ(request.RequiredResponseCount(), job.commands.size());

    const std::size_t minimum = row.minimum.value_or(0);
    EXPECT_EQ(codeOf([&] { row.parse(answerJobs(id, row.answer, minimum)); }), 0);
    if (row.minimum) {
      EXPECT_EQ(codeOf([&] { row.parse(answerJobs(id, row.answer, minimum - 1)); }), 1006);
    }
    // Only the maintenance answer: the command's answer is missing.
    const std::vector<Qvr2Job> onlyMaintenance = {{{0x0C, 'C', id}, {{48, Bytes(16, 0)}}, {0, id}}};
    EXPECT_EQ(codeOf([&] { row.parse(onlyMaintenance); }), row.answer == 48 ? 0 : 1006);
  }
}

// Peer garbage of every length up to past the longest minimum: each parse
// succeeds or raises 1006, and (under the address sanitizer) reads nothing
// past the answer.
TEST(CommandTable, GarbageAnswersOfEveryLength) {
  std::mt19937 random(17);
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    for (std::size_t size = 0; size <= 140; ++size) {
      Bytes garbage(size);
      for (auto& b : garbage) b = static_cast<uint8_t>(random());
      std::vector<Qvr2Job> jobs = answerJobs(1, row.answer, 0);
      jobs[0].commands.back().payload = garbage;
      const int code = codeOf([&] { row.parse(jobs); });
      EXPECT_TRUE(code == 0 || code == 1006) << size << ": " << code;
    }
  }
}

TEST(CommandDefinition, ConstructorsAndChainingSetters) {
  static_assert(CommandDefinition() == CommandDefinition(false, 0, 0));
  static_assert(CommandDefinition(true) == CommandDefinition(true, 0, 0));
  static_assert(CommandDefinition(uint16_t{157}) == CommandDefinition(false, 157, 0));
  CommandDefinition d;
  d.SetIsMaintenanceModeRequired(true).SetRequestID(157).SetResponseID(103);
  EXPECT_EQ(d, CommandDefinition(true, 157, 103));
}

TEST(RequestAssembly, PadsShortPayloadsToEightOnly) {
  const CommandDefinition d(false, 137, 89);
  EXPECT_EQ(CreateRequestJob(1, d, {1, 2, 3}).commands[0].command.payload, hex("01 02 03 00 00 00 00 00"));
  const Bytes twelve = hex("01 02 03 04 05 06 07 08 09 0A 0B 0C");
  EXPECT_EQ(CreateRequestJob(1, d, twelve).commands[0].command.payload, twelve);
  EXPECT_EQ(CreateRequestJob(1, d, {}).commands[0].command.payload, kZeros);
}

TEST(AnswerLookup, FirstInJobOrderThenCommandOrder) {
  const std::vector<Qvr2Job> jobs = {
      {{0x0C, 'C', 1}, {{48, Bytes(16, 0)}}, {0, 1}},
      {{0x0C, 'C', 1}, {{48, Bytes(16, 0)}, {103, hex("01")}, {103, hex("02")}}, {0, 1}},
      {{0x0C, 'C', 1}, {{103, hex("03")}}, {0, 1}},
  };
  EXPECT_EQ(FindResponsePayload(jobs, 103)[0], 1);
  EXPECT_EQ(codeOf([&] { FindResponsePayload(jobs, 104); }), 1006);
  EXPECT_EQ(codeOf([&] { FindResponsePayload({}, 48); }), 1006);
}

TEST(UpdateAnswer, SixteenBytesAtLeast) {
  EXPECT_EQ(ParseUpdateResponse(qvr::test::cat({hex("00 00 01 02"), Bytes(12, 0)})), 0x0102u);
  EXPECT_EQ(codeOf([] { ParseUpdateResponse(Bytes(15, 0)); }), 1006);
}

TEST(BoundedRead, FieldsReadOnlyWhenWhollyInside) {
  const Bytes b = hex("01 02 03 04 05 06 07 08 09");
  const SequenceRef<uint8_t> v(b);
  EXPECT_EQ(ReadU8(v, 8), 9);
  EXPECT_EQ(ReadU8(v, 9), 0);
  EXPECT_EQ(ReadBe16(v, 7), 0x0809);
  EXPECT_EQ(ReadBe16(v, 8), 0);
  EXPECT_EQ(ReadBe32(v, 5), 0x06070809u);
  EXPECT_EQ(ReadBe32(v, 6), 0u);
  EXPECT_EQ(ReadBe32(v, SIZE_MAX), 0u);
  EXPECT_EQ(ReadBe64(v, 1), 0x0203040506070809u);
  EXPECT_EQ(ReadBe64(v, 2), 0u);
  EXPECT_EQ(ReadBe32(SequenceRef<uint8_t>(), 0), 0u);
}

}  // namespace
}  // namespace QvBidi::commands
