// The shared command rules: one table over the command rows (the built job
// read back by the framing parser, the minimum answer and one byte less),
// the assembly's padding, the answer lookup and the bounded reads.
#include "bidi/link/command_definition.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

#include "bidi/link/CirculationSchedule.h"
#include "bidi/link/HumidifySchedule.h"
#include "bidi/link/adjustment_commands.h"
#include "bidi/link/bounded_read.h"
#include "bidi/link/eeprom_commands.h"
#include "bidi/link/error.h"
#include "bidi/link/error_code_fixture.h"
#include "bidi/link/firmware_update_command.h"
#include "bidi/link/ink_cartridge_commands.h"
#include "bidi/link/local_time_commands.h"
#include "bidi/link/log_commands.h"
#include "bidi/link/network_commands.h"
#include "bidi/link/polyester_commands.h"
#include "bidi/link/status_commands.h"
#include "bidi/link/wire_fixture.h"

namespace QvBidi::commands {
namespace {

using qvr::test::codeOf;

using qvr::test::Bytes;
using qvr::test::cat;
using qvr::test::hex;
using qvr::test::zeros;

// Checks the command layer's shared rules against one table of Row entries. Each row builds a
// request job, which is serialized, read back with ParseQvr2Job and compared with the row's codes,
// maintenance prefix and payload. Its parser is then fed answers from answerJobs at the row's
// minimum length, one byte shorter, and with only the maintenance answer. A second pass feeds
// every row random answers of each length up to 140 bytes. Separate tests cover
// CommandDefinition's constructors and setters, the eight-byte request padding,
// FindResponsePayload's search order, the update answer's length rule and the bounded big-endian
// readers.
struct Row {
  // Passed to SCOPED_TRACE, so a failing check names its row.
  const char* name;
  // Takes the job id, which the first test also writes into the start and end of the answer jobs
  // it builds.
  std::function<Qvr2RequestJob(uint32_t)> build;
  // Reports failure by throwing; the tests read the thrown code through codeOf.
  std::function<void(const SequenceRef<Qvr2Job>&)> parse;
  // Checked against the code of the last command in the built job.
  uint16_t request;
  // The code answerJobs puts on the command's answer, and the code the onlyMaintenance check
  // compares with 48.
  uint16_t answer;
  // When true, the built job must hold command 22 with eight zero bytes ahead of the command
  // itself.
  bool maintenance;
  std::optional<Bytes> payload;        // none: depends on the host (its time zone)
  std::optional<std::size_t> minimum;  // none: any answer, the empty one included
  uint8_t fill = 0;                    // the bytes of the minimum answer
  // Only the garbage test reads this: it adds 1000 to the accepted codes.
  bool refusesValues = false;          // some answer values give InvalidArgument (1000)
  // In the garbage test this accepts every code except 1000.
  bool raisesResult = false;           // a non-zero result is raised as the printer's code
  // When false, RequiredResponseCount must be 1 instead of the number of commands in the job.
  bool commandAnswered = true;         // false: only the maintenance request is answered
};

// Builds a row for a command without arguments: T is default-constructed in both lambdas. The
// request and answer codes are written by hand rather than taken from T, so the first test checks
// them against what CreateRequestJob actually emits.
template <typename T>
Row simple(const char* name, uint16_t request, uint16_t answer, bool maintenance, Bytes payload,
           std::optional<std::size_t> minimum) {
  // The fields after minimum keep their defaults: zero fill, no refused values, no raised result,
  // command answered.
  return {name,
          [](uint32_t id) { return CreateRequestJob(id, T{}); },
          [](const SequenceRef<Qvr2Job>& jobs) { ParseResponse(T{}, jobs); },
          request,
          answer,
          maintenance,
          std::move(payload),
          minimum};
}

// A row for a command that needs arguments: the built command is kept.
template <typename T>
Row built(const char* name, T command, bool maintenance, std::optional<Bytes> payload,
          std::optional<std::size_t> minimum, uint8_t fill = 0, bool refusesValues = false) {
  // Here the codes come from the type's own definition, and the lambdas capture the built command
  // by value, so its arguments outlive this call and shape the payload the table checks.
  const CommandDefinition d = T::kDefinition;
  return {name,
          [command](uint32_t id) { return CreateRequestJob(id, command); },
          [command](const SequenceRef<Qvr2Job>& jobs) { ParseResponse(command, jobs); },
          d.RequestID(),
          d.ResponseID(),
          maintenance,
          std::move(payload),
          minimum,
          fill,
          refusesValues};
}

// Eight zero bytes: what an argument-free request carries after the eight-byte padding, and also
// the payload of the maintenance prefix 22.
const Bytes kZeros = Bytes(8, 0);
// The payload both firmware-version rows expect.
const Bytes kSelector5 = {5, 0, 0, 0, 0, 0, 0, 0};

// Rows for argument-free queries, mostly through simple; FetchInkCartridgeStatus has a static
// CreateJob and ParseResponse, so it is written out directly, with a 124-byte minimum that the
// network tests' 123- and 124-byte cuts also hit.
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

// Sixteen zero bytes, for setting commands whose zero arguments fill more than the eight-byte
// padding.
const Bytes kZeros16 = Bytes(16, 0);
// Two bytes with no terminator; StartPrint gets the length 2 with them, and its payload is 41 42
// padded to eight.
const uint8_t kSerial[] = {'A', 'B'};
// Value-initialized schedules; their expected payloads still hold non-zero bytes, so those rows
// check bytes the commands produce from zero input.
const qvbidi_circulation_schedule_tag kNoCirculation{};
const qvbidi_humidify_schedule_tag kNoHumidify{};

// The setting commands: maintenance mode first, zero or reset arguments.
std::vector<Row> settingRows() {
  // Shared zero-valued arguments; rows that pass other values show them in the payload, e.g.
  // UpdateVRating's 17 ends its payload as 11, and PushButton(0x102) yields only its low byte 02.
  const Resolution r0{0};
  const PrintHead color = PrintHead::Color;
  const PrintHeadIndex i0{0};
  // Every row here expects the maintenance prefix; minimums are 16 for the adjustment and button
  // commands and 8 for several network and schedule commands.
  return {
      built("UpdateSameHeadsAlignment", UpdateSameHeadsAlignment(r0, color, 0), true, kZeros, 16),
      built("UpdateWhiteColorAlignment", UpdateWhiteColorAlignment(r0), true, hex("00 01 00 00 00 00 00 00"), 16),
      built("UpdateWhiteSpecialAlignment", UpdateWhiteSpecialAlignment(r0, 1, 2), true, hex("00 00 01 02 00 00 00 00"),
            16),
      built("UpdateFiringAdjustment", UpdateFiringAdjustment(r0, color), true, hex("00 00 01 00 00 00 00 00"), 16),
      built("UpdateFiringAdjustmentWithIndex", UpdateFiringAdjustmentWithIndex(r0, color, i0), true,
            hex("00 00 00 01 00 00 00 00"), 16),
      built("UpdateVRatingAdjustment", UpdateVRatingAdjustment(color), true, hex("00 01 00 00 00 00 00 00"), 16),
      built("UpdateVRating", UpdateVRating(QVBIDI_PRINT_HEAD_WHITE, 17), true, hex("00 00 00 01 00 00 00 11"), 16),
      built("UpdateVRatingWithIndex", UpdateVRatingWithIndex(color, i0, 0), true, kZeros16, 16),
      built("UpdatePrintHeadSeialNumber", UpdatePrintHeadSeialNumber(0, "AB"), true,
            hex("00 00 00 00 41 42 00 00 00 00 00 00"), 16),
      built("UpdatePrintHeadSeialNumberWithIndex", UpdatePrintHeadSeialNumberWithIndex(color, i0, ""), true, kZeros16,
            16),
      built("UpdateCarriageRoundTripMisalignmentCorrection", UpdateCarriageRoundTripMisalignmentCorrection(), true,
            hex("01 00 00 00 00 00 00 00"), 16),
      built("UpdateBeltPitchPrintHeadLengthCorrection", UpdateBeltPitchPrintHeadLengthCorrection(0, 0, 0, 0), true,
            kZeros, 16),
      built("UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll", UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll(), true,
            hex("01 00 00 00 00 00 00 00"), 16),
      built("ExecuteCarriageSpeedAdjustment", ExecuteCarriageSpeedAdjustment(true), true, cat({hex("01"), zeros(15)}),
            16),
      built("PushButton", PushButton(0x102), true, hex("02 00 00 00 00 00 00 00"), 16),
      built("AdjustPlatenHeight", AdjustPlatenHeight(3, 1), true, cat({hex("03 01"), zeros(14)}), 16),
      built("DrivePlatenUnit", DrivePlatenUnit(4), true, cat({hex("04"), zeros(15)}), 16),
      built("StartPrint", StartPrint(kSerial, 2), true, hex("41 42 00 00 00 00 00 00"), 16),
      built("UpdateIpAddressConfiguration", UpdateIpAddressConfiguration(1), true, hex("00 00 00 01 00 00 00 00"), 8),
      built("FetchIpAddressConfiguration", FetchIpAddressConfiguration(), true, kZeros, std::nullopt, 0, true),
      built("UpdateIpv4Address", UpdateIpv4Address({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}), true,
            hex("01 02 03 04 05 06 07 08 09 0A 0B 0C"), 8),
      built("UpdateHostName", UpdateHostName(""), true, zeros(32), 8),
      built("FetchHostName", FetchHostName(), true, kZeros, 36),
      built("FetchIdentifiers", FetchIdentifiers(), true, kZeros, 16),
      built("UpdateLocalTime", UpdateLocalTime(946684800), true, std::nullopt, 16),
      built("FetchLocalTime", FetchLocalTime(), true, kZeros, 8),
      built("UpdateCirculationSchedule", UpdateCirculationSchedule(kNoCirculation), true,
            hex("01 00 00 00 01 00 FF FF"), 8),
      built("FetchCirculationSchedule", FetchCirculationSchedule(), true, kZeros, 8, 0, true),
      built("UpdateHumidifySchedule", UpdateHumidifySchedule(kNoHumidify), true,
            hex("01 00 00 00 00 00 00 00 01 FF 00 00 00 00 00 00"), 8),
      built("FetchHumidifySchedule", FetchHumidifySchedule(), true, kZeros, 64, 0, true),
      built("UpdateHumidifyExtension", UpdateHumidifyExtension(2), true, hex("02 00 00 00 00 00 00 00"), 8),
      // A missing level reads 0, which fails its range check: 5 bytes is the
      // shortest answer that passes.
      built("FetchHumidifyExtension", FetchHumidifyExtension(), true, kZeros, 5, 1),
  };
}

// Walks the log answers as the clients hand them over; an answer without
// the log's code is 1006, as the facade reports it.
void feedPrinterLog(const SequenceRef<Qvr2Job>& jobs) {
  // The record callback ignores its records and returns true.
  FetchLogResponseParser parser([](const uint8_t*, std::size_t) { return true; });
  // Set once any command carries the log's answer code; the parser itself is fed every command,
  // the maintenance answer included.
  bool seen = false;
  for (const Qvr2Job& job : jobs) {
    for (const Command& c : job.commands) {
      seen = seen || c.code == FetchLog::kResponseID;
      parser.OnCommand(c);
    }
  }
  // Without a log answer this raises, which is what the onlyMaintenance check expects (1006).
  Error::VerifyResponse(seen);
}

// Replays answers the way the raw callback form delivers them: each command's bytes, when it has
// any, followed by a null, zero-length call that closes that command.
void feedPartsLog(const SequenceRef<Qvr2Job>& jobs) {
  FetchPartsLogResponseParser parser(FetchPartsLog::kResponseID, [](const uint8_t*, std::size_t) { return true; });
  for (const Qvr2Job& job : jobs) {
    for (const Command& c : job.commands) {
      if (!c.payload.empty()) parser.OnResponsePayload(c.code, c.payload.data(), c.payload.size());
      parser.OnResponsePayload(c.code, nullptr, 0);
    }
  }
  // HasResponse alone decides success, so a job holding only the maintenance answer fails here.
  Error::VerifyResponse(parser.HasResponse());
}

// Block contents for StoreEepromBlockData; the five bytes 01 to 05 follow the 1, 2 and 5 words in
// that row's payload.
const uint8_t kFive[] = {1, 2, 3, 4, 5};
const uint8_t kSix[] = {1, 2, 3, 4, 5, 6};
// Firmware part for UpdateFirmwareQvrCommand; its six data bytes appear in that row's payload.
const qvbidi_firmware_tag kPart{3, 0, 0x10, 6, kSix};

// The commands that build their own job.
std::vector<Row> jobRows() {
  // Time-taking rows pass offsets from printer_base_time, so their expected payloads are fixed
  // bytes; the FetchPartsLog payload holds 1 and 2 as big-endian words, matching the one-second
  // offset and the 2 passed.
  const SystemTimePoint epoch = printer_base_time();
  // Captured by value by the StoreEepromBlockData lambda.
  const EepromBlockData block(1, 2, kFive, 5);
  std::vector<Row> rows = {
      {"FetchLog", FetchLog::CreateJob, feedPrinterLog, 35, 6, false, kZeros, 16},
      {"FetchPartsLog",
       [epoch](uint32_t id) { return FetchPartsLog::CreateJob(id, epoch + std::chrono::seconds(1), 2); }, feedPartsLog,
       151, 97, false, hex("00 00 00 01 00 00 00 02"), 36},
      {"ListEepromBlocks (job)", ListEepromBlocks::CreateJob,
       [](const SequenceRef<Qvr2Job>& jobs) { ListEepromBlocks::ParseResponse(jobs); }, 85, 38, false, kZeros, 16},
      {"LoadEepromBlockData", [](uint32_t id) { return LoadEepromBlockData::CreateJob(id, 0x8011); },
       [](const SequenceRef<Qvr2Job>& jobs) { LoadEepromBlockData::ParseResponse(jobs); }, 28, 7, false,
       hex("00 00 80 11 00 00 00 00"), 24, 0, false, true},
      {"StoreEepromBlockData", [block](uint32_t id) { return StoreEepromBlockData::CreateJob(id, block); },
       [](const SequenceRef<Qvr2Job>& jobs) { StoreEepromBlockData::ParseResponse(jobs); }, 23, 9, true,
       hex("00 00 00 01 00 00 00 02 00 00 00 05 01 02 03 04 05 06 02 03 04"), 16},
      {"UpdatePolyesterPrintingExpirationTime",
       [epoch](uint32_t id) {
         return UpdatePolyesterPrintingExpirationTime::CreateJob(id, epoch + std::chrono::hours(24), epoch);
       },
       [](const SequenceRef<Qvr2Job>& jobs) { UpdatePolyesterPrintingExpirationTime::ParseResponse(jobs); }, 145, 95,
       true, hex("00 01 51 80 00 00 00 00"), 16},
      {"FetchPolyesterPrintingExpirationTime", FetchPolyesterPrintingExpirationTime::CreateJob,
       [](const SequenceRef<Qvr2Job>& jobs) { FetchPolyesterPrintingExpirationTime::ParseResponse(jobs); }, 146, 96,
       true, kZeros, 16},
      {"UpdateFirmwareQvrCommand", [](uint32_t id) { return UpdateFirmwareQvrCommand(&kPart, 1).CreateRequest(id); },
       UpdateFirmwareQvrCommand::ParseResponse, 26, 48, true,
       hex("03 00 00 00 00 00 00 06 00 00 00 10 01 02 03 04 05 06 06 08 03 04"), 16, 0, false, false, false},
  };
  // The same ListEepromBlocks through the template route, so both entry points are held to codes
  // 85 and 38 and the 16-byte minimum.
  rows.push_back(simple<ListEepromBlocks>("ListEepromBlocks", 85, 38, false, kZeros, 16));
  return rows;
}

// Concatenates the three tables in order; each call builds fresh rows, so the tests can move out
// of them.
std::vector<Row> allRows() {
  std::vector<Row> all = rows();
  for (Row& row : settingRows()) all.push_back(std::move(row));
  for (Row& row : jobRows()) all.push_back(std::move(row));
  return all;
}

// The maintenance answer first (unless it is the command's), then the
// command's answer.
std::vector<Qvr2Job> answerJobs(uint32_t id, uint16_t code, std::size_t size, uint8_t fill = 0) {
  // The command's answer: size bytes, each equal to fill, so a minimum answer can carry values
  // that pass range checks where zeros fail.
  std::vector<Command> commands = {{code, Bytes(size, fill)}};
  // Code 48 is the maintenance answer, so rows answered by 48 get a single 48 of the requested
  // size instead of two.
  if (code != 48) commands.insert(commands.begin(), {48, Bytes(16, 0)});
  // One job framed as a reply: start kind 0x0C, class 'C' and the id, end kind 0 with the same id,
  // the framing the first test demands of built requests.
  return {{{0x0C, 'C', id}, std::move(commands), {0, id}}};
}

TEST(CommandTable, JobsReadBackAndAnswerMinimums) {
  for (const Row& row : allRows()) {
    SCOPED_TRACE(row.name);
    // Four distinct bytes, so a byte-order or truncation fault in the job id shows up in the start
    // and end checks.
    const uint32_t id = 0x0A0B0C0D;
    const Qvr2RequestJob request = row.build(id);
    // A round trip through the real serializer and parser, so the framing checks cover what is
    // written out.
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
    if (row.payload) {
      EXPECT_EQ(job.commands.back().payload, *row.payload);
    }
    // Firmware parts are answered only through the maintenance answer.
    EXPECT_EQ(request.RequiredResponseCount(), row.commandAnswered ? job.commands.size() : 1u);

    // Rows without a minimum get an empty answer that must parse; every row with a minimum has one
    // above zero, so minimum - 1 cannot wrap.
    const std::size_t minimum = row.minimum.value_or(0);
    EXPECT_EQ(codeOf([&] { row.parse(answerJobs(id, row.answer, minimum, row.fill)); }), 0);
    if (row.minimum) {
      // E.g. FetchInkCartridgeStatus: 124 zero bytes parse, 123 raise 1006;
      // FetchHumidifyExtension: five bytes of 1 parse, four raise 1006.
      EXPECT_EQ(codeOf([&] { row.parse(answerJobs(id, row.answer, minimum - 1, row.fill)); }), 1006);
    }
    // Only the maintenance answer: the command's answer is missing.
    const std::vector<Qvr2Job> onlyMaintenance = {{{0x0C, 'C', id}, {{48, Bytes(16, 0)}}, {0, id}}};
    // Rows answered by 48 (ExecuteMaintenanceMode, UpdateFirmwareQvrCommand) find their answer in
    // the maintenance reply and succeed; FetchPrinterStatus, answered under code 0, still fails
    // because no command carries 0.
    EXPECT_EQ(codeOf([&] { row.parse(onlyMaintenance); }), row.answer == 48 ? 0 : 1006);
  }
}

// Peer garbage of every length up to past the longest minimum: each parse
// succeeds or raises 1006, and (under the address sanitizer) reads nothing
// past the answer.
TEST(CommandTable, GarbageAnswersOfEveryLength) {
  // A fixed seed gives the same garbage on every run, so a failure at a given size reproduces.
  std::mt19937 random(17);
  for (const Row& row : allRows()) {
    SCOPED_TRACE(row.name);
    // 140 is past the largest minimum in the table, FetchInkCartridgeStatus's 124.
    for (std::size_t size = 0; size <= 140; ++size) {
      Bytes garbage(size);
      // random() yields 32 bits; the cast keeps the low byte.
      for (auto& b : garbage) b = static_cast<uint8_t>(random());
      // Built empty, then only the command's payload is replaced; for rows answered by 48 back()
      // is the single 48 itself.
      std::vector<Qvr2Job> jobs = answerJobs(1, row.answer, 0);
      jobs[0].commands.back().payload = garbage;
      const int code = codeOf([&] { row.parse(jobs); });
      // Besides 0 and 1006, rows may also give 1000 when they refuse values, and rows that raise
      // the printer's result may give any code but 1000.
      EXPECT_TRUE(code == 0 || code == 1006 || (row.refusesValues && code == 1000) ||
                  (row.raisesResult && code != 1000))
          << size << ": " << code;
    }
  }
}

TEST(CommandDefinition, ConstructorsAndChainingSetters) {
  // The constructors and == work at compile time; the explicit uint16_t picks the request-id
  // constructor over the bool one.
  static_assert(CommandDefinition() == CommandDefinition(false, 0, 0));
  static_assert(CommandDefinition(true) == CommandDefinition(true, 0, 0));
  static_assert(CommandDefinition(uint16_t{157}) == CommandDefinition(false, 157, 0));
  CommandDefinition d;
  // Each setter returns the definition by reference, so the chain writes into d.
  d.SetIsMaintenanceModeRequired(true).SetRequestID(157).SetResponseID(103);
  EXPECT_EQ(d, CommandDefinition(true, 157, 103));
}

TEST(RequestAssembly, PadsShortPayloadsToEightOnly) {
  const CommandDefinition d(false, 137, 89);
  // Three bytes grow to eight with trailing zeros.
  EXPECT_EQ(CreateRequestJob(1, d, {1, 2, 3}).commands[0].command.payload, hex("01 02 03 00 00 00 00 00"));
  const Bytes twelve = hex("01 02 03 04 05 06 07 08 09 0A 0B 0C");
  // Twelve bytes are longer than eight and pass through uncut.
  EXPECT_EQ(CreateRequestJob(1, d, twelve).commands[0].command.payload, twelve);
  // An empty payload becomes eight zeros, the kZeros the tables expect for argument-free requests.
  EXPECT_EQ(CreateRequestJob(1, d, {}).commands[0].command.payload, kZeros);
}

TEST(AnswerLookup, FirstInJobOrderThenCommandOrder) {
  const std::vector<Qvr2Job> jobs = {
      {{0x0C, 'C', 1}, {{48, Bytes(16, 0)}}, {0, 1}},
      {{0x0C, 'C', 1}, {{48, Bytes(16, 0)}, {103, hex("01")}, {103, hex("02")}}, {0, 1}},
      {{0x0C, 'C', 1}, {{103, hex("03")}}, {0, 1}},
  };
  // The first job has only 48; in the second, the first of its two 103 answers wins (01), and the
  // third job's 03 is not reached.
  EXPECT_EQ(FindResponsePayload(jobs, 103)[0], 1);
  // An absent code, or an empty job list, raises 1006 rather than yielding an empty payload.
  EXPECT_EQ(codeOf([&] { FindResponsePayload(jobs, 104); }), 1006);
  EXPECT_EQ(codeOf([&] { FindResponsePayload({}, 48); }), 1006);
}

TEST(UpdateAnswer, SixteenBytesAtLeast) {
  // Sixteen bytes parse, and the value comes from the leading 00 00 01 02 read big-endian.
  EXPECT_EQ(ParseUpdateResponse(qvr::test::cat({hex("00 00 01 02"), Bytes(12, 0)})), 0x0102u);
  // Fifteen bytes, one under the minimum, raise 1006.
  EXPECT_EQ(codeOf([] { ParseUpdateResponse(Bytes(15, 0)); }), 1006);
}

TEST(BoundedRead, FieldsReadOnlyWhenWhollyInside) {
  const Bytes b = hex("01 02 03 04 05 06 07 08 09");
  const SequenceRef<uint8_t> v(b);
  // Nine bytes at offsets 0 to 8: a field is read only when offset plus width is at most 9;
  // otherwise the read gives 0 and does not throw.
  EXPECT_EQ(ReadU8(v, 8), 9);
  EXPECT_EQ(ReadU8(v, 9), 0);
  EXPECT_EQ(ReadBe16(v, 7), 0x0809);
  EXPECT_EQ(ReadBe16(v, 8), 0);
  EXPECT_EQ(ReadBe32(v, 5), 0x06070809u);
  EXPECT_EQ(ReadBe32(v, 6), 0u);
  // With SIZE_MAX as offset, offset plus width overflows, and the read must still return 0.
  EXPECT_EQ(ReadBe32(v, SIZE_MAX), 0u);
  // 1 + 8 = 9 fits exactly; offset 2 would need ten bytes and reads 0.
  EXPECT_EQ(ReadBe64(v, 1), 0x0203040506070809u);
  EXPECT_EQ(ReadBe64(v, 2), 0u);
  // A default SequenceRef is empty, so every read from it is 0.
  EXPECT_EQ(ReadBe32(SequenceRef<uint8_t>(), 0), 0u);
}

}  // namespace
}  // namespace QvBidi::commands
