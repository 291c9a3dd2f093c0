// The commands and both clients against the printer emulator, each test on
// its own loopback address: every query round-trips with the scenario's
// values, the emulator's log holds each request byte for byte, and the stop
// rule, foreign jobs, faults and time-outs end as the protocol says.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bidi/link/control_client.h"
#include "bidi/link/control_requests.h"
#include "bidi/link/error.h"
#include "bidi/link/error_code_fixture.h"
#include "bidi/link/ink_cartridge_commands.h"
#include "bidi/link/job_client.h"
#include "bidi/link/network_connector.h"
#include "bidi/link/status_commands.h"
#include "bidi/link/usb_connector.h"
#include "bidi/link/wire_fixture.h"
#include "emulator/emulator_fixture.h"
#include "support/loopback.h"

namespace QvBidi {
namespace {

using qvr::test::codeOf;
using qvr::test::loopback;

using namespace commands;
using communications::TimeoutException;
using qvr::test::Bytes;
using qvr::test::PrinterEmulator;
using Json = nlohmann::json;

// Runs the commands through the job client (QvrJobClient) and the control client
// (NetworkControlClient) against a PrinterEmulator on a loopback address of its own per test. Each
// exchange builds a fresh NetworkConnector; the emulator keeps a JSON log of the requests it
// received, which expectLogged compares byte for byte with what was sent and then clears, so each
// check must follow exactly one exchange. admin changes the emulator's scenario state and addFault
// injects faults; tests assert parsed values, codeOf results (1005, 1006, 1002) or
// TimeoutException. hexOf renders bytes as lowercase hex pairs, the form the log's payloads are
// compared in.
std::string hexOf(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) {
    text.push_back(digits[b >> 4]);
    text.push_back(digits[b & 15]);
  }
  return text;
}

// A new connector per call; the client takes ownership, so each request runs on its own connector.
std::unique_ptr<communications::Connector> connect(const PrinterEmulator& printer) {
  return std::make_unique<communications::mac::NetworkConnector>(printer.address());
}

// Vector form of the job client: a fresh client sends the job and returns the answer jobs it read.
std::vector<Qvr2Job> request(const PrinterEmulator& printer, const Qvr2RequestJob& job) {
  return QvrJobClient(connect(printer)).Request(job);
}

// The one log record of the last exchange: its commands are the request's,
// byte for byte, with no violation and none unhandled.
void expectLogged(PrinterEmulator& printer, const std::vector<std::pair<uint16_t, Bytes>>& commands) {
  // The log is read and cleared together, so the next check sees only the next exchange; a
  // leftover record fails the size check.
  const auto log = printer.log();
  printer.clearLog();
  ASSERT_EQ(log.size(), 1u);
  Json want = Json::array();
  // Expected commands in order as code plus lowercase hex, e.g. code 22 with 0000000000000000 for
  // the maintenance prefix.
  for (const auto& [code, payload] : commands) want.push_back({{"code", code}, {"payload", hexOf(payload)}});
  EXPECT_EQ(log[0]["commands"], want);
  // Besides matching bytes, the emulator must report no violation and no unhandled command.
  EXPECT_EQ(log[0]["violations"], Json::array());
  EXPECT_FALSE(log[0].contains("unhandled")) << log[0].dump();
}

void expectLogged(PrinterEmulator& printer, const Qvr2RequestJob& job) {
  std::vector<std::pair<uint16_t, Bytes>> commands;
  // Takes the job's commands as sent, so the prefix 22 is part of the expected log whenever the
  // command needs it.
  for (const auto& c : job.commands) commands.emplace_back(c.command.code, c.command.payload);
  expectLogged(printer, commands);
}

// One simple command through the job client; the log checked.
template <typename T>
auto roundTrip(PrinterEmulator& printer, const T& command, uint32_t id) {
  // The return type follows each command's ParseResponse, hence auto.
  const Qvr2RequestJob job = CreateRequestJob(id, command);
  const auto answers = request(printer, job);
  // The log is checked before parsing, so it is verified even when ParseResponse throws.
  expectLogged(printer, job);
  return ParseResponse(command, answers);
}

Json admin(PrinterEmulator& printer, const Json& set) {
  const Json reply = printer.admin({{"op", "state"}, {"set", set}});
  // A refused state change is recorded as a test failure, but the reply is still returned.
  EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
  return reply;
}

Json scenario(PrinterEmulator& printer) {
  // Reads the state without a set; the scenario holds the values the queries should echo.
  return printer.admin({{"op", "state"}})["state"]["scenario"];
}

template <typename T>
Json jsonOf(const T& value) {
  // An unqualified to_json call, so the type's own serializer gives the field names the scenario
  // is compared with.
  Json j;
  to_json(j, value);
  return j;
}

TEST(JobCommands, QueriesCarryTheScenario) {
  // loopback(81): this test's own address, so no two tests share an emulator endpoint.
  PrinterEmulator printer(loopback(81));
  ASSERT_EQ(printer.problem(), "");
  const Json s = scenario(printer);
  // Pre-incremented at each use, so the first job id is 101 and every exchange gets a new one.
  uint32_t id = 100;

  EXPECT_EQ(roundTrip(printer, ExecuteMaintenanceMode(), ++id), 0u);
  // Setting maintenance_result to 5 changes the result of the next maintenance answer, which
  // ExecuteMaintenanceMode returns.
  admin(printer, {{"maintenance_result", 5}});
  EXPECT_EQ(roundTrip(printer, ExecuteMaintenanceMode(), ++id), 5u);

  const auto status = roundTrip(printer, FetchPrinterStatus(), ++id);
  EXPECT_EQ(status.result, 0u);
  EXPECT_EQ(jsonOf(status.payload), s["printer_status"]);

  // The default family is a QVR7 one: fifteen components.
  const auto qvr7 = roundTrip(printer, FetchFirmwareVersionForQvr7(), ++id);
  EXPECT_EQ(qvr7.payload.mainPcbFirmware, 0x01010100u);
  EXPECT_EQ(qvr7.payload.actuatorPcbFirmware4, 0x01050203u);
  EXPECT_EQ(qvr7.payload.headFirmwareSpecialB, 0x010E0605u);
  EXPECT_EQ(jsonOf(qvr7.payload).size(), 15u);
  // After switching the family, the generic FetchFirmwareVersion is queried; its fields render as
  // dotted hex strings.
  admin(printer, {{"model_family", "QVR-2"}});
  const auto generic = roundTrip(printer, FetchFirmwareVersion(), ++id);
  EXPECT_EQ(jsonOf(generic.payload)["bottle_firmware"], "01.0a.0800");
  EXPECT_EQ(jsonOf(generic.payload)["main_pcb_firmware"], "01.01.0100");

  const auto inks = roundTrip(printer, FetchInkVersions(), ++id);
  EXPECT_EQ(inks.result, 0u);
  EXPECT_EQ(jsonOf(SequenceRef<uint8_t>(inks.versions)),
            Json::parse(R"({"black_ink":16,"yellow_ink":17,"cyan_ink":18,"magenta_ink":19,"white_ink":20,)"
                        R"("cleaning_solution":23,"finishing_fluid_1":24})"));

  // The cartridges through their own job.
  const auto job = FetchInkCartridgeStatus::CreateJob(++id);
  const auto cartridges = FetchInkCartridgeStatus::ParseResponse(request(printer, job));
  expectLogged(printer, job);
  EXPECT_EQ(cartridges.result, 0u);
  // white12's remain, 4294967297, is past 32 bits; the control test checks the same 0x100000001.
  EXPECT_EQ(Json(cartridges.status),
            Json::parse(R"({"black":{"exists":true,"status":"normal","capacity":"pouch_700cc","remain":500},)"
                        R"("yellow":{"exists":true,"status":"normal","capacity":"pouch_500cc","remain":410},)"
                        R"("cyan":{"exists":true,"status":"maintenance_solution_pouch","capacity":"pouch_200cc",)"
                        R"("remain":320},)"
                        R"("magenta":{"exists":true,"status":"normal","capacity":"pouch_350cc","remain":230},)"
                        R"("white12":{"exists":true,"status":"error","capacity":"bulk_10l","remain":4294967297},)"
                        R"("white34":{"exists":false,"status":"normal","capacity":"","remain":0}})"));
}

TEST(JobCommands, StatusBlocksAtTheirRecordLengths) {
  PrinterEmulator printer(loopback(82));
  ASSERT_EQ(printer.problem(), "");
  // Only the block for request 165 (FetchLiveStatusQvr7) is replaced by six bytes; the other
  // status commands keep the default lengths checked below.
  admin(printer, {{"status_blocks", {{"165", {{"hex", "07000000aabb"}}}}}});
  uint32_t id = 200;
  // The command is taken by value only to name its type in the trace; each call checks the data
  // length and a zero result.
  const auto check = [&](auto command, std::size_t size) {
    SCOPED_TRACE(decltype(command)::kDefinition.RequestID());
    const auto r = roundTrip(printer, command, ++id);
    EXPECT_EQ(r.data.size(), size);
    EXPECT_EQ(r.result, 0u);
  };
  check(FetchRealtimeStatus(), 428);
  check(FetchRealtimeStatusEx(), 696);
  check(FetchRealtimeStatusQvr7(), 708);
  check(FetchRealtimeStatusQvr7Sp(), 712);
  check(FetchRealtimeStatusQvr7SpEnhance(), 792);
  check(FetchLiveStatus(), 864);
  check(FetchLiveStatusQvr7Sp(), 764);
  const auto live = roundTrip(printer, FetchLiveStatusQvr7(), ++id);
  // The replaced block's first byte 07 becomes the result, and all six bytes, result byte
  // included, stay in the data.
  EXPECT_EQ(live.result, 7u);
  EXPECT_EQ(live.data, qvr::test::hex("07 00 00 00 AA BB"));
  // The core's result fault sets byte 0 alone.
  printer.addFault({{"channel", "job"}, {"kind", "result"}, {"value", 0x1234}});
  const auto faulted = roundTrip(printer, FetchRealtimeStatus(), ++id);
  // A result of 0x1234 arrives as 0x34, and the data keeps its 428 bytes.
  EXPECT_EQ(faulted.result, 0x34u);
  EXPECT_EQ(faulted.data.size(), 428u);
}

TEST(JobClient, CallbackFormsOverTheNetwork) {
  PrinterEmulator printer(loopback(83));
  ASSERT_EQ(printer.problem(), "");
  const auto job = CreateRequestJob(300, FetchInkVersions());
  std::vector<uint16_t> codes;
  // The command callback runs once per answer in arrival order: maintenance 48, then 168.
  QvrJobClient(connect(printer)).Request(job, [&](const Command& c) { codes.push_back(c.code); });
  EXPECT_EQ(codes, (std::vector<uint16_t>{48, 168}));
  Bytes enhanced;
  std::size_t ends = 0;
  QvrJobClient(connect(printer))
      .Request(CreateRequestJob(301, FetchRealtimeStatusQvr7SpEnhance()),
               [&](unsigned int code, const uint8_t* data, std::size_t size) {
                 EXPECT_EQ(code, 187u);
                 // A null data pointer marks the end of the answer; only non-empty chunks are
                 // appended, so the end marker adds nothing.
                 if (data == nullptr) ++ends;
                 if (size != 0) enhanced.insert(enhanced.end(), data, data + size);
               });
  EXPECT_EQ(enhanced, Bytes(792, 0));
  // One end marker for the single command answer.
  EXPECT_EQ(ends, 1u);
}

TEST(JobClient, StopRule) {
  PrinterEmulator printer(loopback(84));
  ASSERT_EQ(printer.problem(), "");
  const auto inkVersions = [](uint32_t id) { return CreateRequestJob(id, FetchInkVersions()); };

  // No answer wanted: sent, logged, and the call returns without reading.
  Qvr2RequestJob none = inkVersions(400);
  // Zero required answers on every command, so the client must not wait for a reply.
  for (auto& c : none.commands) c.requiredResponseCount = 0;
  EXPECT_TRUE(request(printer, none).empty());
  std::vector<Json> log;
  // The call returns before the emulator logs, so the log is polled for up to 200 times 10 ms,
  // about two seconds.
  for (int i = 0; i < 200 && log.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    log = printer.log();
  }
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["job_id"], 400);
  printer.clearLog();

  // Answers left from earlier requests (other ids) are read and dropped,
  // in their own frames or in the frame of the matching job.
  for (const bool oneFrame : {false, true}) {
    // Two foreign answer jobs come first; the result must be job 401 alone, with its 48 and 168
    // answers.
    printer.addFault({{"channel", "job"}, {"kind", "foreign_first"}, {"jobs", 2}, {"one_frame", oneFrame}});
    const auto jobs = request(printer, inkVersions(401));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].start.jobId, 401u);
    EXPECT_EQ(jobs[0].commands.size(), 2u);
  }
  // The maintenance and command answers in separate jobs both count, in one
  // frame or in two.
  for (const bool frames : {false, true}) {
    // The two answers come back as separate jobs; the client reads on until both required answers
    // arrive and returns both jobs.
    printer.addFault({{"channel", "job"}, {"kind", "split"}, {"frames", frames}});
    const auto jobs = request(printer, inkVersions(402));
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].commands.at(0).code, 48);
    EXPECT_EQ(jobs[1].commands.at(0).code, 168);
    // ParseResponse searches across jobs, so the split answer still parses.
    EXPECT_EQ(ParseResponse(FetchInkVersions(), jobs).versions.size(), 14u);
  }
  // The callback forms walk a frame's first job only: answers in separate
  // frames still reach them.
  printer.addFault({{"channel", "job"}, {"kind", "split"}, {"frames", true}});
  std::size_t calls = 0;
  QvrJobClient(connect(printer)).Request(inkVersions(403), [&](const Command&) { ++calls; });
  // Two calls, one for 48 and one for 168, each from its own frame.
  EXPECT_EQ(calls, 2u);
}

TEST(JobClient, BrokenAnswers) {
  PrinterEmulator printer(loopback(85));
  ASSERT_EQ(printer.problem(), "");
  const auto job = CreateRequestJob(500, FetchPrinterStatus());
  const struct {
    const char* name;
    Json fault;
  } cases[] = {
      {"close without answer", {{"kind", "close"}}},
      {"malformed job, then the close", {{"kind", "short_end"}}},
      {"wrapper longer than the data", {{"kind", "length_beyond"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json fault = c.fault;
    // Every case goes to the job channel; the table holds only the kind.
    fault["channel"] = "job";
    printer.addFault(fault);
    EXPECT_EQ(codeOf([&] { request(printer, job); }), 1006);
  }
  // The callback forms fail at once with the walker's 1006.
  printer.addFault({{"channel", "job"}, {"kind", "bad_hash"}});
  // Contrast with the next test, where the vector form waits after the same fault and ends in
  // 1005.
  EXPECT_EQ(codeOf([&] { QvrJobClient(connect(printer)).Request(job, [](const Command&) {}); }), 1006);
  // A cut cartridge answer.
  printer.addFault({{"channel", "job"}, {"kind", "cut"}, {"bytes", 123}});
  // A cut at 123 bytes, one under the 124-byte minimum the command table sets for this answer.
  EXPECT_EQ(
      codeOf([&] { FetchInkCartridgeStatus::ParseResponse(request(printer, FetchInkCartridgeStatus::CreateJob(9))); }),
      1006);
}

// A malformed job in a frame that stays open: the vector form waits for the
// next frame until the read time-out.
TEST(JobClient, MalformedJobOnAnOpenConnectionTimesOut) {
  PrinterEmulator printer(loopback(86));
  ASSERT_EQ(printer.problem(), "");
  printer.addFault({{"channel", "job"}, {"kind", "bad_hash"}});
  // 1005 here, where the callback form gave 1006 for the same fault.
  EXPECT_EQ(codeOf([&] { request(printer, CreateRequestJob(600, FetchPrinterStatus())); }), 1005);
}

TEST(JobClient, SilentPrinterTimesOut) {
  PrinterEmulator printer(loopback(87));
  ASSERT_EQ(printer.problem(), "");
  printer.addFault({{"channel", "job"}, {"kind", "silent"}});
  EXPECT_EQ(codeOf([&] { request(printer, CreateRequestJob(700, ExecuteMaintenanceMode())); }), 1005);
}

TEST(ControlClient, SilentPrinterTimesOut) {
  PrinterEmulator printer(loopback(88));
  ASSERT_EQ(printer.problem(), "");
  printer.addFault({{"channel", "control"}, {"kind", "silent"}});
  // The control client reports silence as TimeoutException, not as a code.
  EXPECT_THROW(NetworkControlClient(connect(printer)).Request(control::LiveStatus::CreateRequest()), TimeoutException);
}

TEST(Clients, NoListener) {
  // Nothing listens on this address.
  const auto connector = [] { return std::make_unique<communications::mac::NetworkConnector>(loopback(89)); };
  // The job client turns the failed connection into 1005, while the control client throws
  // TimeoutException with the exact text checked below.
  EXPECT_EQ(codeOf([&] { QvrJobClient(connector()).Request(CreateRequestJob(1, ExecuteMaintenanceMode())); }), 1005);
  try {
    NetworkControlClient(connector()).Request(control::RealtimeStatus::CreateRequest());
    ADD_FAILURE() << "no time-out";
  } catch (const TimeoutException& e) {
    EXPECT_STREQ(e.what(), "Timeout: not ready to write.");
  }
}

TEST(ControlClient, RequestsRoundTrip) {
  PrinterEmulator printer(loopback(90));
  ASSERT_EQ(printer.problem(), "");
  const Json s = scenario(printer);
  // Each request gets a new client; the log must then hold one command, the request's code and
  // payload.
  const auto send = [&](const control::Request& r) {
    const auto response = NetworkControlClient(connect(printer)).Request(r);
    expectLogged(printer, {{r.command, r.payload}});
    return response;
  };
  const struct {
    control::Request request;
    std::function<std::vector<uint8_t>(control::Response)> parse;
    std::size_t size;
  } raws[] = {
      {control::RealtimeStatus::CreateRequest(), control::RealtimeStatus::ParseResponse, 428},
      {control::RealtimeStatusEx::CreateRequest(), control::RealtimeStatusEx::ParseResponse, 696},
      {control::RealtimeStatusQvr7::CreateRequest(), control::RealtimeStatusQvr7::ParseResponse, 708},
      {control::RealtimeStatusQvr7Sp::CreateRequest(), control::RealtimeStatusQvr7Sp::ParseResponse, 712},
      {control::RealtimeStatusQvr7SpEnhance::CreateRequest(), control::RealtimeStatusQvr7SpEnhance::ParseResponse, 792},
      {control::LiveStatus::CreateRequest(), control::LiveStatus::ParseResponse, 864},
      {control::LiveStatusQvr7::CreateRequest(), control::LiveStatusQvr7::ParseResponse, 760},
      {control::LiveStatusQvr7Sp::CreateRequest(), control::LiveStatusQvr7Sp::ParseResponse, 764},
  };
  for (const auto& c : raws) {
    SCOPED_TRACE(c.request.command);
    // Each raw parser must return exactly its block's length; LiveStatusQvr7 is 760 here because
    // this emulator has no block override.
    EXPECT_EQ(c.parse(send(c.request)).size(), c.size);
  }
  const auto inks = control::InkVersions::ParseResponse(send(control::InkVersions::CreateRequest()));
  // Seven named versions in the JSON form.
  EXPECT_EQ(jsonOf(SequenceRef<uint8_t>(inks.versions)).size(), 7u);
  const auto cartridges =
      control::InkCartridgeStatus::ParseResponse(send(control::InkCartridgeStatus::CreateRequest()));
  // The same over-32-bit remain as the job-channel cartridge test, here read as a number.
  EXPECT_EQ(cartridges.white12.remain, 0x100000001u);
  EXPECT_EQ(cartridges.black.capacity, InkPouchCapacity::Pouch700cc);

  // The callback form streams the payload.
  std::size_t got = 0;
  // Callback form: every chunk is tagged with the answer command 0x10C, and the sizes add up to
  // LiveStatus's 864 bytes.
  NetworkControlClient(connect(printer))
      .Request(control::LiveStatus::CreateRequest(), [&](unsigned int command, const uint8_t*, std::size_t size) {
        EXPECT_EQ(command, 0x10Cu);
        got += size;
      });
  EXPECT_EQ(got, 864u);
}

TEST(ControlClient, WrongAnswersAndCuts) {
  PrinterEmulator printer(loopback(91));
  ASSERT_EQ(printer.problem(), "");
  const auto send = [&](const control::Request& r) { return NetworkControlClient(connect(printer)).Request(r); };
  // The answer comes back under 0x10A, so RealtimeStatus's parser rejects it with 1006.
  printer.addFault({{"channel", "control"}, {"kind", "wrong_code"}, {"answer", 0x10A}});
  EXPECT_EQ(codeOf([&] { control::RealtimeStatus::ParseResponse(send(control::RealtimeStatus::CreateRequest())); }),
            1006);
  printer.addFault({{"channel", "control"}, {"kind", "cut"}, {"bytes", 123}});
  EXPECT_EQ(
      codeOf([&] { control::InkCartridgeStatus::ParseResponse(send(control::InkCartridgeStatus::CreateRequest())); }),
      1006);
  // 123 bytes fail and 124 parse: the control cartridge answer has the same 124-byte minimum as
  // the job command.
  printer.addFault({{"channel", "control"}, {"kind", "cut"}, {"bytes", 124}});
  EXPECT_EQ(
      codeOf([&] { control::InkCartridgeStatus::ParseResponse(send(control::InkCartridgeStatus::CreateRequest())); }),
      0);
  // A close with no answer fails inside Request itself, before any parser runs.
  printer.addFault({{"channel", "control"}, {"kind", "close"}});
  EXPECT_EQ(codeOf([&] { send(control::LiveStatus::CreateRequest()); }), 1006);
}

TEST(ControlClient, UsbPrinterRefusedBeforeAnyConnection) {
  PrinterEmulator printer(loopback(92));
  ASSERT_EQ(printer.problem(), "");
  auto usb = std::make_unique<communications::mac::UsbConnector>("Vantor", "QVR-7m", "QV7M00000001", true);
  // 1002 is raised before any traffic, which the empty emulator log confirms.
  EXPECT_EQ(codeOf([&] { NetworkControlClient(std::move(usb)).Request(control::LiveStatus::CreateRequest()); }), 1002);
  EXPECT_TRUE(printer.log().empty());
}

}  // namespace
}  // namespace QvBidi
