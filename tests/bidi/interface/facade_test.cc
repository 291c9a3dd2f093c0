// The facade's pure parts: the job id rule and its seam, the compact JSON
// texts, and the command template's request and answer pick on hand-made
// jobs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bidi/interface/compact_json.h"
#include "bidi/interface/job_id.h"
#include "bidi/interface/qvr2_command.h"
#include "bidi/link/adjustment_commands.h"
#include "bidi/link/error.h"
#include "bidi/link/network_commands.h"
#include "bidi/link/status_commands.h"

namespace QvBidi {
namespace {

using namespace commands;

// Checks the facade's printer-free logic by calling its detail functions and command template
// directly. Job ids come from a tick count reduced modulo 2^32−1, and a replaceable source lets a
// test fix the id and then put the clock back. Compact JSON sorts keys at every level, writes no
// spaces, keeps valid UTF-8 bytes and mends invalid ones. Qvr2Command builds a request that may
// carry an extra maintenance-mode command. It answers with the first command bearing the response
// code, searching jobs in order and commands in order within each job.
TEST(JobId, TicksWrapBelowTwoToTheThirtyTwoMinusOne) {
  struct Case {
    uint64_t ticks;
    uint32_t id;
  };
  // The cases show that 4'294'967'295 ticks give 0 and the next tick gives 1, so the id is the
  // tick count modulo 2^32−1 and 0xFFFFFFFF never appears. For example, 2 × 4'294'967'295 + 5
  // leaves 5.
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{4'294'967'294u, 4'294'967'294u}, Case{4'294'967'295u, 0},
                        Case{4'294'967'296u, 1}, Case{2 * 4'294'967'295ull + 5, 5}}) {
    EXPECT_EQ(detail::JobIdFromTicks(c.ticks), c.id) << c.ticks;
  }
  // Nanoseconds count in 10 ms ticks, truncated.
  EXPECT_EQ(detail::JobIdFromNanoseconds(9'999'999), 0u);
  // Exactly 10'000'000 ns is the first full 10 ms tick, so it gives id 1, while one nanosecond
  // less still gives 0.
  EXPECT_EQ(detail::JobIdFromNanoseconds(10'000'000), 1u);
  // This is the nanosecond count of 4'294'967'295 whole ticks, so it wraps to 0 just as that tick
  // count does.
  EXPECT_EQ(detail::JobIdFromNanoseconds(4'294'967'295ull * 10'000'000), 0u);
}

TEST(JobId, SeamReplacesAndRestoresTheClock) {
  // SetJobIdSource hands back the source it replaces, so the test can put that source back
  // afterwards. The lambda makes every id 0xABCD.
  const auto previous = detail::SetJobIdSource([] { return uint32_t{0xABCD}; });
  EXPECT_EQ(detail::NextJobId(), 0xABCDu);
  // This restores the source saved above. Without this call, later NextJobId calls in the same
  // process would keep returning 0xABCD.
  detail::SetJobIdSource(previous);
  // Two reads of the steady clock a moment apart are at most a tick or two apart.
  const uint32_t a = detail::NextJobId();
  // b is read straight from the steady clock, after a came through the restored source. The
  // unsigned difference b − a is then at most 2 ticks, which is 20 ms.
  const uint32_t b = detail::SteadyClockJobId();
  EXPECT_LE(b - a, 2u);
}

TEST(CompactJson, SortedKeysNoSpacesUtf8AsIs) {
  // The keys are given out of order at both levels ("z" comes before "b" in the nested object),
  // and é is a two-byte UTF-8 text, so the expected string shows both the sorting and the bytes.
  const nlohmann::json value = {{"serial_number", "café"}, {"realtime_status", {1, 2}}, {"a", {{"z", 1}, {"b", 2}}}};
  EXPECT_EQ(detail::CompactJson(value),
            "{\"a\":{\"b\":2,\"z\":1},\"realtime_status\":[1,2],\"serial_number\":\"caf\xC3\xA9\"}");
}

// Two outcomes appear in the cases. A sequence cut off at the very end of the text is dropped when
// the text is 128 bytes under "name" or 32 bytes under "hostname". Every other invalid byte
// becomes one U+FFFD.
TEST(CompactJson, TextsThatAreNotUtf8AreMendedNotRefused) {
  // "\uFFFD" is U+FFFD in UTF-8, the bytes EF BF BD.
  const std::string a126(126, 'a'), h29(29, 'h');
  struct Case {
    const char* what;
    const char* key;
    std::string text;
    std::string written;  // between the quotes
  };
  // In the per-byte rows, the cut 4-byte sequence F0 9F 98 gives three replacements. Overlong C0
  // AF (2 bytes), surrogate ED A0 80 (3 bytes) and F4 90 80 80 (4 bytes) together give 9.
  const Case cases[] = {
      {"latin-1 name", "name", "Caf\xE9 cr\xE8me", "Caf\uFFFD cr\uFFFDme"},
      {"latin-1 lead byte at the end of a short name", "name", "Caf\xE9", "Caf\uFFFD"},
      {"name cut inside a 3-byte character", "name", a126 + "\xE2\x82", a126},
      {"name cut after a 4-byte lead", "name", std::string(127, 'a') + "\xF0", std::string(127, 'a')},
      {"host name cut inside a 2-byte character", "hostname", std::string(31, 'h') + "\xC3", std::string(31, 'h')},
      {"a cut that is not at the field's width", "hostname", h29 + "\xE2\x82", h29 + "\uFFFD\uFFFD"},
      {"a cut under another key", "other", a126 + "\xE2\x82", a126 + "\uFFFD\uFFFD"},
      {"serial number of the identifiers", "serial_number", "QV\xFF\xFE" "1", "QV\uFFFD\uFFFD" "1"},
      {"per byte: a 4-byte sequence cut inside the text", "name", "x\xF0\x9F\x98y", "x\uFFFD\uFFFD\uFFFDy"},
      {"per byte: overlong, surrogate, above U+10FFFF", "name", "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80",
       "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"valid UTF-8 beside a bad byte", "name", "\xC3\xA9\xFF\xE2\x82\xAC", "\xC3\xA9\uFFFD\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    // Each text sits under its key inside a nested "job" object, so the width rule is shown to
    // apply below the top level. The sibling "z" shows that writing carries on after the mended
    // text.
    const nlohmann::json value = {{"job", {{c.key, c.text}, {"z", 1}}}};
    // Every key in the cases sorts before "z", so the expected text can always put the case's key
    // first.
    EXPECT_EQ(detail::CompactJson(value), "{\"job\":{\"" + std::string(c.key) + "\":\"" + c.written + "\",\"z\":1}}")
        << c.what;
  }
  // Texts in arrays, and the valid texts beside a bad one, keep their bytes.
  const nlohmann::json mixed = {{"a", {"\xFF", "ok"}}, {"hostname", "caf\xC3\xA9"}};
  // The lone FF byte in the array becomes EF BF BD, while the valid é under "hostname" keeps its
  // bytes C3 A9.
  EXPECT_EQ(detail::CompactJson(mixed), "{\"a\":[\"\xEF\xBF\xBD\",\"ok\"],\"hostname\":\"caf\xC3\xA9\"}");
}

TEST(Qvr2Command, RequestCarriesMaintenanceModeOnlyWhenTheCommandNeedsIt) {
  // UpdateHostName's request gets a maintenance-mode command (code 22) ahead of its own command
  // (code 74). The job id 42 goes into both the start record and the end record.
  const auto withMode = Qvr2Command<UpdateHostName>(UpdateHostName("printer")).CreateRequest(42);
  EXPECT_EQ(withMode.start.jobId, 42u);
  EXPECT_EQ(withMode.end.jobId, 42u);
  // One response is required per command in the request, here two.
  EXPECT_EQ(withMode.RequiredResponseCount(), 2u);
  ASSERT_EQ(withMode.commands.size(), 2u);
  EXPECT_EQ(withMode.commands[0].command.code, 22);
  EXPECT_EQ(withMode.commands[0].command.payload, std::vector<uint8_t>(8, 0));
  EXPECT_EQ(withMode.commands[1].command.code, 74);
  // The 7-byte name "printer" travels in a 32-byte payload.
  EXPECT_EQ(withMode.commands[1].command.payload.size(), 32u);

  // ExecuteMaintenanceMode is itself code 22, so no second maintenance command is put in front of
  // it.
  const auto alone = Qvr2Command<ExecuteMaintenanceMode>({}).CreateRequest(7);
  EXPECT_EQ(alone.RequiredResponseCount(), 1u);
  ASSERT_EQ(alone.commands.size(), 1u);
  EXPECT_EQ(alone.commands[0].command.code, 22);

  // A short payload is padded to exactly 8 bytes.
  const uint8_t three[] = {1, 2, 3};
  const auto padded = Qvr2Command<StartPrint>(StartPrint(three, 3)).CreateRequest(1);
  // back() picks the StartPrint command whether or not a maintenance command comes before it. The
  // three given bytes are followed by five zeros.
  EXPECT_EQ(padded.commands.back().command.payload, (std::vector<uint8_t>{1, 2, 3, 0, 0, 0, 0, 0}));
}

TEST(Qvr2Command, AnswerIsTheFirstWithTheCodeInJobThenCommandOrder) {
  using ResponseType = Qvr2Command<StartPrint>::ResponseType;
  static_assert(std::is_same_v<ResponseType, StartPrintResponse>);
  // Builds a code-89 answer whose 16-byte payload holds the value's low byte at index 7.
  // ParseResponse reads the answer value from there.
  const auto answer = [](uint32_t value) {
    std::vector<uint8_t> p(16, 0);
    p[7] = static_cast<uint8_t>(value);
    return Command{89, p};
  };
  // Only ParseResponse is used on this command, so the null, zero-length print data is never read
  // here.
  const Qvr2Command<StartPrint> command(StartPrint(nullptr, 0));
  // The first job has no code-89 answer. The second job holds 3 then 4, and the third holds 5. The
  // expected 3 shows that the earliest job with a match wins, and within that job the earliest
  // command wins.
  const std::vector<Qvr2Job> jobs = {
      {{0x0C, 'C', 1}, {Command{48, std::vector<uint8_t>(16, 0xFF)}, Command{5, {}}}, {0, 1}},
      {{0x0C, 'C', 1}, {answer(3), answer(4)}, {0, 1}},
      {{0x0C, 'C', 1}, {answer(5)}, {0, 1}}};
  EXPECT_EQ(command.ParseResponse(jobs).value, 3u);

  // A single job whose only command is code 48 has no answer with the response code.
  const std::vector<Qvr2Job> without = {{{0x0C, 'C', 1}, {Command{48, std::vector<uint8_t>(16, 0)}}, {0, 1}}};
  try {
    command.ParseResponse(without);
    // This line is reached only if ParseResponse returned instead of throwing.
    ADD_FAILURE() << "no answer with the code was accepted";
  } catch (const Error& e) {
    // A missing answer is reported as IncorrectResponse with a null message.
    EXPECT_EQ(e.Code(), ErrorCode::IncorrectResponse);
    EXPECT_EQ(e.Message(), nullptr);
  }
}

}  // namespace
}  // namespace QvBidi
