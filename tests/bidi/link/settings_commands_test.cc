// The setting commands against bytes and texts written by hand from the
// protocol tables: adjustments, network and identity, local time and the
// two schedules. The command table test covers codes, flags and minimums.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "bidi/link/CirculationSchedule.h"
#include "bidi/link/HumidifySchedule.h"
#include "bidi/link/adjustment_commands.h"
#include "bidi/link/error_code_fixture.h"
#include "bidi/link/local_time_commands.h"
#include "bidi/link/network_commands.h"
#include "bidi/link/wire_fixture.h"

namespace QvBidi::commands {
namespace {

using qvr::test::Bytes;
using qvr::test::cat;
using qvr::test::codeOf;
using qvr::test::hex;
using qvr::test::zeros;

// Calls the type's to_json directly and dumps it compactly, since an indent of −1 adds no line
// breaks.
template <typename T>
std::string jsonText(const T& value) {
  nlohmann::json j;
  to_json(j, value);
  return j.dump(-1, ' ');
}

// The payload, or the error code when building it raised one.
template <typename T>
std::optional<Bytes> payloadOf(const T& command, int* code = nullptr) {
  std::optional<Bytes> payload;
  const int c = codeOf([&] { payload = command.CreateRequestPayload(); });
  if (code) *code = c;
  return payload;
}

// This is the code a command raises when it refuses its arguments or values.
constexpr int kRefused = 1000;

struct PayloadCase {
  const char* name;
  std::function<Bytes()> build;
  // An empty want means building must fail with kRefused.
  std::optional<Bytes> want;  // none: refused with 1000
};

TEST(AdjustmentCommands, PayloadsAndChecks) {
  const Resolution r0{0}, r1{1}, r2{2};
  const PrintHead color = PrintHead::Color, white = PrintHead::White, special = PrintHead::Special;
  const PrintHeadIndex i0{0}, i1{1}, i2{2};
  // A signed offset is sent as its two's-complement byte. For example, −3 in "same heads set"
  // becomes FD, and −2 in "carriage set" becomes FE.
  const PayloadCase cases[] = {
      {"same heads set", [&] { return UpdateSameHeadsAlignment(r1, special, -3).CreateRequestPayload(); },
       hex("01 02 00 FD 00 00 00 00")},
      {"same heads reset", [&] { return UpdateSameHeadsAlignment(r0, white).CreateRequestPayload(); },
       hex("00 01 01 00 00 00 00 00")},
      {"same heads resolution 2", [&] { return UpdateSameHeadsAlignment(r2, color, 1).CreateRequestPayload(); },
       std::nullopt},
      {"same heads head 3", [&] { return UpdateSameHeadsAlignment(r0, PrintHead{3}).CreateRequestPayload(); },
       std::nullopt},
      {"white-colour resolution 2", [&] { return UpdateWhiteColorAlignment(r2, 1, 1).CreateRequestPayload(); },
       std::nullopt},
      {"white-colour reset", [&] { return UpdateWhiteColorAlignment(r1).CreateRequestPayload(); },
       hex("01 01 00 00 00 00 00 00")},
      {"white-special set", [&] { return UpdateWhiteSpecialAlignment(r1, -1, 5).CreateRequestPayload(); },
       hex("01 00 FF 05 00 00 00 00")},
      {"firing set", [&] { return UpdateFiringAdjustment(r1, white, 1, 2, 3, 250).CreateRequestPayload(); },
       hex("01 01 00 01 02 03 FA 00")},
      {"firing with index reset",
       [&] { return UpdateFiringAdjustmentWithIndex(r1, special, i1).CreateRequestPayload(); },
       hex("01 02 01 01 00 00 00 00")},
      {"firing with index set",
       [&] { return UpdateFiringAdjustmentWithIndex(r0, white, i1, 9, 8, 7, 6).CreateRequestPayload(); },
       hex("00 01 01 00 09 08 07 06")},
      {"v-rating adjustment", [&] { return UpdateVRatingAdjustment(special, 7, 200).CreateRequestPayload(); },
       hex("02 00 07 C8 00 00 00 00")},
      {"v-rating 17", [&] { return UpdateVRating(QVBIDI_PRINT_HEAD_WHITE, 17).CreateRequestPayload(); },
       hex("00 00 00 01 00 00 00 11")},
      {"v-rating 18", [&] { return UpdateVRating(QVBIDI_PRINT_HEAD_COLOR, 18).CreateRequestPayload(); }, std::nullopt},
      {"v-rating head 2", [&] { return UpdateVRating(2, 1).CreateRequestPayload(); }, std::nullopt},
      {"v-rating with index head 2", [&] { return UpdateVRatingWithIndex(special, i1, 17).CreateRequestPayload(); },
       hex("00 00 00 02 00 00 00 01 00 00 00 11 00 00 00 00")},
      {"v-rating with index 2", [&] { return UpdateVRatingWithIndex(color, i2, 1).CreateRequestPayload(); },
       std::nullopt},
      {"v-rating with index 18", [&] { return UpdateVRatingWithIndex(color, i0, 18).CreateRequestPayload(); },
       std::nullopt},
      {"serial of 5", [&] { return UpdatePrintHeadSeialNumber(1, "AB123").CreateRequestPayload(); },
       hex("00 00 00 01 41 42 31 32 33 00 00 00")},
      {"serial of 8", [&] { return UpdatePrintHeadSeialNumber(0, "12345678").CreateRequestPayload(); },
       hex("00 00 00 00 31 32 33 34 35 36 37 38")},
      {"serial of 9", [&] { return UpdatePrintHeadSeialNumber(0, "123456789").CreateRequestPayload(); }, std::nullopt},
      {"serial head 2", [&] { return UpdatePrintHeadSeialNumber(2, "1").CreateRequestPayload(); }, std::nullopt},
      {"serial with index",
       [&] { return UpdatePrintHeadSeialNumberWithIndex(special, i1, "XY").CreateRequestPayload(); },
       hex("00 00 00 02 00 00 00 01 58 59 00 00 00 00 00 00")},
      {"serial with index of 9",
       [&] { return UpdatePrintHeadSeialNumberWithIndex(color, i0, "123456789").CreateRequestPayload(); },
       std::nullopt},
      {"serial with index 2",
       [&] { return UpdatePrintHeadSeialNumberWithIndex(color, i2, "1").CreateRequestPayload(); }, std::nullopt},
      {"carriage set", [&] { return UpdateCarriageRoundTripMisalignmentCorrection(-2, 3).CreateRequestPayload(); },
       hex("00 FE 03 00 00 00 00 00")},
      {"belt pitch", [&] { return UpdateBeltPitchPrintHeadLengthCorrection(1, -1, 2, -2).CreateRequestPayload(); },
       hex("01 FF 02 FE 00 00 00 00")},
      {"belt pitch max roll reset",
       [&] { return UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll().CreateRequestPayload(); },
       hex("01 00 00 00 00 00 00 00")},
      {"belt pitch max roll set",
       [&] { return UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll(1, 2, 3, -4).CreateRequestPayload(); },
       hex("00 01 02 03 FC 00 00 00")},
      {"carriage speed off", [&] { return ExecuteCarriageSpeedAdjustment(false).CreateRequestPayload(); }, zeros(16)},
      {"platen height", [&] { return AdjustPlatenHeight(0x1234, 0x101).CreateRequestPayload(); },
       cat({hex("34 01"), zeros(14)})},
      {"start print null with bytes", [&] { return StartPrint(nullptr, 3).CreateRequestPayload(); }, std::nullopt},
  };
  // For refused cases only the code is checked, because a throw leaves got empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Bytes> got;
    const int code = codeOf([&] { got = c.build(); });
    if (c.want) {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(got, c.want);
    } else {
      EXPECT_EQ(code, kRefused);
    }
  }
}

TEST(AdjustmentCommands, StartPrintSendsTheCallersBytes) {
  const uint8_t data[] = {0xA1, 0xB2, 0xC3};
  const StartPrint command(data, sizeof data);
  EXPECT_EQ(command.CreateRequestPayload(), hex("A1 B2 C3"));
  // The job pads the last command's payload with zeros to 8 bytes, while the command's own payload
  // stays at the caller's 3 bytes.
  EXPECT_EQ(CreateRequestJob(7, command).commands.back().command.payload, hex("A1 B2 C3 00 00 00 00 00"));
  const Bytes answer = cat({hex("00 00 00 05 00 01 02 03"), zeros(8)});
  // The answer gives result 5 from bytes 0–3 and the value 0x00010203 from bytes 4–7. One byte
  // fewer fails with 1006.
  const auto r = command.ParseResponse(answer);
  EXPECT_EQ(r.result, 5u);
  EXPECT_EQ(r.value, 0x00010203u);
  EXPECT_EQ(codeOf([&] { command.ParseResponse(Bytes(answer.begin(), answer.end() - 1)); }), 1006);
}

TEST(NetworkCommands, HostNameIsCutNotRefused) {
  // The name is padded with zeros to 32 bytes. A longer name is cut to its first 32 characters
  // instead of being refused.
  EXPECT_EQ(UpdateHostName("qvr-1").CreateRequestPayload(), cat({hex("71 76 72 2D 31"), zeros(27)}));
  const std::string forty(40, 'h');
  EXPECT_EQ(UpdateHostName(forty).CreateRequestPayload(), Bytes(32, 'h'));

  const auto fetched = FetchHostName().ParseResponse(cat({hex("00 00 00 00 71 76 72 2D 31"), zeros(27)}));
  // The fetched name keeps all 32 bytes, including the trailing zero bytes.
  EXPECT_EQ(fetched.name, std::string("qvr-1") + std::string(27, '\0'));
  EXPECT_EQ(fetched.name.size(), 32u);
  // 35 bytes is one short of the 4-byte result plus the 32-byte name.
  EXPECT_EQ(codeOf([] { FetchHostName().ParseResponse(zeros(35)); }), 1006);
}

TEST(NetworkCommands, Identifiers) {
  const Bytes code18 = Bytes(18, 'C');
  const Bytes serial = cat({hex("53 4E 31"), zeros(15)});
  // The layout is a 4-byte result, an 18-byte code, an 18-byte serial and a 6-byte MAC: 46 bytes
  // in all.
  const auto full =
      FetchIdentifiers().ParseResponse(cat({hex("00 00 00 00"), code18, serial, hex("0A 0B 0C 0D 0E 0F")}));
  EXPECT_EQ(full.identifiers.digits18Code, std::string(18, 'C'));
  // The serial text stops at its first zero byte.
  EXPECT_EQ(full.identifiers.serialNumber, "SN1");
  EXPECT_EQ(full.identifiers.macAddress, "0a:0b:0c:0d:0e:0f");
  EXPECT_EQ(jsonText(full.identifiers),
            R"({"digits_18_code":"CCCCCCCCCCCCCCCCCC","mac_address":"0a:0b:0c:0d:0e:0f","serial_number":"SN1"})");

  // A zero code is the empty text; a 20-byte answer reads its missing bytes as 0.
  const auto cut = FetchIdentifiers().ParseResponse(cat({hex("00 00 00 02"), zeros(4), hex("41 42 43 44"), zeros(8)}));
  EXPECT_EQ(cut.result, 2u);
  EXPECT_EQ(cut.identifiers.digits18Code, "");
  EXPECT_EQ(cut.identifiers.serialNumber, "");
  EXPECT_EQ(cut.identifiers.macAddress, "00:00:00:00:00:00");
  // 4 + 16 bytes fills only 16 of the 18 code bytes, so the code reads as 16 letters.
  const auto twenty = FetchIdentifiers().ParseResponse(cat({zeros(4), Bytes(16, 'A')}));
  EXPECT_EQ(twenty.identifiers.digits18Code, std::string(16, 'A'));
  EXPECT_EQ(codeOf([] { FetchIdentifiers().ParseResponse(zeros(15)); }), 1006);
}

TEST(NetworkCommands, IpConfigurationAndAddresses) {
  EXPECT_EQ(UpdateIpAddressConfiguration(1).CreateRequestPayload(), hex("00 00 00 01 00 00 00 00"));
  EXPECT_EQ(codeOf([] { UpdateIpAddressConfiguration(2).CreateRequestPayload(); }), kRefused);

  const auto four = FetchIpAddressConfiguration().ParseResponse(hex("00 00 00 09"));
  EXPECT_EQ(four.result, 9u);
  EXPECT_EQ(four.method, 0u);
  EXPECT_EQ(FetchIpAddressConfiguration().ParseResponse(hex("00 00 00 00 00 00 00 01")).method, 1u);
  // Even an empty answer parses, with result and method left at 0.
  EXPECT_EQ(FetchIpAddressConfiguration().ParseResponse({}).result, 0u);
  // Method 2 is refused while parsing, with the same 1000 that building would give.
  EXPECT_EQ(codeOf([] { FetchIpAddressConfiguration().ParseResponse(hex("00 00 00 00 00 00 00 02")); }), kRefused);

  const qvbidi_ipv4_address_set_tag set{{192, 168, 0, 10}, {255, 255, 255, 0}, {192, 168, 0, 1}};
  // The address, mask and gateway are sent in that order, four bytes each.
  EXPECT_EQ(UpdateIpv4Address(set).CreateRequestPayload(), hex("C0 A8 00 0A FF FF FF 00 C0 A8 00 01"));
  EXPECT_EQ(jsonText(Ipv4Address(10, 0, 0, 1)), R"("10.0.0.1")");
  EXPECT_EQ(UpdateIpv4Address(set).ParseResponse(hex("00 00 00 03 00 00 00 00")), 3u);
  EXPECT_EQ(codeOf([&] { UpdateIpv4Address(set).ParseResponse(zeros(7)); }), 1006);
}

// Runs f with TZ set to a POSIX rule, restoring the host's afterwards.
void underZone(const char* zone, const std::function<void()>& f) {
  // TZ is saved as a copy, because the pointer from getenv may not survive the setenv below.
  const char* old = std::getenv("TZ");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("TZ", zone, 1);
  // tzset makes the time functions read the changed TZ.
  tzset();
  f();
  if (saved) {
    setenv("TZ", saved->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// Builds the update payload for now and reads its first four bytes as big-endian seconds. The last
// four must be zero.
uint32_t sentSeconds(std::time_t now) {
  const Bytes payload = UpdateLocalTime(now).CreateRequestPayload();
  EXPECT_EQ(payload.size(), 8u);
  EXPECT_EQ(Bytes(payload.begin() + 4, payload.end()), zeros(4));
  return uint32_t{payload[0]} << 24 | uint32_t{payload[1]} << 16 | uint32_t{payload[2]} << 8 | payload[3];
}

TEST(LocalTime, UpdateSendsTheWallClockReading) {
  const std::time_t epoch2000 = 946684800;
  underZone("UTC0", [&] { EXPECT_EQ(sentSeconds(epoch2000 + 12345), 12345u); });
  // In JST-9 the base instant is 09:00 on the wall, and 9 × 3600 = 32400 seconds.
  underZone("JST-9", [&] { EXPECT_EQ(sentSeconds(epoch2000), 32400u); });
  // 2024-07-01T12:00:00Z is 14:00 CEST on the wall. Days from 2000-01-01 to
  // 2024-07-01: 24 years with 6 leap days (2000 ... 2020) and 2024's
  // January to June (182 days, leap year): 24 * 365 + 6 + 182 = 8948.
  const std::time_t summer = 1719835200;
  const uint32_t wall = 8948u * 86400 + 14 * 3600;
  underZone("CET-1CEST,M3.5.0,M10.5.0/3", [&] {
    EXPECT_EQ(sentSeconds(summer), wall);
    // The elapsed time since local midnight of 2000-01-01 is an hour less.
    EXPECT_EQ(wall - (summer - (epoch2000 - 3600)), 3600u);
  });
}

TEST(LocalTime, FetchReadsClockAndOffset) {
  // This answer is cut at 10 bytes. The offset bytes run sign, hours, minutes, seconds, so 01 05
  // with the rest missing gives −5 h = −18000.
  const auto cut = FetchLocalTime().ParseResponse(hex("00 00 00 00 00 00 00 3C 01 05"));
  EXPECT_EQ(cut.payload.utcOffset, -18000);
  EXPECT_EQ(cut.payload.utcTime, 946684800 + 60);
  const auto full = FetchLocalTime().ParseResponse(hex("00 00 00 01 FF FF FF FF 00 09 1E 05"));
  EXPECT_EQ(full.result, 1u);
  // Sign 00, then 09 1E 05, gives 9 h 30 min 5 s.
  EXPECT_EQ(full.payload.utcOffset, 9 * 3600 + 30 * 60 + 5);
  // The clock is read unsigned, so 0xFFFFFFFF is added to the base time instead of counting as −1.
  EXPECT_EQ(full.payload.utcTime, std::time_t{946684800} + 0xFFFFFFFF);  // unsigned clock
  EXPECT_EQ(FetchLocalTime().ParseResponse(zeros(8)).payload.utcOffset, 0);
  EXPECT_EQ(codeOf([] { FetchLocalTime().ParseResponse(zeros(7)); }), 1006);
  EXPECT_EQ(codeOf([] { UpdateLocalTime(0).ParseResponse(zeros(15)); }), 1006);

  // utc_time is an asctime-style text, newline included. The offset is not applied: the cut answer
  // shows 00:01:00 despite −18000.
  EXPECT_EQ(jsonText(FetchLocalTime().ParseResponse(zeros(8)).payload),
            R"({"utc_offset":0,"utc_time":"Sat Jan  1 00:00:00 2000\n"})");
  EXPECT_EQ(jsonText(cut.payload), R"({"utc_offset":-18000,"utc_time":"Sat Jan  1 00:01:00 2000\n"})");
  // 1719835200 is 2024-07-01 12:00 UTC. Ten days and 3723 s (1 h 2 min 3 s) later gives Jul 11
  // 13:02:03.
  EXPECT_EQ(jsonText(FetchLocalTimePayload{1719835200 + 10 * 86400 + 3723, 0}),
            R"({"utc_offset":0,"utc_time":"Thu Jul 11 13:02:03 2024\n"})");
}

qvbidi_circulation_schedule_tag circulation(std::initializer_list<qvbidi_circulation_schedule_entry_tag> entries,
                                            int count = -1) {
  qvbidi_circulation_schedule_tag s{};
  // Each entry raises count. A count argument then overrides it, so the count can differ from the
  // entries, for example 9 with none filled.
  for (const auto& e : entries) s.entries[s.count++] = e;
  if (count >= 0) s.count = static_cast<uint8_t>(count);
  return s;
}

TEST(CirculationSchedule, UpdatePayloadsAndLimits) {
  const auto two = circulation({{7, 30, QVBIDI_CIRCULATION_LONG}, {23, 5, QVBIDI_CIRCULATION_NORMAL}});
  // A 4-byte count comes first, then 4 bytes per entry: kind, 00, hour, minute. 7:30 long becomes
  // 02 00 07 1E.
  EXPECT_EQ(UpdateCirculationSchedule(two).CreateRequestPayload(), hex("02 00 00 00 02 00 07 1E 01 00 17 05"));
  const auto empty = circulation({});
  // An empty schedule is sent as a count of 1 with one entry whose hour and minute are FF.
  EXPECT_EQ(UpdateCirculationSchedule(empty).CreateRequestPayload(), hex("01 00 00 00 01 00 FF FF"));
  auto eight = circulation({}, 8);
  for (auto& e : eight.entries) e = {23, 59, 2};
  // 4 + 8 × 4 = 36 bytes for eight entries.
  EXPECT_EQ(payloadOf(UpdateCirculationSchedule(eight))->size(), 36u);

  int code = 0;
  // Each case is refused: count 9, kind 3, hour 24, minute 60, and the same time given twice.
  for (const auto& bad : {circulation({}, 9), circulation({{1, 0, 3}}), circulation({{24, 0, 1}}),
                          circulation({{0, 60, 1}}), circulation({{1, 0, 1}, {1, 0, 0}})}) {
    EXPECT_EQ(payloadOf(UpdateCirculationSchedule(bad), &code), std::nullopt);
    EXPECT_EQ(code, kRefused);
  }
}

TEST(CirculationSchedule, FetchAndJson) {
  const Bytes answer = hex("00 00 00 00 02 00 00 00 02 00 07 1E 01 00 17 05");
  // The answer is the 4-byte result followed by the same layout the update sends.
  const auto two = FetchCirculationSchedule().ParseResponse(answer);
  EXPECT_EQ(two.payload.count, 2);
  EXPECT_EQ(jsonText(two.payload), R"({"07:30":"long","23:05":"normal"})");
  EXPECT_EQ(codeOf([&] { FetchCirculationSchedule().ParseResponse(Bytes(answer.begin(), answer.end() - 1)); }), 1006);

  const auto empty = FetchCirculationSchedule().ParseResponse(hex("00 00 00 00 01 00 00 00 01 00 FF FF"));
  EXPECT_EQ(empty.payload.count, 0);
  EXPECT_EQ(jsonText(empty.payload), "{}");
  // A count of 0 parses even without any entry bytes.
  EXPECT_EQ(FetchCirculationSchedule().ParseResponse(zeros(8)).payload.count, 0);

  // A bad kind is refused with 1000, while a bad count, hour, minute or a short answer fails with
  // 1006.
  const std::pair<const char*, int> bad[] = {
      {"00 00 00 00 09 00 00 00", 1006},                  // count 9
      {"00 00 00 00 01 00 00 00 03 00 01 00", kRefused},  // kind 3
      {"00 00 00 00 01 00 00 00 01 00 18 00", 1006},      // hour 24
      {"00 00 00 00 01 00 00 00 01 00 01 3C", 1006},      // minute 60
      {"00 00 00 00 00 00 00", 1006},                     // 7 bytes
  };
  for (const auto& [bytes, want] : bad) {
    EXPECT_EQ(codeOf([&] { FetchCirculationSchedule().ParseResponse(hex(bytes)); }), want) << bytes;
  }
  // Same time twice: the later entry's kind.
  EXPECT_EQ(jsonText(FetchCirculationSchedulePayload{circulation({{7, 30, 1}, {7, 30, 2}, {8, 0, 9}})}),
            R"({"07:30":"long","08:00":""})");
}

qvbidi_humidify_schedule_tag humidify(std::initializer_list<qvbidi_humidify_schedule_entry_tag> entries,
                                      int count = -1) {
  qvbidi_humidify_schedule_tag s{};
  // Same pattern as the circulation helper, with one entry per slot and an optional count
  // override.
  for (const auto& e : entries) s.entries[s.count++] = e;
  if (count >= 0) s.count = static_cast<uint8_t>(count);
  return s;
}

TEST(HumidifySchedule, UpdatePayloadsAndLimits) {
  const auto one = humidify({{1, 9, 0, 10, 30}, {6, 255, 255, 23, 59}});
  // An 8-byte header holds the count, then an 8-byte slot per entry: 01, day, start hour, start
  // minute, end hour, end minute, then two zeros.
  EXPECT_EQ(UpdateHumidifySchedule(one).CreateRequestPayload(),
            hex("02 00 00 00 00 00 00 00 01 01 09 00 0A 1E 00 00 01 06 FF FF 17 3B 00 00"));
  const auto empty = humidify({});
  EXPECT_EQ(UpdateHumidifySchedule(empty).CreateRequestPayload(),
            hex("01 00 00 00 00 00 00 00 01 FF 00 00 00 00 00 00"));
  const auto none = humidify({{255, 255, 255, 255, 255}});
  // An entry with every field 255 is accepted, giving one slot: 8 + 8 = 16 bytes.
  EXPECT_EQ(payloadOf(UpdateHumidifySchedule(none))->size(), 16u);

  int code = 0;
  for (const auto& bad : {humidify({}, 8), humidify({{0, 24, 0, 1, 0}}), humidify({{7, 1, 0, 1, 0}}),
                          humidify({{0, 1, 60, 1, 0}}), humidify({{0, 1, 0, 1, 0}, {0, 1, 0, 1, 254}})}) {
    // Each of the five cases is refused with 1000, and no payload is built.
    EXPECT_EQ(payloadOf(UpdateHumidifySchedule(bad), &code), std::nullopt);
    EXPECT_EQ(code, kRefused);
  }
}

// A 64-byte answer: the result, bytes 4-7, then the seven slots.
Bytes humidifyAnswer(std::initializer_list<Bytes> slots) {
  Bytes answer = zeros(8);
  for (const Bytes& slot : slots) answer.insert(answer.end(), slot.begin(), slot.end());
  // The answer is padded to 64 bytes: an 8-byte header and seven 8-byte slots.
  answer.resize(64, 0);
  return answer;
}

TEST(HumidifySchedule, FetchAndJson) {
  // A first slot with day FF reads as an empty schedule.
  const auto empty = FetchHumidifySchedule().ParseResponse(humidifyAnswer({hex("01 FF 00 00 00 00 00 00")}));
  EXPECT_EQ(empty.payload.count, 0);
  EXPECT_EQ(jsonText(empty.payload), "{}");

  const auto week = FetchHumidifySchedule().ParseResponse(
      humidifyAnswer({hex("01 00 08 00 09 00 00 00"), hex("01 01 09 00 0A 1E 00 00"), hex("01 02 09 00 FF 00 00 00"),
                      hex("01 03 FF FF FF FF 00 00"), hex("01 04 00 00 00 00 00 00"), hex("01 05 17 3B 00 00 00 00"),
                      hex("01 06 0C 00 0D 00 00 00")}));
  EXPECT_EQ(week.payload.count, 7);
  // An FF hour prints as an empty time, so an FF start and end give ",".
  EXPECT_EQ(jsonText(week.payload), R"({"0":"08:00,09:00","1":"09:00,10:30","2":"09:00,","3":",","4":"00:00,00:00",)"
                                    R"("5":"23:59,00:00","6":"12:00,13:00"})");

  EXPECT_EQ(codeOf([] { FetchHumidifySchedule().ParseResponse(zeros(63)); }), 1006);
  // Day 7 is refused with 1000, while start hour 24 fails with 1006.
  EXPECT_EQ(codeOf([] { FetchHumidifySchedule().ParseResponse(humidifyAnswer({hex("01 07 00 00 00 00 00 00")})); }),
            kRefused);
  EXPECT_EQ(codeOf([] { FetchHumidifySchedule().ParseResponse(humidifyAnswer({hex("01 00 18 00 00 00 00 00")})); }),
            1006);
}

TEST(HumidifySchedule, ExtensionLevels) {
  EXPECT_EQ(UpdateHumidifyExtension(3).CreateRequestPayload(), hex("03 00 00 00 00 00 00 00"));
  // 0x101 is refused even though its low byte is 1, so the level is checked at its full width.
  for (qvbidi_humidify_extension_t level : {0u, 4u, 0x101u}) {
    EXPECT_EQ(codeOf([&] { UpdateHumidifyExtension(level).CreateRequestPayload(); }), kRefused) << level;
  }
  // A 4-byte result is followed by a one-byte level. Level 0, level 4, or a missing level byte
  // each fail with 1006.
  const auto two = FetchHumidifyExtension().ParseResponse(hex("00 00 00 06 02"));
  EXPECT_EQ(two.result, 6u);
  EXPECT_EQ(two.level, 2u);
  EXPECT_EQ(codeOf([] { FetchHumidifyExtension().ParseResponse(hex("00 00 00 00 00")); }), 1006);
  EXPECT_EQ(codeOf([] { FetchHumidifyExtension().ParseResponse(hex("00 00 00 00 04 00 00 00")); }), 1006);
  EXPECT_EQ(codeOf([] { FetchHumidifyExtension().ParseResponse(hex("00 00 00 00")); }), 1006);
}

}  // namespace
}  // namespace QvBidi::commands
