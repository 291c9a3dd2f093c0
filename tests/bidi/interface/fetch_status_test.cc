// The composite status command's answer over hand-made answer jobs.
#include "bidi/interface/fetch_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bidi/link/error.h"

namespace QvBidi::commands {
namespace {

using Bytes = std::vector<uint8_t>;

// An identifiers answer with this result and serial number.
Command identifiers(uint32_t result, const std::string& serial) {
  // Builds a 46-byte payload: the result goes in byte 3 and the serial is copied from byte 22 on,
  // so the serial must be at most 24 bytes to fit.
  Bytes payload(46, 0);
  payload[3] = static_cast<uint8_t>(result);
  std::copy(serial.begin(), serial.end(), payload.begin() + 22);
  // Code 60 marks an identifiers answer.
  return {60, payload};
}

// Builds a code-87 realtime answer. Its size probes the parser's length check, and the first byte
// can be set to show that the parser ignores it.
Command realtime(std::size_t size, uint8_t first = 0) {
  Bytes payload(size, 0);
  if (size > 0) payload[0] = first;
  return {87, payload};
}

Qvr2Job job(std::vector<Command> commands) {
  // The jobs get empty header and trailer records, since the parser reads only the commands in
  // these tests.
  return Qvr2Job{{}, std::move(commands), {}};
}

// The error code, or 0 with the serial number.
std::string outcome(const std::vector<Qvr2Job>& jobs) {
  try {
    // The jobs are passed as a non-owning view over the vector, which stays alive for the whole
    // call.
    return "ok " + FetchStatus::ParseResponse(SequenceRef<Qvr2Job>(jobs.data(), jobs.size())).serialNumber;
  } catch (const Error& e) {
    // A thrown Error becomes its numeric code, so a row can expect "3", "4" or "1006" as text.
    return std::to_string(static_cast<int>(e.Code()));
  }
}

TEST(FetchStatusAnswer, Cases) {
  const Command maintenance{48, Bytes(16, 0)};
  struct Row {
    const char* name;
    std::vector<Qvr2Job> jobs;
    std::string want;
  };
  // Rules shown by the rows: the identifiers and realtime answers may come from different jobs,
  // and a later identifiers answer replaces an earlier one, result included. A nonzero identifiers
  // result is thrown as that code even when the realtime answer is missing or short. Otherwise a
  // realtime answer under 428 bytes, an identifiers answer under 16 bytes, or a missing answer
  // gives 1006.
  const Row rows[] = {
      {"one job", {job({maintenance, identifiers(0, "SN1"), realtime(428)})}, "ok SN1"},
      {"identifiers result 3, no realtime answer", {job({identifiers(3, "SN1")})}, "3"},
      {"identifiers result 3 before a short realtime answer", {job({identifiers(3, "SN1"), realtime(10)})}, "3"},
      {"two jobs combine", {job({identifiers(0, "SN2")}), job({realtime(428)})}, "ok SN2"},
      {"the later identifiers win", {job({identifiers(0, "A"), realtime(428)}), job({identifiers(0, "B")})}, "ok B"},
      {"the later identifiers' result wins", {job({identifiers(0, "A"), realtime(428), identifiers(4, "B")})}, "4"},
      {"realtime result byte not looked at", {job({identifiers(0, "SN"), realtime(428, 9)})}, "ok SN"},
      {"427 bytes", {job({identifiers(0, "SN"), realtime(427)})}, "1006"},
      {"realtime shorter than 4", {job({identifiers(0, "SN"), realtime(3)})}, "1006"},
      {"identifiers shorter than 16", {job({{60, Bytes(15, 0)}, realtime(428)})}, "1006"},
      {"only maintenance", {job({maintenance})}, "1006"},
      {"no identifiers", {job({realtime(428)})}, "1006"},
      {"no answer jobs", {}, "1006"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(outcome(row.jobs), row.want) << row.name;
  }
}

TEST(FetchStatusAnswer, RequestJob) {
  // The request job for id 0x1234 holds three commands and serializes to a non-empty byte
  // sequence.
  const Qvr2RequestJob request = FetchStatus::CreateJob(0x1234);
  ASSERT_EQ(request.commands.size(), 3u);
  const auto serialized = request.Serialize();
  EXPECT_FALSE(serialized.empty());
}

}  // namespace
}  // namespace QvBidi::commands
