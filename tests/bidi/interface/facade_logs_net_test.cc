// The streamed and own-job operations against the printer emulator: the
// printer log and the parts logs reach the caller's callback as they come,
// EEPROM blocks list, load and store, the firmware update and the polyester
// expiration times. The printer's answers are scripted byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "bidi/interface/bidi.h"
#include "bidi/interface/job_id.h"
#include "bidi/link/error.h"
#include "bidi/link/wire_fixture.h"
#include "emulator/emulator_fixture.h"
#include "support/loopback.h"

namespace QvBidi {
namespace {

using qvr::test::be32;
using qvr::test::Bytes;
using qvr::test::cat;
using qvr::test::loopback;
using qvr::test::PrinterEmulator;
using qvr::test::text;
using Json = nlohmann::json;

// While a Printer exists, every request carries this id, so the scripted answer jobs can carry the
// same one.
constexpr uint32_t kJobId = 0x00424242;
uint32_t fixedJobId() {
  return kJobId;
}

// Two lowercase hex digits per byte, high nibble first: 0xC0 gives "c0". The emulator's raw faults
// and logged payloads use this form.
std::string hexOf(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) out += {digits[b >> 4], digits[b & 15]};
  return out;
}

// 0 when f returns normally, otherwise the Error's code. Exceptions of other types are not caught
// here.
int codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return static_cast<int>(e.Code());
  }
  return 0;
}

// A 16-byte answer: result word, value word and eight zero bytes. words(3) reports result 3.
Bytes words(uint32_t result, uint32_t value = 0) {
  return cat({be32(result), be32(value), Bytes(8, 0)});
}

// One emulator with the facade on its address, the job id fixed.
class Printer {
 public:
  // Members are built in declaration order: the emulator, then the network printer on its address,
  // then the Bidi on that printer, and last the swap of the job id source. The destructor puts the
  // previous source back.
  explicit Printer(const std::string& address)
      : emulator_(address),
        printer_(SystemPrinter::FromNetworkAddress(address)),
        bidi_(*printer_),
        previous_(detail::SetJobIdSource(&fixedJobId)) {}
  ~Printer() { detail::SetJobIdSource(previous_); }

  bool running() const { return emulator_.problem().empty(); }
  const Bidi& bidi() const { return bidi_; }
  PrinterEmulator& emulator() { return emulator_; }

  // The next request is answered by one job holding these commands.
  void answerWith(std::initializer_list<qvr::test::WireCommand> commands) {
    // A raw fault on the job channel. The emulator sends these bytes, one framed answer job with
    // kJobId, in place of its own reply.
    emulator_.addFault(
        {{"channel", "job"}, {"kind", "raw"}, {"hex", hexOf(qvr::test::wrap(qvr::test::handJob(kJobId, commands)))}});
  }

  // The request commands of the last exchange as [code, payload hex].
  Json sent() {
    // Reading and then clearing the log means each call sees only the exchanges since the previous
    // call.
    const auto log = emulator_.log();
    emulator_.clearLog();
    // Anything other than exactly one exchange is returned whole, so the comparison fails and
    // shows what was logged.
    if (log.size() != 1) return Json(log);
    Json out = Json::array();
    for (const auto& c : log[0]["commands"]) out.push_back({c["code"], c["payload"]});
    return out;
  }

  // -1 when the emulator's state has no job counter.
  int connections() { return emulator_.admin({{"op", "state"}})["state"]["connections"].value("job", -1); }

 private:
  PrinterEmulator emulator_;
  std::unique_ptr<QvBidi::Printer> printer_;
  Bidi bidi_;
  detail::JobIdSource previous_;
};

// A printer-log chunk: header word, number, length, last flag, data.
Bytes chunk(uint32_t number, const std::string& data, bool last = false) {
  // Layout as built: a zero word, the chunk number, the data length, the last flag in the first of
  // four bytes, then the data. chunk(2, "ef", true) is 16 header bytes plus 2 data bytes.
  return cat(
      {be32(0), be32(number), be32(static_cast<uint32_t>(data.size())), Bytes{uint8_t{last}, 0, 0, 0}, text(data)});
}

// The 36-byte parts-log header: result, 18-character code, 2 bytes, 12-character serial.
Bytes partsHeader(uint32_t result) {
  // 4 + 18 + 2 + 12 = 36 bytes. The result word comes first, so a refusal can be read even from a
  // cut header.
  return cat({be32(result), text("ABCDEFGHIJKLMNOPQR"), Bytes(2, 0), text("SERIAL000001")});
}

// Chunks reach the callback in number order whatever order they arrive in. The fetch succeeds only
// when the numbering in turn reaches the chunk marked last.
TEST(FacadeLogs, PrinterLogArrivesInOrderAndMustBeWhole) {
  Printer printer(loopback(174));
  ASSERT_TRUE(printer.running());
  std::string got;
  int calls = 0;
  const auto collect = [&](const uint8_t* data, std::size_t size) {
    ++calls;
    got.append(reinterpret_cast<const char*>(data), size);
    return true;
  };

  // Arriving as 1, 0, 2 the data still comes out as abcdef. The request is code 35 with eight zero
  // bytes.
  printer.answerWith({{6, chunk(1, "cd")}, {6, chunk(0, "ab")}, {6, chunk(2, "ef", true)}});
  EXPECT_EQ(codeOf([&] { printer.bidi().FetchLog(collect); }), 0);
  EXPECT_EQ(got, "abcdef");
  EXPECT_EQ(printer.sent(), Json::parse(R"([[35, "0000000000000000"]])"));

  // A callback that declines gets nothing more; the log is still read whole.
  calls = 0;
  // Once the callback returns false it is not called again. The call still ends with 0, so the
  // rest of the log was read.
  printer.answerWith({{6, chunk(0, "ab")}, {6, chunk(1, "cd")}, {6, chunk(2, "ef", true)}});
  EXPECT_EQ(codeOf([&] {
              printer.bidi().FetchLog([&](const uint8_t*, std::size_t) {
                ++calls;
                return false;
              });
            }),
            0);
  EXPECT_EQ(calls, 1);

  // Without chunk 1 the last one never comes in turn: what came in order
  // has been handed over, then 1006.
  got.clear();
  // Chunk 2 waits for chunk 1, which never comes. Only ab is delivered before error 1006.
  printer.answerWith({{6, chunk(0, "ab")}, {6, chunk(2, "ef", true)}});
  EXPECT_EQ(codeOf([&] { printer.bidi().FetchLog(collect); }), 1006);
  EXPECT_EQ(got, "ab");
}

TEST(FacadeLogs, PartsLogsUnderTheirCodes) {
  Printer printer(loopback(175));
  ASSERT_TRUE(printer.running());
  const SystemTimePoint since = printer_base_time() + std::chrono::hours(24);
  std::string got;
  const auto collect = [&](const uint8_t* data, std::size_t size) {
    // Data may arrive as a null pointer, and only non-null data is appended.
    if (data) got.append(reinterpret_cast<const char*>(data), size);
    return true;
  };
  // log_size is the 7 bytes of LOGDATA. The code and serial come from the 36-byte header.
  const std::string want = R"({"digits_18_code":"ABCDEFGHIJKLMNOPQR","log_size":7,"serial_number":"SERIAL000001"})";

  printer.answerWith({{97, cat({partsHeader(0), text("LOGDATA")})}});
  EXPECT_EQ(printer.bidi().FetchPartsLog(since, 2, collect), want);
  EXPECT_EQ(got, "LOGDATA");
  // since is 24 hours after printer_base_time(). The first payload word 0x00015180 is 86400, those
  // hours in seconds, and the second word is the 2 passed in.
  EXPECT_EQ(printer.sent(), Json::parse(R"([[151, "0001518000000002"]])"));

  got.clear();
  // The Qvr7 variant reads its answer under code 112 and gives the same JSON.
  printer.answerWith({{112, cat({partsHeader(0), text("LOGDATA")})}});
  EXPECT_EQ(printer.bidi().FetchPartsLogQvr7(since, 2, collect), want);
  EXPECT_EQ(got, "LOGDATA");

  // A whole header without log bytes is an empty log.
  printer.answerWith({{97, partsHeader(0)}});
  // log_size is 0 when the whole 36-byte header is all there is.
  EXPECT_EQ(Json::parse(printer.bidi().FetchPartsLog(since, 1, collect))["log_size"], 0);

  struct Case {
    const char* name;
    uint16_t answerCode;
    Bytes answer;
    int code;
  };
  // In every case the callback gets nothing. A nonzero result word becomes the error code even
  // when only that word arrived. An answer under the other code, a header shorter than 36 bytes or
  // fewer than 4 bytes give 1006.
  const Case cases[] = {
      {"refused", 97, cat({partsHeader(5), text("LOGDATA")}), 5},
      {"refused, header cut", 97, be32(5), 5},
      {"another code", 112, cat({partsHeader(0), text("LOGDATA")}), 1006},
      {"header cut, result 0", 97, Bytes(20, 0), 1006},
      {"fewer than 4 bytes", 97, Bytes(3, 0), 1006},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    got.clear();
    printer.answerWith({{c.answerCode, c.answer}});
    EXPECT_EQ(codeOf([&] { printer.bidi().FetchPartsLog(since, 1, collect); }), c.code);
    EXPECT_EQ(got, "");
  }
}

TEST(FacadeLogs, EepromBlocksListLoadAndStore) {
  Printer printer(loopback(176));
  ASSERT_TRUE(printer.running());
  const Bidi& bidi = printer.bidi();

  // After the result word come the count byte 2 and 11 zero bytes, then four words for each block.
  // The second record 32787, 128, 2 becomes blocks[1], and its fourth word is not kept.
  printer.answerWith({{38, cat({be32(0), Bytes{2}, Bytes(11, 0), be32(32785), be32(64), be32(1), be32(0), be32(32787),
                                be32(128), be32(2), be32(0)})}});
  const auto blocks = bidi.ListEepromBlocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1], (EepromBlockInfo{32787, 128, 2}));
  EXPECT_EQ(printer.sent(), Json::parse(R"([[85, "0000000000000000"]])"));

  // "hello" as words 68656c6c + 6f000000.
  const uint32_t checksum = 0x68656c6cu + 0x6f000000u;
  // Result, a zero word, field1 7, field2 8, size 5, the data, and a closing checksum that is the
  // sum of the data's words.
  const Bytes loaded = cat({be32(0), be32(0), be32(7), be32(8), be32(5), text("hello"), be32(checksum)});
  printer.answerWith({{7, loaded}});
  // 32785 is 0x8011, the first word of the request payload checked below.
  const EepromBlockData block = bidi.LoadEepromBlockData(32785);
  EXPECT_EQ(block.field1, 7u);
  EXPECT_EQ(block.field2, 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data), block.size), "hello");
  EXPECT_EQ(printer.sent(), Json::parse(R"([[28, "0000801100000000"]])"));
  // The same block with its checksum off by one is rejected with 1006.
  printer.answerWith({{7, cat({be32(0), be32(0), be32(7), be32(8), be32(5), text("hello"), be32(checksum + 1)})}});
  EXPECT_EQ(codeOf([&] { bidi.LoadEepromBlockData(32785); }), 1006);
  // Clears the log so the store below is checked on its own.
  printer.sent();

  const uint8_t bytes[] = {'a', 'b', 'c', 'd'};
  const EepromBlockData toStore(7, 8, bytes, sizeof bytes);
  // The store goes out as maintenance mode 22, answered under 48, then 23, answered under 9.
  printer.answerWith({{48, words(0)}, {9, words(0)}});
  EXPECT_EQ(codeOf([&] { bidi.StoreEepromBlockData(toStore); }), 0);
  // Payload: field1 7, field2 8, size 4, the bytes abcd, then the checksum. abcd fills exactly one
  // word, so the checksum word equals it.
  EXPECT_EQ(printer.sent(), Json::parse(R"([[22, "0000000000000000"],
                                            [23, "0000000700000008000000046162636461626364"]])"));
  // Result 3 in the answer to 23 becomes the error code.
  printer.answerWith({{48, words(0)}, {9, words(3)}});
  EXPECT_EQ(codeOf([&] { bidi.StoreEepromBlockData(toStore); }), 3);
}

TEST(FacadeLogs, FirmwareAndPolyester) {
  Printer printer(loopback(177));
  ASSERT_TRUE(printer.running());
  const Bidi& bidi = printer.bidi();

  // No part: only the maintenance-mode request goes out, its result decides.
  EXPECT_EQ(codeOf([&] { bidi.UpdateFirmware(nullptr, 0); }), 0);
  EXPECT_EQ(printer.sent(), Json::parse(R"([[22, "0000000000000000"]])"));
  printer.emulator().addFault({{"channel", "job"}, {"kind", "result"}, {"code", 22}, {"value", 4}});
  EXPECT_EQ(codeOf([&] { bidi.UpdateFirmware(nullptr, 0); }), 4);
  printer.sent();

  const SystemTimePoint day1 = printer_base_time() + std::chrono::hours(24);
  const SystemTimePoint day2 = printer_base_time() + std::chrono::hours(48);
  printer.answerWith({{48, words(0)}, {95, words(0)}});
  EXPECT_EQ(codeOf([&] { bidi.UpdatePolyesterPrintingExpirationTime(day1, day2); }), 0);
  // Payload words 0x15180 and 0x2A300 are day1 and day2 as 86400 and 172800 seconds after
  // printer_base_time().
  EXPECT_EQ(printer.sent(), Json::parse(R"([[22, "0000000000000000"], [145, "000151800002a300"]])"));

  // The answer's first word becomes expiration_time and the second printer_time. The flag byte 1
  // reads as polyester_disabled true.
  printer.answerWith({{48, words(0)}, {96, cat({be32(0), be32(0x15180), be32(0x2A300), Bytes{1, 0, 0, 0}})}});
  EXPECT_EQ(bidi.FetchPolyesterPrintingExpirationTime(),
            R"({"expiration_time":"2000-01-02T00:00:00Z","polyester_disabled":true,)"
            R"("printer_time":"2000-01-03T00:00:00Z"})");
  EXPECT_EQ(printer.sent(), Json::parse(R"([[22, "0000000000000000"], [146, "0000000000000000"]])"));

  // Bad arguments end before any connection.
  const int before = printer.connections();
  ASSERT_GE(before, 0);
  const uint8_t image[] = {1, 2, 3, 4};
  const qvbidi_firmware_tag badPart{0, 0, 1, sizeof image, image};
  EXPECT_EQ(codeOf([&] { bidi.UpdateFirmware(&badPart, 1); }), 1000);
  const SystemTimePoint before2000 = printer_base_time() - std::chrono::seconds(1);
  EXPECT_EQ(codeOf([&] { bidi.UpdatePolyesterPrintingExpirationTime(before2000, day2); }), 1000);
  EXPECT_EQ(printer.connections(), before);
}

}  // namespace
}  // namespace QvBidi
