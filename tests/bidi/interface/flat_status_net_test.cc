// The status functions of the flat interface against the emulator's status
// blocks: each JSON form is its record's JSON, each raw form the block; short
// and failed blocks.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bidi/interface/status_queries.h"
#include "emulator/emulator_fixture.h"
#include "qvbidi.h"
#include "support/loopback.h"

namespace QvBidi {
namespace {

using qvr::test::loopback;
using Json = nlohmann::json;
using P = qvbidi_printer_tag*;
using E = qvbidi_error_tag*;

// Copies the library-owned string into a std::string before releasing it with qvbidi_free_string,
// so the result outlives the buffer. A null result becomes the text "<null>", which lets tests
// check for failure with a plain string comparison.
std::string take(char* text) {
  if (text == nullptr) return "<null>";
  std::string copy(text);
  qvbidi_free_string(text);
  return copy;
}

// Copies size bytes starting at data into a vector and only then releases the buffer, so the
// returned vector never points into freed memory.
std::vector<uint8_t> take(qvbidi_bytes_tag bytes) {
  std::vector<uint8_t> copy(bytes.data, bytes.data + bytes.size);
  qvbidi_free_bytes(bytes.data);
  return copy;
}

// Ties one status block to every way of reading it. name labels traces, and layout matches the
// "layout" field of the generated vectors. request is the command code the emulator logs and the
// key of scenario status_blocks. The two function pointers are the flat JSON and raw forms. The
// two member pointers give the same forms straight from StatusQueries.
struct StatusRow {
  const char* name;
  const char* layout;
  uint16_t request;
  char* (*json)(P, E);
  qvbidi_bytes_tag (*raw)(P, E);
  std::string (StatusQueries::*queryJson)() const;
  std::vector<uint8_t> (StatusQueries::*queryRaw)() const;
};

// Eight rows, each with its own request code. EveryBlockAsJsonAndRaw and
// GeneratedBlocksGiveTheirGoldenJson both iterate this table, so a new row is picked up by both
// tests.
const StatusRow kRows[] = {
    {"realtime_status", "RealtimeStatus", 135, qvbidi_fetch_realtime_status, qvbidi_fetch_realtime_status_raw,
     &StatusQueries::FetchRealtimeStatus, &StatusQueries::FetchRealtimeStatusRaw},
    {"realtime_status_ex", "RealtimeStatusEx", 143, qvbidi_fetch_realtime_status_ex,
     qvbidi_fetch_realtime_status_ex_raw, &StatusQueries::FetchRealtimeStatusEx,
     &StatusQueries::FetchRealtimeStatusExRaw},
    {"realtime_status_qvr7", "RealtimeStatusQvr7", 164, qvbidi_fetch_realtime_status_qvr7,
     qvbidi_fetch_realtime_status_qvr7_raw, &StatusQueries::FetchRealtimeStatusQvr7,
     &StatusQueries::FetchRealtimeStatusQvr7Raw},
    {"realtime_status_qvr7sp", "RealtimeStatusQvr7Sp", 184, qvbidi_fetch_realtime_status_qvr7sp,
     qvbidi_fetch_realtime_status_qvr7sp_raw, &StatusQueries::FetchRealtimeStatusQvr7Sp,
     &StatusQueries::FetchRealtimeStatusQvr7SpRaw},
    {"realtime_status_qvr7sp_enhance", "RealtimeStatusQvr7SpEnhance", 187, qvbidi_fetch_realtime_status_qvr7sp_enhance,
     qvbidi_fetch_realtime_status_qvr7sp_enhance_raw, &StatusQueries::FetchRealtimeStatusQvr7SpEnhance,
     &StatusQueries::FetchRealtimeStatusQvr7SpEnhanceRaw},
    {"live_status", "LiveStatus", 152, qvbidi_fetch_live_status, qvbidi_fetch_live_status_raw,
     &StatusQueries::FetchLiveStatus, &StatusQueries::FetchLiveStatusRaw},
    {"live_status_qvr7", "LiveStatusQvr7", 165, qvbidi_fetch_live_status_qvr7, qvbidi_fetch_live_status_qvr7_raw,
     &StatusQueries::FetchLiveStatusQvr7, &StatusQueries::FetchLiveStatusQvr7Raw},
    {"live_status_qvr7sp", "LiveStatusQvr7Sp", 185, qvbidi_fetch_live_status_qvr7sp,
     qvbidi_fetch_live_status_qvr7sp_raw, &StatusQueries::FetchLiveStatusQvr7Sp,
     &StatusQueries::FetchLiveStatusQvr7SpRaw},
};

// Puts an emulator, a flat handle and a SystemPrinter on one address. Members are built in
// declaration order, so emulator_ exists before either client is created, and queries_ is built
// last because it takes *printer_. Reordering the fields would hand queries_ an unset printer.
class StatusNet {
 public:
  explicit StatusNet(const std::string& address)
      : emulator_(address),
        handle_(qvbidi_open_network_printer(address.c_str(), nullptr)),
        printer_(SystemPrinter::FromNetworkAddress(address)),
        queries_(*printer_) {}
  // Only the flat handle needs an explicit close; the other members are released by their own
  // destructors, in reverse declaration order.
  ~StatusNet() { qvbidi_close_printer(handle_); }

  // The emulator reports an empty problem string when it started; tests assert this before any
  // fetch.
  bool running() const { return emulator_.problem().empty(); }
  P handle() const { return handle_; }
  const StatusQueries& queries() const { return queries_; }
  // Non-const because tests read and clear the command log and add faults through it.
  qvr::test::PrinterEmulator& emulator() { return emulator_; }

 private:
  qvr::test::PrinterEmulator emulator_;
  P handle_;
  std::unique_ptr<Printer> printer_;
  StatusQueries queries_;
};

TEST(FlatStatus, EveryBlockAsJsonAndRaw) {
  StatusNet net(loopback(215));
  ASSERT_TRUE(net.running());
  for (const StatusRow& row : kRows) {
    SCOPED_TRACE(row.name);
    // Both fields are pre-filled with a failure so the expectations prove that a successful call
    // overwrites the code and the text rather than leaving them alone.
    qvbidi_error_tag error{1006, "earlier"};
    const std::string json = take(row.json(net.handle(), &error));
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.what, nullptr);
    // Re-armed for the raw call, for the same reason.
    error = {1006, "earlier"};
    const std::vector<uint8_t> raw = take(row.raw(net.handle(), &error));
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.what, nullptr);

    // With exceptions off, bad input parses to a discarded value, so is_object fails instead of
    // throwing. dump() equal to json demands output byte for byte as nlohmann::json prints it:
    // compact, with keys in sorted order.
    const Json parsed = Json::parse(json, nullptr, false);
    EXPECT_TRUE(parsed.is_object() && parsed.dump() == json) << json.substr(0, 80);
    // The flat functions must give exactly what StatusQueries gives, in both forms.
    EXPECT_EQ(json, (net.queries().*row.queryJson)());
    EXPECT_EQ(raw, (net.queries().*row.queryRaw)());
    // Size is asserted before indexing. Byte 0 is the result byte, and 0 is success;
    // ShortAndFailedBlocks shows a nonzero value there turning into an error code.
    ASSERT_GE(raw.size(), 4u);
    EXPECT_EQ(raw[0], 0);

    // Four fetches ran for this row, two flat and two through StatusQueries, and each fetch is one
    // logged job. Clearing the log gives the next row an empty log. log[0] is the first flat
    // fetch: a single command with the row's request code and sixteen '0' characters of payload.
    const auto log = net.emulator().log();
    net.emulator().clearLog();
    ASSERT_EQ(log.size(), 4u);
    const Json want = Json::array({{{"code", row.request}, {"payload", std::string(16, '0')}}});
    EXPECT_EQ(log[0]["commands"], want);
  }
}

TEST(FlatStatus, ShortAndFailedBlocks) {
  StatusNet net(loopback(216));
  ASSERT_TRUE(net.running());
  // Zero-initialized; only codes are checked until the live-status failure.
  qvbidi_error_tag error{};

  // 100 bytes: too short for the record, delivered as they are raw.
  net.emulator().addFault({{"channel", "job"}, {"kind", "cut"}, {"bytes", 100}});
  // The 100-byte block is too short for the record, so the JSON form returns null with code 1006.
  // The raw form returns the 100 bytes with code 0, because it does not parse the block.
  EXPECT_EQ(take(qvbidi_fetch_realtime_status(net.handle(), &error)), "<null>");
  EXPECT_EQ(error.code, 1006);
  // A new fault is added before each fetch so every call meets its own cut block.
  net.emulator().addFault({{"channel", "job"}, {"kind", "cut"}, {"bytes", 100}});
  EXPECT_EQ(take(qvbidi_fetch_realtime_status_raw(net.handle(), &error)).size(), 100u);
  EXPECT_EQ(error.code, 0);

  // A first byte of 5 is the error of both forms.
  net.emulator().addFault({{"channel", "job"}, {"kind", "result"}, {"value", 5}});
  // A result byte of 5 becomes the error code itself, with no text.
  EXPECT_EQ(take(qvbidi_fetch_live_status(net.handle(), &error)), "<null>");
  EXPECT_EQ(error.code, 5);
  EXPECT_EQ(error.what, nullptr);
  net.emulator().addFault({{"channel", "job"}, {"kind", "result"}, {"value", 5}});
  // The raw form does not return the failed block either: it returns an empty, null buffer with
  // the same code.
  const qvbidi_bytes_tag failed = qvbidi_fetch_live_status_raw(net.handle(), &error);
  EXPECT_EQ(failed.size, 0u);
  EXPECT_EQ(failed.data, nullptr);
  EXPECT_EQ(error.code, 5);
}

// Nothing is started at this address. Opening sends nothing, and get_device_info answers with a
// fixed JSON of "unknown" fields and code 0.
TEST(FlatStatus, DeviceInfoByAddressNeedsNoPrinter) {
  // Nobody listens at this address.
  qvbidi_printer_tag* printer = qvbidi_open_network_printer(loopback(217).c_str(), nullptr);
  qvbidi_error_tag error{1006, "earlier"};
  EXPECT_EQ(take(qvbidi_get_device_info(printer, &error)), R"({"device":"unknown","driver":"unknown"})");
  EXPECT_EQ(error.code, 0);
  qvbidi_close_printer(printer);
  // A null handle gives null and code 1000.
  EXPECT_EQ(qvbidi_get_device_info(nullptr, &error), nullptr);
  EXPECT_EQ(error.code, 1000);
}

}  // namespace
}  // namespace QvBidi

namespace QvBidi {
namespace {

TEST(FlatStatus, CompositeStatusInOneJob) {
  StatusNet net(loopback(218));
  ASSERT_TRUE(net.running());
  qvbidi_error_tag error{1006, "earlier"};
  // qvbidi_fetch_status puts several blocks into one JSON object.
  const std::string text = take(qvbidi_fetch_status(net.handle(), &error));
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(error.what, nullptr);
  const Json parsed = Json::parse(text, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << text;
  // rfind at position 0 is a prefix test: realtime_status must be the first key, and its value
  // must be an object.
  EXPECT_EQ(text.rfind(R"({"realtime_status":{)", 0), 0u);
  // Passing a null error record is accepted. The serial-number fetch adds a later job, but only
  // log[0] is inspected.
  EXPECT_EQ(parsed["serial_number"], take(qvbidi_fetch_serial_number(net.handle(), nullptr)));
  EXPECT_EQ(parsed["realtime_status"], Json::parse(net.queries().FetchRealtimeStatus()));
  const auto log = net.emulator().log();
  ASSERT_GE(log.size(), 1u);
  std::vector<int> codes;
  for (const Json& command : log[0]["commands"]) codes.push_back(command["code"]);
  // The composite fetch sends its three commands in one job, in this order; 135 is the
  // realtime-status request from kRows.
  EXPECT_EQ(codes, (std::vector<int>{22, 108, 135}));
}

}  // namespace
}  // namespace QvBidi

namespace QvBidi {
namespace {

TEST(FlatStatus, ScriptedBlocks) {
  // The extended block: the current job's name in Latin-1 ("Caf\xE9", then
  // NUL), the reserved job's name cut by its 128-byte field inside a 3-byte
  // character, a valid UTF-8 host name. The realtime block with bytes 1 to 3
  // set after a result byte of 0.
  const auto hexOf = [](const std::string& bytes) {
    // Turns each byte into two lowercase hex digits, high nibble first; for example 0xE9 gives
    // "e9". unsigned char keeps bytes above 0x7F from going negative before the shift.
    std::string out;
    for (const unsigned char c : bytes) out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
    return out;
  };
  // A 696-byte extended block, all zero, written as hex. At byte 264 go the five host-name bytes
  // (10 digits), and at byte 432 the four current-job bytes (8 digits). At byte 564 go the 128
  // reserved-job bytes (256 digits), which are 126 'a' plus the first two bytes of a three-byte
  // sequence. The zero fill supplies the NUL after "Caf\xE9" at byte 436.
  std::string hex(2 * 696, '0');
  const std::string cut = std::string(126, 'a') + "\xE2\x82";
  hex.replace(2 * 264, 10, hexOf("caf\xC3\xA9"));
  hex.replace(2 * 432, 8, hexOf("Caf\xE9"));
  hex.replace(2 * 564, 2 * 128, hexOf(cut));
  // "00010203" plus 848 zero digits makes 4 + 424 = 428 bytes, with result byte 0 followed by 1, 2
  // and 3.
  const std::string realtime = "00010203" + std::string(2 * 424, '0');
  // Keys are request codes as strings: 143 for the extended block and 135 for realtime, as in
  // kRows.
  const Json scenario = {{"status_blocks", {{"143", {{"hex", hex}}}, {"135", {{"hex", realtime}}}}}};
  qvr::test::PrinterEmulator emulator(loopback(220), {}, scenario.dump());
  ASSERT_EQ(emulator.problem(), "");
  qvbidi_printer_tag* printer = qvbidi_open_network_printer(loopback(220).c_str(), nullptr);
  qvbidi_error_tag error{};
  // The JSON form mends the names: U+FFFD for the Latin-1 byte, the cut
  // character left out; the valid host name keeps its bytes.
  const std::string text = take(qvbidi_fetch_realtime_status_ex(printer, &error));
  EXPECT_EQ(error.code, 0);
  const Json parsed = Json::parse(text, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << text;
  // EF BF BD is U+FFFD in UTF-8, replacing the lone 0xE9.
  EXPECT_EQ(parsed["current_job"]["name"], "Caf\xEF\xBF\xBD");
  // The two dangling bytes are dropped, leaving exactly the 126 'a'.
  EXPECT_EQ(parsed["reserved_job"]["name"], std::string(126, 'a'));
  EXPECT_EQ(parsed["hostname"], "caf\xC3\xA9");
  EXPECT_NE(text.find("\"hostname\":\"caf\xC3\xA9\""), std::string::npos);
  const std::vector<uint8_t> raw = take(qvbidi_fetch_realtime_status_ex_raw(printer, &error));
  EXPECT_EQ(error.code, 0);
  ASSERT_EQ(raw.size(), 696u);
  // The raw form keeps the block untouched. 432 + 3 = 435 holds the Latin-1 byte, and 564 + 127 =
  // 691 holds the last byte of the cut character.
  EXPECT_EQ(raw[435], 0xE9);
  EXPECT_EQ(raw[691], 0x82);

  EXPECT_NE(take(qvbidi_fetch_realtime_status(printer, &error)), "<null>");
  EXPECT_EQ(error.code, 0);
  const std::vector<uint8_t> block = take(qvbidi_fetch_realtime_status_raw(printer, &error));
  EXPECT_EQ(error.code, 0);
  // 428 bytes as scripted; block[3] is the last of the three set bytes.
  ASSERT_EQ(block.size(), 428u);
  EXPECT_EQ(block[3], 3);
  qvbidi_close_printer(printer);
}

}  // namespace
}  // namespace QvBidi

namespace QvBidi {
namespace {

TEST(FlatStatus, GeneratedBlocksGiveTheirGoldenJson) {
  // QVR7M_BINARY_DIR comes from the build; the vectors are generated files under it.
  const std::string folder = std::string(QVR7M_BINARY_DIR) + "/status_vectors/";
  std::ifstream in(folder + "vectors.json");
  ASSERT_TRUE(in) << "generated vectors missing in " << folder;
  // full maps each layout to its "full" case. The pointers stay valid because vectors lives until
  // the end of the test; a later full case with the same layout would replace an earlier one.
  const Json vectors = Json::parse(in);
  Json blocks = Json::object();
  std::map<std::string, const Json*> full;
  for (const Json& v : vectors) {
    if (v["case"] == "full") full[v["layout"].get<std::string>()] = &v;
  }
  for (const StatusRow& row : kRows) {
    // Asserting presence first matters because full[row.layout] on a missing key would insert a
    // null pointer, and the next line dereferences it.
    ASSERT_TRUE(full.count(row.layout)) << row.layout;
    blocks[std::to_string(row.request)] = {{"file", folder + (*full[row.layout])["file"].get<std::string>()}};
  }
  // The emulator serves each row's generated file for its request code.
  qvr::test::PrinterEmulator emulator(loopback(221), {}, Json{{"status_blocks", blocks}}.dump());
  ASSERT_EQ(emulator.problem(), "");
  qvbidi_printer_tag* printer = qvbidi_open_network_printer(loopback(221).c_str(), nullptr);
  for (const StatusRow& row : kRows) {
    SCOPED_TRACE(row.name);
    const Json& v = *full[row.layout];
    qvbidi_error_tag error{};
    EXPECT_EQ(take(row.json(printer, &error)), v["json"].get<std::string>());
    EXPECT_EQ(error.code, 0);
    std::ifstream file(folder + v["file"].get<std::string>(), std::ios::binary);
    // The extra parentheses keep this a vector built from the file's bytes rather than a function
    // declaration; the file is opened in binary so no byte is translated.
    const std::vector<uint8_t> block((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(take(row.raw(printer, &error)), block);
  }
  qvbidi_close_printer(printer);
}

}  // namespace
}  // namespace QvBidi
