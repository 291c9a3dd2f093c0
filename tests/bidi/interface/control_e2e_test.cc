// The control channel end to end: every qvbidictrl_ function by network
// address and through both socket queues of a private cupsd, the USB queue
// refused before any connection, and the answers a printer can get wrong.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bidi/interface/control_rows.h"
#include "bidi/interface/e2e_printer.h"
#include "bidi/interface/flat_printer.h"
#include "support/loopback.h"

namespace qvr::test {
namespace {

using Json = nlohmann::json;

// The cartridges as the scenario sets them, and their JSON written out from
// the status and capacity tables.
const Json kCartridges = {
    {"black", {{"exists", 1}, {"status", 0}, {"capacity", 3}, {"remain", 500}}},
    {"yellow", {{"exists", 1}, {"status", 4}, {"capacity", 5}, {"remain", 410}}},
    {"cyan", {{"exists", 1}, {"status", 1}, {"capacity", 1}, {"remain", 320}}},
    {"magenta", {{"exists", 1}, {"status", 2}, {"capacity", 8}, {"remain", 230}}},
    {"white12", {{"exists", 7}, {"status", 3}, {"capacity", 6}, {"remain", 0x100000001}}},
    {"white34", {{"exists", 0}, {"status", 9}, {"capacity", 9}, {"remain", 0}}},
};
// This is the JSON expected for kCartridges, with keys in alphabetical order. A nonzero "exists"
// such as 7 reads as true, and status and capacity numbers become names. The white34 row's 9s show
// that values outside the tables give empty strings, and white12's remain of 0x100000001 keeps all
// its bits as 4294967297.
const char* const kCartridgeJson =
    R"({"black":{"capacity":"pouch_700cc","exists":true,"remain":500,"status":"normal"},)"
    R"("cyan":{"capacity":"pouch_200cc","exists":true,"remain":320,"status":"maintenance_solution_pouch"},)"
    R"("magenta":{"capacity":"pouch_350cc","exists":true,"remain":230,"status":"filter_pouch"},)"
    R"("white12":{"capacity":"bottle_2l","exists":true,"remain":4294967297,"status":"error"},)"
    R"("white34":{"capacity":"","exists":false,"remain":0,"status":""},)"
    R"("yellow":{"capacity":"bulk_60l","exists":true,"remain":410,"status":"bulk_pouch_life_is_over"}})";

// This is the text expected from fetchPartsLogDropping in the every-function test, whose parts-log
// scenario is left unset there.
const char* const kPartsLogJson = R"({"digits_18_code":"QV7M00000000000001","log_size":1000,)"
                                  R"("serial_number":"QV7M00000001"})";

// The one control request of the emulator's log since it was last cleared.
Json takeControlRequest(PrinterEmulator& emulator) {
  // The log is copied and then cleared, so the next call sees only its own requests. When the
  // record count is not exactly 1, a {"records": n} object is returned instead of indexing, so the
  // comparison fails showing the count.
  const auto log = emulator.log();
  emulator.clearLog();
  if (log.size() != 1) return Json{{"records", log.size()}};
  EXPECT_EQ(log[0]["channel"], "control");
  EXPECT_EQ(log[0]["violations"], Json::array());
  return log[0]["commands"][0];
}

// E2eTest supplies the private cupsd (daemon()) and the loopback addresses used by every test
// here.
class ControlE2e : public E2eTest {};

TEST_F(ControlE2e, EveryFunctionOnEveryNetworkPath) {
  // The scenario's ink version pairs flatten to the six bytes of `inks` and, in text, to
  // [0,16,1,17,7,23].
  const Json scenario = {{"ink_versions", {{0, 0x10}, {1, 0x11}, {7, 0x17}}}, {"ink_cartridges", kCartridges}};
  E2ePrinter printer(daemon(), loopback(100), scenario);
  ASSERT_EQ(printer.problem(), "");
  const std::vector<uint8_t> inks = {0, 0x10, 1, 0x11, 7, 0x17};

  for (const PrinterPath& path : printer.networkPaths()) {
    for (const ControlRow& row : kControlRows) {
      SCOPED_TRACE(path.name + " " + row.name);
      // The error is pre-filled with 7 and "earlier" to prove that a successful call resets both
      // the code and the text.
      qvbidi_error_tag error{7, "earlier"};
      const ControlOutcome outcome = row.call(path.handle, &error);
      EXPECT_EQ(error.code, 0);
      EXPECT_EQ(error.what, nullptr);
      ASSERT_FALSE(outcome.failureValue);
      // Status rows compare against the generated "full" vector of their layout. Request 25 is the
      // ink versions, 9 the cartridge status, and the remaining row is the parts log of request
      // 11.
      if (row.layout != nullptr) {
        const StatusVector golden = statusVector(row.layout, "full");
        if (row.raw) {
          EXPECT_EQ(outcome.bytes, golden.bytes);
        } else {
          EXPECT_EQ(outcome.text, golden.json);
        }
      } else if (row.request == 25) {
        if (row.raw) {
          EXPECT_EQ(outcome.bytes, inks);
        } else {
          EXPECT_EQ(outcome.text, "[0,16,1,17,7,23]");
        }
      } else if (row.request == 9) {
        EXPECT_EQ(outcome.text, kCartridgeJson);
      } else {
        EXPECT_EQ(outcome.text, kPartsLogJson);
      }
      // One control request on the fixed port: four zero bytes, or the
      // parts log's printer-clock time (the printer epoch) and kind.
      const std::string payload = row.request == 11 ? std::string(16, '0') : std::string(8, '0');
      // The payload is compared as hex text, so 16 zero characters are 8 bytes and 8 characters
      // are 4 bytes.
      EXPECT_EQ(takeControlRequest(printer.emulator()), (Json{{"code", row.request}, {"payload", payload}}));
    }

    // The enhanced block has no flat function; the handle's facade reads it.
    SCOPED_TRACE(path.name + " enhanced");
    // Both the text and raw enhanced reads must go out as request 24.
    const StatusVector enhanced = statusVector("RealtimeStatusQvr7SpEnhance", "full");
    EXPECT_EQ(path.handle->network_control().FetchRealtimeStatusQvr7SpEnhance(), enhanced.json);
    EXPECT_EQ(takeControlRequest(printer.emulator())["code"], 24);
    EXPECT_EQ(path.handle->network_control().FetchRealtimeStatusQvr7SpEnhanceRaw(), enhanced.bytes);
    EXPECT_EQ(takeControlRequest(printer.emulator())["code"], 24);
  }
  // Nothing went over the job protocol.
  EXPECT_EQ(printer.connections("job"), 0);
}

// Every control row on the USB queue fails with 1002. The checks that follow show nothing was
// sent: no connection on any channel, no USB bulk-out transfer and no emulator record.
TEST_F(ControlE2e, UsbQueueIsRefusedBeforeAnyConnection) {
  E2ePrinter printer(daemon(), loopback(101));
  ASSERT_EQ(printer.problem(), "");
  for (const ControlRow& row : kControlRows) {
    SCOPED_TRACE(row.name);
    qvbidi_error_tag error{};
    EXPECT_TRUE(row.call(printer.usbQueue().handle, &error).failureValue);
    EXPECT_EQ(error.code, 1002);
  }
  for (const char* channel : {"control", "job", "usb"}) EXPECT_EQ(printer.connections(channel), 0) << channel;
  EXPECT_TRUE(printer.bus().transfers(FakeUsbTransfer::BulkOut).empty());
  EXPECT_TRUE(printer.emulator().log().empty());

  // A queue the scheduler does not know.
  qvbidi_printer_tag* unknown = qvbidi_open_printer("E2E no such queue", nullptr);
  qvbidi_error_tag error{};
  EXPECT_EQ(qvbidictrl_fetch_live_status(unknown, &error), nullptr);
  EXPECT_EQ(error.code, 1001);
  qvbidi_close_printer(unknown);
}

TEST_F(ControlE2e, RealtimeQvr7FromItsShortestWholeBlock) {
  const StatusVector block = statusVector("RealtimeStatusQvr7", "length-704");
  // Status block 164 is served from the vector file of length 704, the shortest whole record
  // checked here.
  E2ePrinter printer(daemon(), loopback(102), {{"status_blocks", {{"164", {{"file", block.path}}}}}});
  ASSERT_EQ(printer.problem(), "");
  const PrinterPath& path = printer.byAddress();
  qvbidi_error_tag error{};

  EXPECT_EQ(takeText(qvbidictrl_fetch_realtime_status_qvr7(path.handle, &error)).text, block.json);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(takeControlRequest(printer.emulator())["code"], 13);
  EXPECT_EQ(takeBytes(qvbidictrl_fetch_realtime_status_qvr7_raw(path.handle, &error)).bytes, block.bytes);
  EXPECT_EQ(takeControlRequest(printer.emulator())["code"], 13);

  // One byte less: too short for the record, the raw form as it came.
  const Json cut = {{"channel", "control"}, {"kind", "cut"}, {"bytes", 703}};
  // The fault is added again before the raw call, once per request.
  printer.emulator().addFault(cut);
  EXPECT_TRUE(takeText(qvbidictrl_fetch_realtime_status_qvr7(path.handle, &error)).failureValue);
  EXPECT_EQ(error.code, 1006);
  EXPECT_EQ(error.what, nullptr);
  printer.emulator().addFault(cut);
  // The raw form does not check the record length: it returns the 703 bytes that arrived, with
  // code 0.
  EXPECT_EQ(takeBytes(qvbidictrl_fetch_realtime_status_qvr7_raw(path.handle, &error)).bytes,
            std::vector<uint8_t>(block.bytes.begin(), block.bytes.begin() + 703));
  EXPECT_EQ(error.code, 0);
}

TEST_F(ControlE2e, InkVersionBytes) {
  E2ePrinter printer(daemon(), loopback(103), {{"ink_versions", {{1, 2}, {3, 4}}}});
  ASSERT_EQ(printer.problem(), "");
  const PrinterPath& path = printer.portQueue();
  qvbidi_error_tag error{};
  EXPECT_EQ(takeText(qvbidictrl_fetch_ink_versions(path.handle, &error)).text, "[1,2,3,4]");
  EXPECT_EQ(takeBytes(qvbidictrl_fetch_ink_versions_raw(path.handle, &error)).bytes,
            (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(error.code, 0);

  // The result byte is not examined; 5 bytes are too few for either form.
  printer.emulator().addFault({{"channel", "control"}, {"kind", "result"}, {"value", 0x09000000}});
  // The faulted result value is ignored, so the same text and code 0 come back.
  EXPECT_EQ(takeText(qvbidictrl_fetch_ink_versions(path.handle, &error)).text, "[1,2,3,4]");
  EXPECT_EQ(error.code, 0);
  // Both ink-version rows, text and raw, share request 25, and each fails on a 5-byte answer with
  // 1006.
  for (const ControlRow& row : kControlRows) {
    if (row.request != 25) continue;
    SCOPED_TRACE(row.name);
    printer.emulator().addFault({{"channel", "control"}, {"kind", "cut"}, {"bytes", 5}});
    EXPECT_TRUE(row.call(path.handle, &error).failureValue);
    EXPECT_EQ(error.code, 1006);
  }
}

TEST_F(ControlE2e, AnswersThePrinterGetsWrong) {
  E2ePrinter printer(daemon(), loopback(104));
  ASSERT_EQ(printer.problem(), "");
  struct Case {
    const char* name;
    Json fault;
    char* (*call)(qvbidi_printer_tag*, qvbidi_error_tag*);
  };
  // Each case pairs a control-channel fault with the text call it breaks: a mismatched answer
  // code, a short cartridge answer, a frame shorter than announced, or a close without data. Each
  // must fail with 1006.
  const Case cases[] = {
      {"answer 0x10A to request 7", {{"kind", "wrong_code"}, {"answer", 0x10A}}, qvbidictrl_fetch_realtime_status},
      {"cartridges of 123 bytes", {{"kind", "cut"}, {"bytes", 123}}, qvbidictrl_fetch_ink_cartridge_status},
      {"frame cut short", {{"kind", "length_beyond"}, {"bytes", 100}}, qvbidictrl_fetch_live_status},
      {"close without data", {{"kind", "close"}}, qvbidictrl_fetch_realtime_status_ex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json fault = c.fault;
    fault["channel"] = "control";
    printer.emulator().addFault(fault);
    qvbidi_error_tag error{};
    EXPECT_TRUE(takeText(c.call(printer.byAddress().handle, &error)).failureValue);
    EXPECT_EQ(error.code, 1006);
  }
  // A cut frame fails the raw form too: the bytes it announced never came.
  printer.emulator().addFault({{"channel", "control"}, {"kind", "length_beyond"}, {"bytes", 100}});
  qvbidi_error_tag error{};
  EXPECT_TRUE(takeBytes(qvbidictrl_fetch_live_status_raw(printer.byAddress().handle, &error)).failureValue);
  EXPECT_EQ(error.code, 1006);
}

// What the parts-log callback received.
struct Received {
  std::vector<uint8_t> bytes;
  std::vector<std::size_t> pieces;
  int ends = 0;           // calls with (NULL, 0)
  bool afterEnd = false;  // a call after the end
  bool answer = true;     // what the callback returns
};

// collect appends each non-null piece and counts a (NULL, 0) call as the end, flagging any call
// made after it. It returns the preset answer either way.
bool collect(void* user, const uint8_t* data, size_t size) {
  auto& r = *static_cast<Received*>(user);
  if (r.ends != 0) r.afterEnd = true;
  if (data == nullptr) {
    EXPECT_EQ(size, 0u);
    ++r.ends;
  } else {
    r.bytes.insert(r.bytes.end(), data, data + size);
    r.pieces.push_back(size);
  }
  return r.answer;
}

TEST_F(ControlE2e, PartsLogStreamsInPieces) {
  std::vector<uint8_t> log(3000);
  // The log is 3000 bytes of i * 7 % 251, given to the scenario as lowercase hex under kind "7".
  for (std::size_t i = 0; i < log.size(); ++i) log[i] = static_cast<uint8_t>(i * 7 % 251);
  std::string hex;
  for (uint8_t b : log) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
  E2ePrinter printer(daemon(), loopback(105), {{"parts_logs", {{"7", {{"hex", hex}}}}}});
  ASSERT_EQ(printer.problem(), "");
  qvbidi_printer_tag* handle = printer.socketQueue().handle;
  // 2024-01-01T00:00:00Z is 757382400 s on the printer clock (0x2D24BD00).
  const time_t since = 1704067200;

  // Returning false from the callback does not shorten the stream here: both runs get the whole
  // log, in pieces of at most 1024 bytes, and exactly one end call.
  for (bool answer : {true, false}) {
    SCOPED_TRACE(answer ? "callback goes on" : "callback returns false");
    Received r;
    r.answer = answer;
    qvbidi_error_tag error{7, "earlier"};
    const ControlOutcome outcome = takeText(qvbidictrl_fetch_parts_log(handle, since, 7, collect, &r, &error));
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(outcome.text,
              R"({"digits_18_code":"QV7M00000000000001","log_size":3000,"serial_number":"QV7M00000001"})");
    EXPECT_EQ(r.bytes, log);
    for (std::size_t piece : r.pieces) EXPECT_LE(piece, 1024u);
    EXPECT_EQ(r.ends, 1);
    EXPECT_FALSE(r.afterEnd);
    // The payload is the printer-clock time 0x2D24BD00 followed by the kind 7, each four bytes.
    EXPECT_EQ(takeControlRequest(printer.emulator()), (Json{{"code", 11}, {"payload", "2d24bd0000000007"}}));
  }

  struct Case {
    const char* name;
    Json fault;
    int32_t code;
    std::size_t delivered;
  };
  // A nonzero header result comes back as the error code itself (5). The other faults give 1006.
  // In every case the callback never gets its end call.
  const Case cases[] = {
      {"header result 5", {{"kind", "result"}, {"value", 5}}, 5, 0},
      {"answer under another code", {{"kind", "wrong_code"}, {"answer", 0x10C}}, 1006, 0},
      {"header cut short", {{"kind", "cut"}, {"bytes", 20}}, 1006, 0},
      // The whole pieces read before the cut (1024 bytes less the header,
      // then 1024) stay with the callback.
      {"frame cut short", {{"kind", "length_beyond"}, {"bytes", 100}}, 1006, 2012},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json fault = c.fault;
    fault["channel"] = "control";
    printer.emulator().addFault(fault);
    Received r;
    qvbidi_error_tag error{};
    EXPECT_TRUE(takeText(qvbidictrl_fetch_parts_log(handle, since, 7, collect, &r, &error)).failureValue);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(r.bytes, std::vector<uint8_t>(log.begin(), log.begin() + c.delivered));
    EXPECT_EQ(r.ends, 0);
  }
}

}  // namespace
}  // namespace qvr::test
