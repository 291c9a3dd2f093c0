// The two log parsers fed by hand: printer-log chunks in and out of order,
// repeated and malformed, and parts-log answers cut into pieces.
#include "bidi/link/log_commands.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bidi/link/answer_limits.h"
#include "bidi/link/error_code_fixture.h"
#include "bidi/link/wire_fixture.h"

namespace QvBidi::commands {
namespace {

using qvr::test::be32;
using qvr::test::Bytes;
using qvr::test::cat;
using qvr::test::codeOf;
using qvr::test::hex;

// A code-6 chunk: header word, number, length, last flag, 3 unused, data.
Command chunk(uint32_t number, const Bytes& data, bool last, std::size_t extra = 0) {
  // All fields are big-endian words. extra adds trailing 0xEE bytes past the announced data, and
  // the parse ignores them.
  Bytes payload = cat({be32(0xC0FFEE), be32(number), be32(static_cast<uint32_t>(data.size())),
                       Bytes{uint8_t(last ? 1 : 0), 0, 0, 0}, data, Bytes(extra, 0xEE)});
  // The command uses FetchLog::kResponseID, the code the parser acts on.
  return {FetchLog::kResponseID, payload};
}

// What reached the sink, one entry per call.
struct Collected {
  std::vector<Bytes> calls;
  // Each call stores its bytes. The sink returns false once stopAfter calls are stored, which
  // tells the parser to stop delivering.
  LogSink sink(std::size_t stopAfter = SIZE_MAX) {
    return [this, stopAfter](const uint8_t* data, std::size_t size) {
      calls.emplace_back(data, data + size);
      return calls.size() < stopAfter;
    };
  }
};

TEST(PrinterLog, JobHasTheLogRequestAlone) {
  const Qvr2RequestJob job = FetchLog::CreateJob(7);
  ASSERT_EQ(job.commands.size(), 1u);
  EXPECT_EQ(job.commands[0].command.code, 35);
  EXPECT_EQ(job.commands[0].command.payload, Bytes(8, 0));
  EXPECT_EQ(job.RequiredResponseCount(), 1u);
  EXPECT_EQ(job.start.jobId, 7u);
}

TEST(PrinterLog, ChunkParse) {
  const Command c = chunk(3, hex("AA BB"), true, 5);
  const FetchLogResponse r = ParsePayload(c.payload);
  EXPECT_EQ(r.headerWord, 0xC0FFEEu);
  EXPECT_EQ(r.sequenceNumber, 3u);
  EXPECT_EQ(r.dataLength, 2u);
  EXPECT_TRUE(r.isLast);
  EXPECT_EQ(Bytes(r.data.begin(), r.data.end()), hex("AA BB"));
  // 100 announced bytes in a 110-byte payload; 15 bytes; a length near 2^32.
  Bytes announced = cat({Bytes(8, 0), be32(100), Bytes(98, 0)});
  // An announced length larger than the bytes after the 16-byte header raises: 100 needs 116
  // bytes, but the payload has 110.
  EXPECT_EQ(codeOf([&] { ParsePayload(announced); }), 1006);
  // Fifteen bytes is one short of the 16-byte header.
  EXPECT_EQ(codeOf([&] { ParsePayload(Bytes(15, 0)); }), 1006);
  // 0xFFFFFFF8 plus the 16 header bytes overflows 32 bits to 8, and the parse must still raise.
  Bytes huge = cat({Bytes(8, 0), be32(0xFFFFFFF8), Bytes(20, 0)});
  EXPECT_EQ(codeOf([&] { ParsePayload(huge); }), 1006);
}

TEST(PrinterLog, ChunkOrders) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, bool>> chunks;  // number, last flag
    std::vector<uint8_t> delivered;                 // chunk i carries byte i
    bool complete;
  };
  // Chunks that arrive ahead of the expected number are held and released once the gap fills;
  // delivered lists the bytes in sink order.
  const Case cases[] = {
      {"in order", {{0, false}, {1, false}, {2, true}}, {0, 1, 2}, true},
      {"1, 0, 2", {{1, false}, {0, false}, {2, true}}, {0, 1, 2}, true},
      {"last arrives early", {{2, true}, {1, false}, {0, false}}, {0, 1, 2}, true},
      {"reversed", {{4, true}, {3, false}, {2, false}, {1, false}, {0, false}}, {0, 1, 2, 3, 4}, true},
      // The repeated 0 is held below the expected number and holds back
      // 2 and 3 behind it: the final chunk never comes.
      {"0, 0, 2, 1, 3", {{0, false}, {0, false}, {2, false}, {1, false}, {3, true}}, {0, 1}, false},
      {"last one missing", {{0, false}, {2, true}}, {0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Collected got;
    FetchLogResponseParser parser(got.sink());
    for (const auto& [number, last] : c.chunks) parser.OnCommand(chunk(number, {uint8_t(number)}, last));
    std::vector<uint8_t> order;
    for (const Bytes& call : got.calls) order.insert(order.end(), call.begin(), call.end());
    EXPECT_EQ(order, c.delivered);
    // Complete means the last-flagged chunk was delivered in turn, not merely received.
    EXPECT_EQ(parser.IsComplete(), c.complete);
  }
}

TEST(PrinterLog, OtherCodesIgnoredAndSinkStops) {
  Collected got;
  FetchLogResponseParser parser(got.sink(1));
  // Code 48 is not a log chunk and is passed over.
  parser.OnCommand({48, Bytes(16, 0)});
  parser.OnCommand(chunk(1, hex("11"), false));
  parser.OnCommand(chunk(0, hex("00"), false));
  parser.OnCommand(chunk(2, hex("22"), true));
  // After the sink returns false, nothing more reaches it. The parser still tracks the chunks and
  // reports complete when chunk 2 arrives.
  ASSERT_EQ(got.calls.size(), 1u);
  EXPECT_EQ(got.calls[0], hex("00"));
  EXPECT_TRUE(parser.IsComplete());
}

TEST(PrinterLog, BadChunkRaisesAfterEarlierBytesWereDelivered) {
  Collected got;
  FetchLogResponseParser parser(got.sink());
  parser.OnCommand(chunk(0, hex("01 02"), false));
  Command bad = chunk(1, hex("03"), true);
  // Cutting the payload to 16 bytes keeps the header but drops the announced data byte.
  bad.payload.resize(16);
  EXPECT_EQ(codeOf([&] { parser.OnCommand(bad); }), 1006);
  // The bytes of chunk 0 stay delivered, and the failure does not mark the parser complete.
  ASSERT_EQ(got.calls.size(), 1u);
  EXPECT_FALSE(parser.IsComplete());
}

TEST(PrinterLog, EarlyChunksAreHeldUpToTheJobProtocolLimit) {
  Collected got;
  FetchLogResponseParser parser(got.sink());
  const Bytes quarter((kJobAnswerHeldLimit / 4), 0x5A);
  // Chunk 0 is late: 1..4 fill the limit exactly, one byte more is refused.
  for (uint32_t n = 1; n <= 4; ++n) parser.OnCommand(chunk(n, quarter, false));
  // The 1-byte chunk 5 would push the held total one byte over the limit.
  EXPECT_EQ(codeOf([&] { parser.OnCommand(chunk(5, hex("01"), true)); }), 1006);
  // Delivering in turn frees what was held.
  parser.OnCommand(chunk(0, hex("00"), false));
  // Chunk 0 releases itself and the four held chunks, five sink calls in all, which empties the
  // hold.
  EXPECT_EQ(got.calls.size(), 5u);
  parser.OnCommand(chunk(6, quarter, false));
  // Chunk 6 is held until chunk 5 arrives, and it fits because the hold was emptied.
  parser.OnCommand(chunk(5, hex("01"), false));
  parser.OnCommand(chunk(7, hex("02"), true));
  EXPECT_TRUE(parser.IsComplete());
}

// An answer fed as the clients do: pieces of the given sizes, then the end.
struct PartsFeed {
  Collected got;
  bool ended = false;
  // The sink treats a null pointer as the end of the answer and every other call as log bytes.
  FetchPartsLogResponseParser parser{97, [this](const uint8_t* data, std::size_t size) {
                                       if (data == nullptr) {
                                         ended = true;
                                       } else {
                                         got.calls.emplace_back(data, data + size);
                                       }
                                       return false;  // not consulted
                                     }};
  // Feeds consecutive slices of the given sizes with code 97, then the null end call unless end is
  // false.
  void feed(const Bytes& answer, std::vector<std::size_t> pieces, bool end = true) {
    std::size_t at = 0;
    for (std::size_t n : pieces) {
      parser.OnResponsePayload(97, answer.data() + at, n);
      at += n;
    }
    if (end) parser.OnResponsePayload(97, nullptr, 0);
  }
  Bytes delivered() const {
    Bytes all;
    for (const Bytes& call : got.calls) all.insert(all.end(), call.begin(), call.end());
    return all;
  }
};

Bytes partsHeader(uint32_t result) {
  return cat(
      {be32(result), qvr::test::text("QV7M0000000000001X"), Bytes(2, 0xFF), qvr::test::text("SER1"), Bytes(8, 0)});
}

Bytes logBytes(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  return b;
}

TEST(PartsLog, PiecesGiveTheHeaderAndEveryByteInOrder) {
  const Bytes answer = cat({partsHeader(0), logBytes(1000)});
  // A split through the header, a zero-size piece at the header's end, and one piece of all 1036
  // bytes must give the same result.
  for (const auto& pieces : std::vector<std::vector<std::size_t>>{{10, 50, 976}, {36, 0, 1000}, {1036}}) {
    PartsFeed f;
    f.feed(answer, pieces);
    const FetchPartsLogResponse& r = f.parser.GetResponse();
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.log.identificationCode, "QV7M0000000000001X");
    EXPECT_EQ(r.log.serialNumber, "SER1");
    EXPECT_EQ(r.log.logSize, 1000u);
    EXPECT_EQ(f.delivered(), logBytes(1000));
    EXPECT_TRUE(f.ended);
    EXPECT_TRUE(f.parser.HasResponse());
  }
  // A parser fed nothing gives an empty log, whose JSON names the identification code
  // digits_18_code.
  nlohmann::json j = PartsFeed{}.parser.GetResponse().log;
  EXPECT_EQ(j.dump(), R"({"digits_18_code":"","log_size":0,"serial_number":""})");
}

TEST(PartsLog, ZeroBytePieceWithDataIsNotTheEnd) {
  const Bytes answer = cat({partsHeader(0), logBytes(10)});
  PartsFeed f;
  // A zero-size piece with a non-null pointer counts as data, so ended stays false until the real
  // null call.
  f.feed(answer, {36, 0}, false);
  EXPECT_FALSE(f.ended);
  f.feed(Bytes(answer.begin() + 36, answer.end()), {10});
  EXPECT_TRUE(f.ended);
  EXPECT_EQ(f.delivered(), logBytes(10));
}

TEST(PartsLog, RefusalDeliversNothing) {
  const Bytes answer = cat({partsHeader(5), logBytes(100)});
  // The header whole in one piece, and ending inside the second piece.
  for (const auto& pieces : std::vector<std::vector<std::size_t>>{{136}, {20, 60, 56}}) {
    PartsFeed f;
    f.feed(answer, pieces);
    EXPECT_EQ(f.parser.GetResponse().result, 5u);
    EXPECT_EQ(f.parser.GetResponse().log.identificationCode, "");
    EXPECT_EQ(f.parser.GetResponse().log.logSize, 0u);
    EXPECT_TRUE(f.got.calls.empty());
    EXPECT_FALSE(f.ended);
  }
  // A short refusal is still a refusal.
  PartsFeed shortRefusal;
  // Four bytes holding only the result are enough to report it.
  shortRefusal.feed(be32(5), {4});
  EXPECT_EQ(shortRefusal.parser.GetResponse().result, 5u);
}

TEST(PartsLog, ShortAnswersAndOtherCodes) {
  PartsFeed cut;
  // A zero result followed by only 20 of the 36 header bytes raises.
  EXPECT_EQ(codeOf([&] { cut.feed(partsHeader(0), {20}); }), 1006);
  PartsFeed three;
  // Three bytes cannot hold the result word.
  EXPECT_EQ(codeOf([&] { three.feed(Bytes(3, 0), {3}); }), 1006);
  PartsFeed other;
  // Payloads with code 48 are ignored, so no response is formed.
  other.parser.OnResponsePayload(48, Bytes(16, 0).data(), 16);
  other.parser.OnResponsePayload(48, nullptr, 0);
  EXPECT_FALSE(other.parser.HasResponse());
}

TEST(PartsLog, JobCarriesPrinterTimeAndKind) {
  const Qvr2RequestJob job = FetchPartsLog::CreateJob(9, printer_base_time() + std::chrono::seconds(0x01020304), 3);
  ASSERT_EQ(job.commands.size(), 1u);
  EXPECT_EQ(job.commands[0].command.code, 151);
  // The payload is the seconds since printer_base_time as a big-endian word, then the kind as a
  // big-endian word.
  EXPECT_EQ(job.commands[0].command.payload, hex("01 02 03 04 00 00 00 03"));
  // Before the printer epoch: converted as it is, no range check.
  const Qvr2RequestJob early = FetchPartsLog::CreateJob(9, printer_base_time() - std::chrono::seconds(1), 0);
  // One second before the epoch wraps to 0xFFFFFFFF.
  EXPECT_EQ(early.commands[0].command.payload, hex("FF FF FF FF 00 00 00 00"));
}

}  // namespace
}  // namespace QvBidi::commands
