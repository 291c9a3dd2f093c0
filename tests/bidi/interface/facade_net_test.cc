// The facade against the printer emulator, each test on its own loopback
// address: every operation's request as the printer receives it (code,
// maintenance-mode request, payload bytes), its result form, and how the
// frame treats answers that are repeated, missing, short or unsuccessful.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "bidi/interface/bidi.h"
#include "bidi/interface/job_id.h"
#include "bidi/link/CirculationSchedule.h"
#include "bidi/link/HumidifySchedule.h"
#include "bidi/link/error.h"
#include "bidi/link/local_time_commands.h"
#include "bidi/link/wire_fixture.h"
#include "emulator/emulator_fixture.h"
#include "support/loopback.h"

namespace QvBidi {
namespace {

using commands::PrintHead;
using commands::PrintHeadIndex;
using commands::Resolution;
using qvr::test::Bytes;
using qvr::test::loopback;
using qvr::test::PrinterEmulator;
using Json = nlohmann::json;

// While a FacadeNet exists, every request carries this id, and answer() puts the same id on each
// scripted job.
constexpr uint32_t kJobId = 0x00515151;
uint32_t fixedJobId() {
  return kJobId;
}

// Two lowercase hex digits per byte, high nibble first: 0xC0 gives "c0". Logged payloads are
// compared in this form.
std::string hexOf(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) text += {digits[b >> 4], digits[b & 15]};
  return text;
}

// n zero bytes in hex form, which is 2n characters: zeros(8) is 16 zeros.
std::string zeros(std::size_t n) {
  return std::string(2 * n, '0');
}

// The outcome of a call: the error code, or 0 and the returned text.
struct Outcome {
  int code = 0;
  // Stays null on success. On failure it holds Error::Message(), which may itself be null, as the
  // refusal check below expects.
  const char* message = nullptr;
  std::string text;
};

// Runs call and keeps its text, or the Error's code and message. Exceptions of other types pass
// through.
Outcome run(const std::function<std::string()>& call) {
  Outcome outcome;
  try {
    outcome.text = call();
  } catch (const Error& e) {
    outcome.code = static_cast<int>(e.Code());
    outcome.message = e.Message();
  }
  return outcome;
}

// One emulator, the facade on its address and the job id fixed so that
// scripted answers carry it.
class FacadeNet {
 public:
  // Members are built in declaration order: the emulator, the network printer on its address, the
  // Bidi on that printer, and last the job id swap. The destructor puts the previous source back.
  explicit FacadeNet(const std::string& address)
      : emulator_(address),
        printer_(SystemPrinter::FromNetworkAddress(address)),
        bidi_(*printer_),
        previous_(detail::SetJobIdSource(&fixedJobId)) {}
  ~FacadeNet() { detail::SetJobIdSource(previous_); }

  bool running() const { return emulator_.problem().empty(); }
  const Bidi& bidi() const { return bidi_; }
  PrinterEmulator& emulator() { return emulator_; }

  // The next request is answered with these answer jobs, as they are.
  void answerWith(std::initializer_list<Bytes> jobs) {
    // Each job is framed by wrap and the frames are joined, so one request can be answered by
    // several jobs in a row.
    Bytes wire;
    for (const Bytes& job : jobs) {
      const Bytes wrapped = qvr::test::wrap(job);
      wire.insert(wire.end(), wrapped.begin(), wrapped.end());
    }
    // The joined bytes go out as one raw fault on the job channel, in place of the emulator's own
    // reply.
    emulator_.addFault({{"channel", "job"}, {"kind", "raw"}, {"hex", hexOf(wire)}});
  }

  // -1 when the emulator's state has no job counter.
  int connections() { return emulator_.admin({{"op", "state"}})["state"]["connections"].value("job", -1); }

 private:
  PrinterEmulator emulator_;
  std::unique_ptr<Printer> printer_;
  Bidi bidi_;
  detail::JobIdSource previous_;
};

// An answer job carrying kJobId, the id every request in this file is sent with.
Bytes answer(std::initializer_list<qvr::test::WireCommand> commands) {
  return qvr::test::handJob(kJobId, commands);
}

// A 16-byte answer: result word, value word, zeros.
Bytes words(uint32_t result, uint32_t value = 0) {
  // 16 bytes: result word, value word and eight zero bytes. words(0, 11) reports success with the
  // value 11.
  return qvr::test::cat({qvr::test::be32(result), qvr::test::be32(value), Bytes(8, 0)});
}

bool compactObject(const std::string& text) {
  // Parses without throwing, so text that is not JSON is just not an object. Equality with dump()
  // means the text is already in nlohmann's compact form: no spaces, and keys in the order dump
  // writes them.
  const Json j = Json::parse(text, nullptr, false);
  return j.is_object() && j.dump() == text;
}

// One operation: how to call it, the request code, whether maintenance mode 22 comes before it in
// the same job, the payload as logged, and a check of the returned text.
struct Row {
  const char* name;
  std::function<std::string(const Bidi&)> call;
  uint16_t code;
  bool maintenance;
  std::string payload;  // hex, as the printer received it
  std::function<bool(const std::string&)> result;
};

// Fits a void operation to the string-returning call of a Row. Its text is always empty.
std::string none(const std::function<void()>& f) {
  f();
  return "";
}

// Every row runs against the emulator's own answers, with no faults. Rows that read a setting back
// rely on the row that wrote it coming earlier: humidify extension 2, configuration 1 and the host
// name.
TEST(FacadeOnTheWire, EveryOperationSendsItsCommandAndFormsItsResult) {
  FacadeNet net(loopback(170));
  ASSERT_TRUE(net.running());

  // A fixed time keeps the UpdateLocalTime payload the same on every run. Its expected bytes come
  // from the command class itself.
  const std::time_t now = 1'700'000'000;
  qvbidi_circulation_schedule_tag circulation{};
  circulation.count = 1;
  // One LONG entry. The schedule's expected payload is built by the same command class, so this
  // row checks the code and the framing.
  circulation.entries[0].kind = QVBIDI_CIRCULATION_LONG;
  qvbidi_humidify_schedule_tag humidify{};
  // Address, mask and gateway, sent as the 12 bytes c0a80114 ffffff00 c0a80101, one byte per octet
  // in order.
  const qvbidi_ipv4_address_set_tag addresses{{192, 168, 1, 20}, {255, 255, 255, 0}, {192, 168, 1, 1}};
  static const uint8_t printData[] = {1, 2, 3};
  const auto isEmpty = [](const std::string& r) { return r.empty(); };
  const auto isNumber = [](const std::string& r) { return !r.empty() && r.find_first_not_of("0123456789") == r.npos; };
  // Resolution and index values 0 and 1 appear as the bytes 00 and 01 in the payloads below.
  const auto r0 = Resolution{0}, r1 = Resolution{1};
  const auto i0 = PrintHeadIndex{0}, i1 = PrintHeadIndex{1};

  // Signed values are sent as one two's-complement byte: -1 ff, -2 fe, -3 fd, -4 fc, -5 fb. The
  // host name's 7 bytes are padded to 32, StartPrint's 3 data bytes to 8, and carriage and platen
  // payloads fill 16 bytes. The four firing values are placed in a different byte order for each
  // head, and each row pins those bytes exactly. ExecuteMaintenanceMode is itself code 22, and
  // FetchInkCartridgeStatus sends no maintenance request, so both have maintenance false.
  const Row rows[] = {
      {"ExecuteMaintenanceMode", [](const Bidi& b) { return none([&] { b.ExecuteMaintenanceMode(); }); }, 22, false,
       zeros(8), isEmpty},
      {"FetchPrinterStatus", [](const Bidi& b) { return b.FetchPrinterStatus(); }, 27, true, zeros(8), compactObject},
      {"FetchFirmwareVersion", [](const Bidi& b) { return b.FetchFirmwareVersion(); }, 27, true, "05" + zeros(7),
       compactObject},
      {"FetchFirmwareVersionForQvr7", [](const Bidi& b) { return b.FetchFirmwareVersionForQvr7(); }, 27, true,
       "05" + zeros(7), compactObject},
      {"UpdateLocalTime", [&](const Bidi& b) { return none([&] { b.UpdateLocalTime(now); }); }, 128, true,
       hexOf(commands::UpdateLocalTime(now).CreateRequestPayload()), isEmpty},
      {"FetchLocalTime", [](const Bidi& b) { return b.FetchLocalTime(); }, 129, true, zeros(8), compactObject},
      {"UpdateCirculationSchedule",
       [&](const Bidi& b) { return none([&] { b.UpdateCirculationSchedule(circulation); }); }, 130, true,
       hexOf(commands::UpdateCirculationSchedule(circulation).CreateRequestPayload()), isEmpty},
      {"FetchCirculationSchedule", [](const Bidi& b) { return b.FetchCirculationSchedule(); }, 131, true, zeros(8),
       compactObject},
      {"UpdateHumidifySchedule", [&](const Bidi& b) { return none([&] { b.UpdateHumidifySchedule(humidify); }); }, 153,
       true, hexOf(commands::UpdateHumidifySchedule(humidify).CreateRequestPayload()), isEmpty},
      {"FetchHumidifySchedule", [](const Bidi& b) { return b.FetchHumidifySchedule(); }, 154, true, zeros(8),
       compactObject},
      {"UpdateHumidifyExtension",
       [](const Bidi& b) { return none([&] { b.UpdateHumidifyExtension(QVBIDI_HUMIDIFY_EXTENSION_2); }); }, 155, true,
       "02" + zeros(7), isEmpty},
      {"FetchHumidifyExtension", [](const Bidi& b) { return std::to_string(b.FetchHumidifyExtension()); }, 156, true,
       zeros(8), [](const std::string& r) { return r == "2"; }},
      {"UpdateIpAddressConfiguration", [](const Bidi& b) { return none([&] { b.UpdateIpAddressConfiguration(1); }); },
       76, true, "00000001" + zeros(4), isEmpty},
      {"FetchIpAddressConfiguration", [](const Bidi& b) { return std::to_string(b.FetchIpAddressConfiguration()); }, 77,
       true, zeros(8), [](const std::string& r) { return r == "1"; }},
      {"UpdateIpv4Address", [&](const Bidi& b) { return none([&] { b.UpdateIpv4Address(addresses); }); }, 65, true,
       "c0a80114ffffff00c0a80101", isEmpty},
      {"UpdateHostName", [](const Bidi& b) { return none([&] { b.UpdateHostName("qvr-lab"); }); }, 74, true,
       "7176722d6c6162" + zeros(25), isEmpty},
      {"FetchHostName", [](const Bidi& b) { return b.FetchHostName(); }, 75, true, zeros(8),
       [](const std::string& r) { return r == std::string("qvr-lab") + std::string(25, '\0'); }},
      {"FetchSerialNumber", [](const Bidi& b) { return b.FetchSerialNumber(); }, 108, true, zeros(8),
       [](const std::string& r) { return !r.empty() && r.front() != '{'; }},
      {"FetchIdentifiers", [](const Bidi& b) { return b.FetchIdentifiers(); }, 108, true, zeros(8), compactObject},
      {"FetchInkVersions", [](const Bidi& b) { return b.FetchInkVersions(); }, 168, true, zeros(8),
       [](const std::string& r) { return Json::parse(r, nullptr, false).is_array(); }},
      {"FetchInkVersionsRaw", [](const Bidi& b) { return hexOf(b.FetchInkVersionsRaw()); }, 168, true, zeros(8),
       [](const std::string& r) { return !r.empty(); }},
      {"FetchInkCartridgeStatus", [](const Bidi& b) { return b.FetchInkCartridgeStatus(); }, 142, false, zeros(8),
       compactObject},
      {"UpdatePrintHeadSeialNumber",
       [](const Bidi& b) { return none([&] { b.UpdatePrintHeadSeialNumber(1, "AB12"); }); }, 136, true,
       "00000001"
       "41423132" +
           zeros(4),
       isEmpty},
      {"UpdatePrintHeadSeialNumberWithIndex",
       [&](const Bidi& b) {
         // The WithIndex words are White as 1, index 1, then AB12 padded to 8 bytes. The VRating
         // row below sends Special as 2.
         return none([&] { b.UpdatePrintHeadSeialNumberWithIndex(PrintHead::White, i1, "AB12"); });
       },
       50, true,
       "00000001"
       "00000001"
       "41423132" +
           zeros(4),
       isEmpty},
      {"UpdateVRating", [](const Bidi& b) { return none([&] { b.UpdateVRating(1, 17); }); }, 72, true,
       "0000000100000011", isEmpty},
      {"UpdateVRatingWithIndex",
       [&](const Bidi& b) { return none([&] { b.UpdateVRatingWithIndex(PrintHead::Special, i1, 5); }); }, 49, true,
       "000000020000000100000005" + zeros(4), isEmpty},
      {"UpdateVRatingAdjustment",
       [](const Bidi& b) { return none([&] { b.UpdateVRatingAdjustment(PrintHead::White, -1, 2); }); }, 116, true,
       "0100ff02" + zeros(4), isEmpty},
      {"ResetVRatingAdjustment",
       [](const Bidi& b) { return none([&] { b.ResetVRatingAdjustment(PrintHead::Special); }); }, 116, true,
       "0201" + zeros(6), isEmpty},
      {"UpdateColorFiringAdjustment",
       [&](const Bidi& b) { return none([&] { b.UpdateColorFiringAdjustment(r1, 1, 2, 3, 4); }); }, 46, true,
       "0100000402010300", isEmpty},
      {"UpdateColorFiringAdjustmentWithIndex",
       [&](const Bidi& b) { return none([&] { b.UpdateColorFiringAdjustmentWithIndex(r1, i1, 1, 2, 3, 4); }); }, 48,
       true, "0100010004020103", isEmpty},
      {"UpdateWhiteFiringAdjustment",
       [&](const Bidi& b) { return none([&] { b.UpdateWhiteFiringAdjustment(r0, 1, 2, 3, 4); }); }, 46, true,
       "0001000104030200", isEmpty},
      {"UpdateWhiteFiringAdjustmentWithIndex",
       [&](const Bidi& b) { return none([&] { b.UpdateWhiteFiringAdjustmentWithIndex(r0, i1, 1, 2, 3, 4); }); }, 48,
       true, "0001010001040302", isEmpty},
      {"UpdateSpecialFiringAdjustmentWithIndex",
       [&](const Bidi& b) { return none([&] { b.UpdateSpecialFiringAdjustmentWithIndex(r1, i0, 1, 2, 3, -4); }); }, 48,
       true, "0102000001fc0302", isEmpty},
      {"ResetColorFiringAdjustment", [&](const Bidi& b) { return none([&] { b.ResetColorFiringAdjustment(r1); }); }, 46,
       true, "010001" + zeros(5), isEmpty},
      {"ResetColorFiringAdjustmentWithIndex",
       [&](const Bidi& b) { return none([&] { b.ResetColorFiringAdjustmentWithIndex(r1, i1); }); }, 48, true,
       "01000101" + zeros(4), isEmpty},
      {"ResetWhiteFiringAdjustment", [&](const Bidi& b) { return none([&] { b.ResetWhiteFiringAdjustment(r0); }); }, 46,
       true, "000101" + zeros(5), isEmpty},
      {"ResetWhiteFiringAdjustmentWithIndex",
       [&](const Bidi& b) { return none([&] { b.ResetWhiteFiringAdjustmentWithIndex(r0, i0); }); }, 48, true,
       "00010001" + zeros(4), isEmpty},
      {"ResetSpecialFiringAdjustmentWithIndex",
       [&](const Bidi& b) { return none([&] { b.ResetSpecialFiringAdjustmentWithIndex(r1, i1); }); }, 48, true,
       "01020101" + zeros(4), isEmpty},
      {"UpdateWhiteColorAlignment",
       [&](const Bidi& b) { return none([&] { b.UpdateWhiteColorAlignment(r1, 3, -3); }); }, 63, true,
       "010003fd" + zeros(4), isEmpty},
      {"ResetWhiteColorAlignment", [&](const Bidi& b) { return none([&] { b.ResetWhiteColorAlignment(r0); }); }, 63,
       true, "0001" + zeros(6), isEmpty},
      {"UpdateWhiteSpecialAlignment",
       [&](const Bidi& b) { return none([&] { b.UpdateWhiteSpecialAlignment(r0, -2, 5); }); }, 62, true,
       "0000fe05" + zeros(4), isEmpty},
      {"ResetWhiteSpecialAlignment", [&](const Bidi& b) { return none([&] { b.ResetWhiteSpecialAlignment(r1); }); }, 62,
       true, "0101" + zeros(6), isEmpty},
      {"UpdateColorHeadsAlignment", [&](const Bidi& b) { return none([&] { b.UpdateColorHeadsAlignment(r1, -5); }); },
       157, true, "010000fb" + zeros(4), isEmpty},
      {"UpdateWhiteHeadsAlignment", [&](const Bidi& b) { return none([&] { b.UpdateWhiteHeadsAlignment(r0, 6); }); },
       157, true, "00010006" + zeros(4), isEmpty},
      {"UpdateSpecialHeadsAlignment",
       [&](const Bidi& b) { return none([&] { b.UpdateSpecialHeadsAlignment(r1, 7); }); }, 157, true,
       "01020007" + zeros(4), isEmpty},
      {"ResetColorHeadsAlignment", [&](const Bidi& b) { return none([&] { b.ResetColorHeadsAlignment(r0); }); }, 157,
       true, "000001" + zeros(5), isEmpty},
      {"ResetWhiteHeadsAlignment", [&](const Bidi& b) { return none([&] { b.ResetWhiteHeadsAlignment(r1); }); }, 157,
       true, "010101" + zeros(5), isEmpty},
      {"ResetSpecialHeadsAlignment", [&](const Bidi& b) { return none([&] { b.ResetSpecialHeadsAlignment(r0); }); },
       157, true, "000201" + zeros(5), isEmpty},
      {"ExecuteCarriageSpeedAdjustment",
       [](const Bidi& b) { return none([&] { b.ExecuteCarriageSpeedAdjustment(true); }); }, 53, true, "01" + zeros(15),
       isEmpty},
      {"UpdateCarriageRoundTripMisalignmentCorrection",
       [](const Bidi& b) { return none([&] { b.UpdateCarriageRoundTripMisalignmentCorrection(-1, 1); }); }, 109, true,
       "00ff01" + zeros(5), isEmpty},
      {"ResetCarriageRoundTripMisalignmentCorrection",
       [](const Bidi& b) { return none([&] { b.ResetCarriageRoundTripMisalignmentCorrection(); }); }, 109, true,
       "01" + zeros(7), isEmpty},
      {"UpdateBeltPitchPrintHeadLengthCorrection",
       [](const Bidi& b) { return none([&] { b.UpdateBeltPitchPrintHeadLengthCorrection(1, -2, 3, -4); }); }, 114, true,
       "01fe03fc" + zeros(4), isEmpty},
      {"UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll",
       [](const Bidi& b) { return none([&] { b.UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll(1, -2, 3, -4); }); },
       118, true, "0001fe03fc" + zeros(3), isEmpty},
      {"UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll()",
       [](const Bidi& b) { return none([&] { b.UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll(); }); }, 118, true,
       "01" + zeros(7), isEmpty},
      {"EmulatePressingPushButton", [](const Bidi& b) { return none([&] { b.EmulatePressingPushButton(1); }); }, 162,
       true, "01" + zeros(7), isEmpty},
      {"StartPrint", [](const Bidi& b) { return std::to_string(b.StartPrint(printData, sizeof printData)); }, 137, true,
       "010203" + zeros(5), isNumber},
      {"AdjustPlatenHeight",
       [](const Bidi& b) { return none([&] { b.AdjustPlatenHeight(1, QVBIDI_PLATEN_HEIGHT_TIMING_NOW); }); }, 160, true,
       "0101" + zeros(14), isEmpty},
      {"DrivePlatenUnit", [](const Bidi& b) { return none([&] { b.DrivePlatenUnit(1); }); }, 161, true,
       "01" + zeros(15), isEmpty},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Any Error fails the row through its code. The text check prints the text as hex on failure,
    // so NUL bytes such as the host name's padding stay visible.
    const Outcome outcome = run([&] { return row.call(net.bidi()); });
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(row.result(outcome.text)) << hexOf(Bytes(outcome.text.begin(), outcome.text.end()));
    const auto log = net.emulator().log();
    net.emulator().clearLog();
    // Exactly one job per operation: the maintenance request, when sent, travels in the same job
    // as the command.
    ASSERT_EQ(log.size(), 1u);
    Json want = Json::array();
    // The expected list is maintenance mode 22 with eight zero bytes when the row asks for it,
    // followed by the row's own code and payload.
    if (row.maintenance) want.push_back({{"code", 22}, {"payload", zeros(8)}});
    want.push_back({{"code", row.code}, {"payload", row.payload}});
    EXPECT_EQ(log[0]["commands"], want);
    // The fixed id must be on the job, and the emulator must report no protocol violations and no
    // unhandled commands.
    EXPECT_EQ(log[0]["job_id"], kJobId);
    EXPECT_EQ(log[0]["violations"], Json::array());
    EXPECT_FALSE(log[0].contains("unhandled")) << log[0].dump();
  }
}

// The result comes from the answer under the command's answer code, 89 for StartPrint, not from
// the maintenance answer under 48.
TEST(FacadeOnTheWire, TheCommandsAnswerDecidesAndTheFirstOneCounts) {
  FacadeNet net(loopback(171));
  ASSERT_TRUE(net.running());
  static const uint8_t data[] = {9};
  const auto startPrint = [&] { return std::to_string(net.bidi().StartPrint(data, 1)); };

  // A refused maintenance mode does not matter when the command succeeded.
  net.answerWith({answer({{48, words(5)}, {89, words(0, 11)}})});
  // Maintenance answered with result 5 does not fail the call, because the value 11 under 89 is
  // what StartPrint returns.
  EXPECT_EQ(run(startPrint).text, "11");
  // Of two answers with the code, the first in the job, then the earlier job.
  net.answerWith({answer({{48, words(0)}, {89, words(0, 3)}, {89, words(0, 4)}})});
  // Two answers under 89 in one job: the first, value 3, is taken.
  EXPECT_EQ(run(startPrint).text, "3");
  net.answerWith({answer({{89, words(0, 5)}}), answer({{89, words(0, 6)}})});
  // Two jobs each with an 89 answer: the earlier job's value 5 wins.
  EXPECT_EQ(run(startPrint).text, "5");
  // Without the code, or with it too short: 1006.
  net.answerWith({answer({{48, words(0)}, {90, words(0, 1)}})});
  // Only an answer under 90 and none under 89 gives 1006.
  EXPECT_EQ(run(startPrint).code, 1006);
  // 15 bytes is one short of a 16-byte answer, which also gives 1006.
  net.answerWith({answer({{48, words(0)}, {89, Bytes(15, 0)}})});
  EXPECT_EQ(run(startPrint).code, 1006);
  // The printer's result is the error's code, without message.
  net.emulator().addFault({{"channel", "job"}, {"kind", "result"}, {"code", 137}, {"value", 7}});
  const Outcome refused = run(startPrint);
  EXPECT_EQ(refused.code, 7);
  EXPECT_EQ(refused.message, nullptr);
  // The printer's own answer gives the value word.
  EXPECT_TRUE(run(startPrint).text.find_first_not_of("0123456789") == std::string::npos);
}

TEST(FacadeOnTheWire, TextsAndBytesAsReceived) {
  FacadeNet net(loopback(172));
  ASSERT_TRUE(net.running());
  const Bidi& bidi = net.bidi();

  // The answer is a 4-byte result word then 32 bytes of name. The text keeps all 32 bytes,
  // trailing NULs included.
  net.answerWith({answer({{48, words(0)}, {64, qvr::test::cat({Bytes(4, 0), qvr::test::text("lab"), Bytes(29, 0)})}})});
  EXPECT_EQ(run([&] { return bidi.FetchHostName(); }).text, std::string("lab") + std::string(29, '\0'));

  // After the result word, the four version bytes give the JSON array, and the raw form gives just
  // those bytes without the result word.
  const Bytes inks = qvr::test::hex("00 00 00 00 01 02 03 04");
  net.answerWith({answer({{48, words(0)}, {168, inks}})});
  EXPECT_EQ(run([&] { return bidi.FetchInkVersions(); }).text, "[1,2,3,4]");
  net.answerWith({answer({{48, words(0)}, {168, inks}})});
  EXPECT_EQ(run([&] { return hexOf(bidi.FetchInkVersionsRaw()); }).text, "01020304");
  // A single version byte after the result is too short and gives 1006.
  net.answerWith({answer({{48, words(0)}, {168, qvr::test::hex("00 00 00 00 01")}})});
  EXPECT_EQ(run([&] { return bidi.FetchInkVersions(); }).code, 1006);

  // A serial number that is not UTF-8: the JSON form writes U+FFFD for each
  // bad byte, the text form hands the bytes over.
  const Bytes identifiers = qvr::test::cat({Bytes(4, 0), qvr::test::text("123456789012345678"),
                                            qvr::test::hex("51 56 FF FE 31"), Bytes(13, 0), Bytes(6, 0xAB)});
  // The answer: result word, the 18-digit code, a serial of 5 bytes and 13 zeros, then 6 bytes of
  // 0xAB that show up in neither result.
  net.answerWith({answer({{48, words(0)}, {60, identifiers}})});
  const nlohmann::json ids = nlohmann::json::parse(bidi.FetchIdentifiers());
  // In the JSON form FF and FE each become EF BF BD, and the zero padding is dropped.
  EXPECT_EQ(ids["serial_number"], "QV\xEF\xBF\xBD\xEF\xBF\xBD"
                                  "1");
  EXPECT_EQ(ids["digits_18_code"], "123456789012345678");
  net.answerWith({answer({{48, words(0)}, {60, identifiers}})});
  // The text form keeps FF and FE exactly as they came, still without the padding.
  EXPECT_EQ(bidi.FetchSerialNumber(),
            "QV\xFF\xFE"
            "1");
}

TEST(FacadeOnTheWire, BadArgumentsFailBeforeAnyConnection) {
  FacadeNet net(loopback(173));
  ASSERT_TRUE(net.running());
  // The job connection count taken here must be unchanged at the end, which shows that argument
  // checks run before any connection.
  const int before = net.connections();
  ASSERT_GE(before, 0);
  qvbidi_circulation_schedule_tag circulation{};
  circulation.count = 9;
  // A schedule count of 9, the 9-character serial and Resolution 2 are each refused with 1000.
  EXPECT_EQ(run([&] { return none([&] { net.bidi().UpdateCirculationSchedule(circulation); }); }).code, 1000);
  EXPECT_EQ(run([&] { return none([&] { net.bidi().UpdatePrintHeadSeialNumber(0, "123456789"); }); }).code, 1000);
  EXPECT_EQ(run([&] { return none([&] { net.bidi().UpdateColorHeadsAlignment(Resolution{2}, 0); }); }).code, 1000);
  EXPECT_EQ(net.connections(), before);
  // An empty log confirms that no request reached the emulator at all.
  EXPECT_TRUE(net.emulator().log().empty());
}

}  // namespace
}  // namespace QvBidi
