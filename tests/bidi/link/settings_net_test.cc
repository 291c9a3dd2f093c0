// The setting commands against the printer emulator through the job client,
// each test on its own loopback address: every command goes out behind the
// maintenance-mode request with its payload byte for byte in the emulator's
// log, and every update reads back through its fetch.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "bidi/link/CirculationSchedule.h"
#include "bidi/link/HumidifySchedule.h"
#include "bidi/link/adjustment_commands.h"
#include "bidi/link/job_client.h"
#include "bidi/link/local_time_commands.h"
#include "bidi/link/network_commands.h"
#include "bidi/link/network_connector.h"
#include "bidi/link/wire_fixture.h"
#include "emulator/emulator_fixture.h"
#include "support/loopback.h"

namespace QvBidi::commands {
namespace {

using qvr::test::Bytes;
using qvr::test::hex;
using qvr::test::loopback;
using qvr::test::PrinterEmulator;
using Json = nlohmann::json;

// Each byte becomes two lowercase hex digits, high nibble first, so {0x0A, 0xFF} gives "0aff" and
// an empty input gives "". This is the text form the emulator's log uses for payloads.
std::string lowerHex(const Bytes& bytes) {
  std::string text;
  for (uint8_t b : bytes) text += "0123456789abcdef"[b >> 4], text += "0123456789abcdef"[b & 15];
  return text;
}

// Sends one command and parses its answer; the emulator must have logged
// exactly one job of the maintenance-mode request then this command's
// payload, with no violation and nothing unhandled.
class Printer {
 public:
  explicit Printer(const std::string& address) : emulator_(address) {}
  // The emulator counts as running only while its problem text is empty, which is why every test
  // asserts this before sending.
  bool running() const { return emulator_.problem().empty(); }

  // The return type follows the command's ParseResponse: update commands give a plain result word,
  // while fetches and StartPrint give a struct carrying a result and fields.
  template <typename T>
  auto send(const T& command) {
    // Pre-incrementing means the first job in a test gets id 1801, and every later send gets the
    // next id.
    const Qvr2RequestJob job = CreateRequestJob(++jobId_, command);
    // A new client and connector are built on every send, so no connection state carries from one
    // command to the next.
    QvrJobClient client(std::make_unique<communications::mac::NetworkConnector>(emulator_.address()));
    const auto answers = client.Request(job);
    // The log is read and then cleared, so the next send's checks see only its own job.
    const auto log = emulator_.log();
    emulator_.clearLog();
    EXPECT_EQ(log.size(), 1u);
    if (log.size() == 1) {
      // The job must carry two commands in order: code 22 with eight zero bytes, then this
      // command's request id with the payload taken from the job's last command.
      const Json want = {
          {{"code", 22}, {"payload", lowerHex(Bytes(8, 0))}},
          {{"code", T::kDefinition.RequestID()}, {"payload", lowerHex(job.commands.back().command.payload)}}};
      EXPECT_EQ(log[0]["commands"], want);
      EXPECT_EQ(log[0]["violations"], Json::array());
      EXPECT_FALSE(log[0].contains("unhandled")) << log[0].dump();
    }
    // The answers are parsed only after the log checks, so a mismatch on the wire is still
    // reported even when parsing succeeds.
    return ParseResponse(command, answers);
  }

  // This reads the emulator's scenario state, which is where the tests check what each update
  // actually stored.
  Json scenario() { return emulator_.admin({{"op", "state"}})["state"]["scenario"]; }
  // A reply without an "ok" field counts as false, so the expectation fails.
  void set(const Json& values) { EXPECT_TRUE(emulator_.admin({{"op", "state"}, {"set", values}}).value("ok", false)); }

 private:
  PrinterEmulator emulator_;
  // Each Printer numbers its jobs independently, starting just after this value.
  uint32_t jobId_ = 1800;
};

template <typename T>
std::string jsonText(const T& value) {
  // An indent of -1 dumps the JSON on one compact line, and the space fill character is not used.
  // Object keys come out sorted, as the expected texts assume.
  Json j;
  to_json(j, value);
  return j.dump(-1, ' ');
}

TEST(SettingsOnTheWire, AdjustmentsArriveByteForByte) {
  Printer printer(loopback(118));
  ASSERT_TRUE(printer.running());
  const Resolution r1{1};
  const PrintHead special = PrintHead::Special;
  const PrintHeadIndex i1{1};
  // Update commands answer with a result word alone, and 0 means accepted.
  EXPECT_EQ(printer.send(UpdateSameHeadsAlignment(r1, special, -3)), 0u);
  EXPECT_EQ(printer.send(UpdateSameHeadsAlignment(Resolution{0}, PrintHead::White)), 0u);
  EXPECT_EQ(printer.send(UpdateWhiteColorAlignment(r1, 5, -6)), 0u);
  EXPECT_EQ(printer.send(UpdateWhiteSpecialAlignment(Resolution{0}, 7, 8)), 0u);
  EXPECT_EQ(printer.send(UpdateFiringAdjustment(r1, special, 1, 2, 3, 4)), 0u);
  EXPECT_EQ(printer.send(UpdateFiringAdjustmentWithIndex(r1, special, i1)), 0u);
  EXPECT_EQ(printer.send(UpdateVRatingAdjustment(special, 9, 10)), 0u);
  EXPECT_EQ(printer.send(UpdateVRating(QVBIDI_PRINT_HEAD_WHITE, 17)), 0u);
  EXPECT_EQ(printer.send(UpdateVRatingWithIndex(special, i1, 12)), 0u);
  EXPECT_EQ(printer.send(UpdatePrintHeadSeialNumber(QVBIDI_PRINT_HEAD_COLOR, "AB123")), 0u);
  EXPECT_EQ(printer.send(UpdatePrintHeadSeialNumberWithIndex(special, i1, "12345678")), 0u);
  EXPECT_EQ(printer.send(UpdateCarriageRoundTripMisalignmentCorrection(-1, 1)), 0u);
  EXPECT_EQ(printer.send(UpdateBeltPitchPrintHeadLengthCorrection(1, 2, 3, 4)), 0u);
  EXPECT_EQ(printer.send(UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll()), 0u);
  EXPECT_EQ(printer.send(ExecuteCarriageSpeedAdjustment(true)), 0u);
  EXPECT_EQ(printer.send(PushButton(3)), 0u);
  EXPECT_EQ(printer.send(AdjustPlatenHeight(2, QVBIDI_PLATEN_HEIGHT_TIMING_NOW)), 0u);
  EXPECT_EQ(printer.send(DrivePlatenUnit(1)), 0u);

  const uint8_t data[] = {0x10, 0x20, 0x30};
  // The returned value grows by one for each StartPrint sent to the same emulator: the first gives
  // 1 and the second gives 2.
  EXPECT_EQ(printer.send(StartPrint(data, sizeof data)).value, 1u);
  const auto second = printer.send(StartPrint(data, sizeof data));
  EXPECT_EQ(second.result, 0u);
  EXPECT_EQ(second.value, 2u);

  // Kept per command and per target it names.
  const Json adjustments = printer.scenario()["adjustments"];
  EXPECT_EQ(adjustments["157"], Json({{"r1 h2", "010200fd00000000"}, {"r0 h1", "0001010000000000"}}));
  // The 0c near the end is the 12 sent with the special head and index 1, stored under "h2 i1".
  EXPECT_EQ(adjustments["49"]["h2 i1"],
            "0000000200000001000000"
            "0c00000000");
}

TEST(SettingsOnTheWire, NetworkAndIdentity) {
  Printer printer(loopback(119));
  ASSERT_TRUE(printer.running());
  const qvbidi_ipv4_address_set_tag set{{192, 168, 0, 10}, {255, 255, 255, 0}, {192, 168, 0, 1}};
  EXPECT_EQ(printer.send(UpdateIpv4Address(set)), 0u);
  EXPECT_EQ(printer.scenario()["ipv4_address_set"], "c0a8000affffff00c0a80001");

  // The method goes to 1 and then back to 0, so the second fetch proves the value really changed
  // rather than showing a default.
  for (qvbidi_ip_address_configuration_t method : {1u, 0u}) {
    EXPECT_EQ(printer.send(UpdateIpAddressConfiguration(method)), 0u);
    const auto fetched = printer.send(FetchIpAddressConfiguration());
    EXPECT_EQ(fetched.result, 0u);
    EXPECT_EQ(fetched.method, method);
  }

  EXPECT_EQ(printer.send(UpdateHostName("qvr-1")), 0u);
  // The fetched name is a fixed 32 bytes: the 5 characters of "qvr-1" followed by 27 NUL bytes.
  EXPECT_EQ(printer.send(FetchHostName()).name, std::string("qvr-1") + std::string(27, '\0'));
  const std::string forty(40, 'n');
  EXPECT_EQ(printer.send(UpdateHostName(forty)), 0u);
  // A 40-character name comes back cut to its first 32 characters.
  EXPECT_EQ(printer.send(FetchHostName()).name, std::string(32, 'n'));

  // The identity is set directly through the emulator's admin channel, and only the fetch goes
  // over the wire.
  printer.set(
      {{"identity",
        {{"digits_18_code", "QV7M12345678901234"}, {"serial_number", "SN-9"}, {"mac_address", "0a:0b:0c:0d:0e:0f"}}}});
  const auto ids = printer.send(FetchIdentifiers());
  EXPECT_EQ(ids.result, 0u);
  // Keys are sorted, so mac_address comes before serial_number.
  EXPECT_EQ(jsonText(ids.identifiers),
            R"({"digits_18_code":"QV7M12345678901234","mac_address":"0a:0b:0c:0d:0e:0f","serial_number":"SN-9"})");
}

TEST(SettingsOnTheWire, LocalTimeUnderJst) {
  Printer printer(loopback(120));
  ASSERT_TRUE(printer.running());
  // This is 32400 seconds, the same offset the fetch must report below.
  printer.set({{"utc_offset", 9 * 3600}});
  // getenv returns null when TZ is unset, and saved records that case so it can be restored
  // exactly.
  const char* old = std::getenv("TZ");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  // tzset must follow setenv so that local-time conversions in the process pick up JST-9, which is
  // nine hours ahead of UTC in POSIX zone notation.
  setenv("TZ", "JST-9", 1);
  tzset();
  const std::time_t now = std::time(nullptr);
  const uint32_t result = printer.send(UpdateLocalTime(now));
  // The zone is restored right after the send, before any expectation, so later tests in the
  // process see the original zone. If TZ was unset before, it is removed again.
  if (saved) {
    setenv("TZ", saved->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  EXPECT_EQ(result, 0u);

  const auto fetched = printer.send(FetchLocalTime());
  EXPECT_EQ(fetched.result, 0u);
  EXPECT_EQ(fetched.payload.utcOffset, 32400);
  // Up to 2 seconds of drift is allowed between taking now and the fetch reading it back.
  EXPECT_LE(std::abs(static_cast<long long>(fetched.payload.utcTime - now)), 2);
}

TEST(SettingsOnTheWire, SchedulesReadBack) {
  Printer printer(loopback(121));
  ASSERT_TRUE(printer.running());
  qvbidi_circulation_schedule_tag circulation{};
  circulation.count = 2;
  circulation.entries[0] = {7, 30, QVBIDI_CIRCULATION_LONG};
  circulation.entries[1] = {23, 5, QVBIDI_CIRCULATION_NORMAL};
  EXPECT_EQ(printer.send(UpdateCirculationSchedule(circulation)), 0u);
  // Entries come back keyed "HH:MM" with mode names, so {7, 30, long} becomes "07:30":"long".
  EXPECT_EQ(jsonText(printer.send(FetchCirculationSchedule()).payload), R"({"07:30":"long","23:05":"normal"})");
  // A zero-initialised schedule has count 0, and sending it clears the stored entries.
  const qvbidi_circulation_schedule_tag noCirculation{};
  EXPECT_EQ(printer.send(UpdateCirculationSchedule(noCirculation)), 0u);
  EXPECT_EQ(printer.send(FetchCirculationSchedule()).payload.count, 0);

  // The maintenance utility's week: entry i is weekday i.
  qvbidi_humidify_schedule_tag week{};
  week.count = 7;
  // Every day runs from 09:00 to 10:30, except weekday 3, whose end minute is 255. That day reads
  // back as "09:00," with the end left out.
  for (uint8_t d = 0; d < 7; ++d) week.entries[d] = {d, 9, 0, 10, static_cast<uint8_t>(d == 3 ? 255 : 30)};
  EXPECT_EQ(printer.send(UpdateHumidifySchedule(week)), 0u);
  const auto fetched = printer.send(FetchHumidifySchedule());
  EXPECT_EQ(fetched.payload.count, 7);
  EXPECT_EQ(jsonText(fetched.payload), R"({"0":"09:00,10:30","1":"09:00,10:30","2":"09:00,10:30","3":"09:00,",)"
                                       R"("4":"09:00,10:30","5":"09:00,10:30","6":"09:00,10:30"})");
  const qvbidi_humidify_schedule_tag noHumidify{};
  EXPECT_EQ(printer.send(UpdateHumidifySchedule(noHumidify)), 0u);
  EXPECT_EQ(printer.send(FetchHumidifySchedule()).payload.count, 0);

  // The level goes to 3 and then to 1, so each read-back has to reflect the latest update.
  for (qvbidi_humidify_extension_t level : {3u, 1u}) {
    EXPECT_EQ(printer.send(UpdateHumidifyExtension(level)), 0u);
    EXPECT_EQ(printer.send(FetchHumidifyExtension()).level, level);
  }
}

}  // namespace
}  // namespace QvBidi::commands
