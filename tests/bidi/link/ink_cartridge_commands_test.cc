// The ink-cartridge answer: wire order into record order, bounded entries,
// the job command and the control request's length check, and the JSON.
#include "bidi/link/ink_cartridge_commands.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bidi/link/control_requests.h"
#include "bidi/link/error.h"
#include "bidi/link/error_code_fixture.h"
#include "bidi/link/wire_fixture.h"

namespace QvBidi::commands {
namespace {

using qvr::test::codeOf;

using qvr::test::Bytes;
using qvr::test::cat;
using qvr::test::hex;

// One 20-byte entry: an exists word of 2, which reads as true, status 0, capacity 3, then an
// 8-byte remain of 0x1F4, which is 500.
const Bytes kEntry700 = hex("00 00 00 02 00 00 00 00 00 00 00 03 00 00 00 00 00 00 01 F4");

// Result, then black, yellow, cyan, magenta, white12, white34; entry i
// has status i, capacity i + 1 and remain 100 + i.
Bytes answer(uint32_t result) {
  // Laid out as 4 + 6 × 20 = 124 bytes. The four zero bytes and the following 4-byte word together
  // form each 8-byte remain.
  Bytes a = qvr::test::be32(result);
  for (uint32_t i = 0; i < 6; ++i) {
    const Bytes e =
        cat({qvr::test::be32(1), qvr::test::be32(i), qvr::test::be32(i + 1), Bytes(4, 0), qvr::test::be32(100 + i)});
    a.insert(a.end(), e.begin(), e.end());
  }
  return a;
}

TEST(InkCartridge, PartsEntry) {
  const auto c = ParseInkCartridgeStatus(kEntry700.data(), kEntry700.data() + kEntry700.size());
  EXPECT_TRUE(c.exists);
  EXPECT_EQ(c.status, InkPouchStatus::Normal);
  EXPECT_EQ(c.capacity, InkPouchCapacity::Pouch700cc);
  EXPECT_EQ(c.remain, 500u);
  nlohmann::json j = c;
  EXPECT_EQ(j.dump(), R"({"capacity":"pouch_700cc","exists":true,"remain":500,"status":"normal"})");
  // Ten bytes: exists and status only.
  const auto s = ParseInkCartridgeStatus(kEntry700.data(), kEntry700.data() + 10);
  EXPECT_TRUE(s.exists);
  EXPECT_EQ(static_cast<uint32_t>(s.capacity), 0u);
  EXPECT_EQ(s.remain, 0u);
}

TEST(InkCartridge, WireOrderIntoRecordOrder) {
  // A job whose one command, code 93, carries the answer. The parse reads the 0x11 result word and
  // maps the six wire entries onto the named fields.
  const auto r =
      FetchInkCartridgeStatus::ParseResponse(std::vector<Qvr2Job>{{{0x0C, 'C', 3}, {{93, answer(0x11)}}, {0, 3}}});
  EXPECT_EQ(r.result, 0x11u);
  EXPECT_EQ(r.status.black.remain, 100u);
  EXPECT_EQ(r.status.yellow.remain, 101u);
  EXPECT_EQ(r.status.cyan.remain, 102u);
  EXPECT_EQ(r.status.magenta.remain, 103u);
  EXPECT_EQ(r.status.white12.remain, 104u);
  EXPECT_EQ(r.status.white34.remain, 105u);
  // nlohmann::json objects keep their keys sorted, so the dump order differs from the wire order.
  // Status 5 maps to the empty text.
  nlohmann::json j = r.status;
  EXPECT_EQ(j.dump(),
            R"({"black":{"capacity":"pouch_200cc","exists":true,"remain":100,"status":"normal"},)"
            R"("cyan":{"capacity":"pouch_700cc","exists":true,"remain":102,"status":"filter_pouch"},)"
            R"("magenta":{"capacity":"bulk_10l","exists":true,"remain":103,"status":"error"},)"
            R"("white12":{"capacity":"bulk_60l","exists":true,"remain":104,"status":"bulk_pouch_life_is_over"},)"
            R"("white34":{"capacity":"bottle_2l","exists":true,"remain":105,"status":""},)"
            R"("yellow":{"capacity":"pouch_500cc","exists":true,"remain":101,"status":"maintenance_solution_pouch"}})");
}

TEST(InkCartridge, CapacityZeroIsTheEmptyText) {
  Bytes a = answer(0);
  // Offset 4 skips the result word. Byte 11 is the last byte of black's capacity word, bytes 8 to
  // 11 of the entry, so capacity becomes 0.
  a[4 + 11] = 0;  // black's capacity
  const auto r = FetchInkCartridgeStatus::ParseResponse(std::vector<Qvr2Job>{{{0x0C, 'C', 3}, {{93, a}}, {0, 3}}});
  nlohmann::json j = r.status.black;
  EXPECT_EQ(j["capacity"], "");
}

TEST(InkCartridge, ShortAnswers) {
  const auto jobsOf = [](Bytes a) { return std::vector<Qvr2Job>{{{0x0C, 'C', 3}, {{93, std::move(a)}}, {0, 3}}}; };
  Bytes a = answer(0);
  // Dropping the last byte leaves 123 bytes, one short of the full 124.
  a.pop_back();
  EXPECT_EQ(codeOf([&] { FetchInkCartridgeStatus::ParseResponse(jobsOf(a)); }), 1006);
  // An empty job list raises too, rather than giving an empty status.
  EXPECT_EQ(codeOf([&] { FetchInkCartridgeStatus::ParseResponse({}); }), 1006);
  // The shared parse reads short data with missing fields as 0.
  const auto cut = ParseInkCartridgeStatusResponse(a);
  EXPECT_EQ(cut.white34.remain, 0u);
  EXPECT_EQ(cut.white34.capacity, InkPouchCapacity::Bottle2l);
  // The seven bytes cover the result and only three bytes of black's exists word, so no entry
  // field is read and the result equals parsing empty input.
  const auto tiny = ParseInkCartridgeStatusResponse(hex("00 00 00 00 00 00 01"));
  EXPECT_FALSE(tiny.black.exists);
  EXPECT_EQ(tiny, ParseInkCartridgeStatusResponse({}));
}

TEST(InkCartridge, ControlRequestNeedsTheWholeAnswer) {
  EXPECT_EQ(control::InkCartridgeStatus::CreateRequest().command, 9);
  EXPECT_EQ(control::InkCartridgeStatus::CreateRequest().payload, Bytes(4, 0));
  Bytes a = answer(0x77);
  // Only the code 0x109 is accepted. Unlike the shared parse, a 123-byte answer raises here.
  EXPECT_EQ(control::InkCartridgeStatus::ParseResponse({0x109, a}).cyan.remain, 102u);
  a.pop_back();
  EXPECT_EQ(codeOf([&] { control::InkCartridgeStatus::ParseResponse({0x109, a}); }), 1006);
  EXPECT_EQ(codeOf([&] { control::InkCartridgeStatus::ParseResponse({0x10A, answer(0)}); }), 1006);
}

TEST(InkCartridge, JobHasNoMaintenanceRequest) {
  // The job holds only command 142, expecting one answer, with no other request around it.
  const auto job = FetchInkCartridgeStatus::CreateJob(9);
  ASSERT_EQ(job.commands.size(), 1u);
  EXPECT_EQ(job.commands[0].command.code, 142);
  EXPECT_EQ(job.commands[0].requiredResponseCount, 1);
}

}  // namespace
}  // namespace QvBidi::commands
