// EEPROM blocks: the checksum and store vectors, load and list answers at
// their length limits, and blocks that own or view their bytes.
#include "bidi/link/eeprom_commands.h"

#include <gtest/gtest.h>

#include "bidi/link/error_code_fixture.h"
#include "bidi/link/wire_fixture.h"
#include "bidi/link/word_checksum.h"

namespace QvBidi::commands {
namespace {

using qvr::test::be32;
using qvr::test::Bytes;
using qvr::test::cat;
using qvr::test::codeOf;
using qvr::test::hex;

// Builds one reply job with a leading command answered by code 48 with 16 zero bytes, then a
// command carrying the given code and payload. Each parser expects its own code (7 load, 9 store,
// 38 list), and any other code is refused with 1006.
std::vector<Qvr2Job> answer(uint16_t code, const Bytes& payload) {
  return {{{0x0C, 'C', 1}, {{48, Bytes(16, 0)}, {code, payload}}, {0, 1}}};
}

// The sum adds big-endian 32-bit words and pads a short last word with zeros on the right. For
// example, 01 02 03 04 05 gives 0x01020304 + 0x05000000 = 0x06020304, and a sixth byte 06 adds
// 0x05060000 instead, giving 0x06080304.
TEST(WordSum, Vectors) {
  struct Case {
    Bytes data;
    uint32_t sum;
  };
  const Case cases[] = {
      {{}, 0},
      {hex("01"), 0x01000000},
      {hex("01 02 03 04 05"), 0x06020304},
      {hex("01 02 03 04 05 06"), 0x06080304},
      {hex("FF FF FF FF 00 00 00 02"), 1},  // modulo 2^32
  };
  for (const Case& c : cases) EXPECT_EQ(WordSumChecksum(c.data.data(), c.data.size()), c.sum);
}

TEST(EepromStore, SerialisedBlock) {
  const Bytes five = hex("01 02 03 04 05");
  // The serialised form is field1, field2, the length 5, the data, and then its word sum
  // 0x06020304. Empty data gives a zero sum.
  EXPECT_EQ(EepromBlockData(1, 2, five.data(), five.size()).Serialize(),
            hex("00 00 00 01 00 00 00 02 00 00 00 05 01 02 03 04 05 06 02 03 04"));
  EXPECT_EQ(EepromBlockData(7, 8, nullptr, 0).Serialize(), hex("00 00 00 07 00 00 00 08 00 00 00 00 00 00 00 00"));
  // Bytes announced at no address are refused, not read.
  EXPECT_EQ(codeOf([] { EepromBlockData(0, 0, nullptr, 4).Serialize(); }), 1000);

  // Storing takes two commands, codes 22 and 23.
  const Qvr2RequestJob job = StoreEepromBlockData::CreateJob(3, EepromBlockData(1, 2, five.data(), five.size()));
  ASSERT_EQ(job.commands.size(), 2u);
  EXPECT_EQ(job.commands[0].command.code, 22);
  EXPECT_EQ(job.commands[1].command.code, 23);
  // The store reply needs at least 16 bytes, and its first word, 4 here, is returned; 15 bytes
  // give 1006.
  EXPECT_EQ(StoreEepromBlockData::ParseResponse(answer(9, cat({be32(4), Bytes(12, 0)}))), 4u);
  EXPECT_EQ(codeOf([] { StoreEepromBlockData::ParseResponse(answer(9, Bytes(15, 0))); }), 1006);
}

// Result, unread word, header words 0x11 and 0x22, length, data, checksum.
Bytes loadAnswer(uint32_t result, const Bytes& data, uint32_t checksumDelta = 0) {
  // checksumDelta shifts the stored sum so the checksum test can corrupt it.
  return cat({be32(result), be32(0xDEAD), be32(0x11), be32(0x22), be32(static_cast<uint32_t>(data.size())), data,
              be32(WordSumChecksum(data.data(), data.size()) + checksumDelta)});
}

TEST(EepromLoad, AnswerChecks) {
  const Bytes data = hex("01 02 03 04 05");
  const auto r = LoadEepromBlockData::ParseResponse(answer(7, loadAnswer(0, data)));
  EXPECT_EQ(r.result, 0u);
  EXPECT_EQ(r.data.field1, 0x11u);
  EXPECT_EQ(r.data.field2, 0x22u);
  EXPECT_EQ(Bytes(r.data.data, r.data.data + r.data.size), data);

  // A stored sum off by one is refused as 1006.
  EXPECT_EQ(codeOf([&] { LoadEepromBlockData::ParseResponse(answer(7, loadAnswer(0, data, 1))); }), 1006);
  // The refusal comes before the length check: 4 bytes are enough for it.
  EXPECT_EQ(codeOf([] { LoadEepromBlockData::ParseResponse(answer(7, be32(1001))); }), 1001);
  // Fewer than 4 bytes cannot hold even the result word.
  EXPECT_EQ(codeOf([] { LoadEepromBlockData::ParseResponse(answer(7, Bytes(3, 0))); }), 1006);
  Bytes cut = loadAnswer(0, data);
  cut.pop_back();
  // Dropping one byte cuts the checksum short.
  EXPECT_EQ(codeOf([&] { LoadEepromBlockData::ParseResponse(answer(7, cut)); }), 1006);
  // A length near 2^32 does not wrap the bound.
  Bytes huge = cat({Bytes(16, 0), be32(0xFFFFFFFE), Bytes(8, 0)});
  EXPECT_EQ(codeOf([&] { LoadEepromBlockData::ParseResponse(answer(7, huge)); }), 1006);
  // A reply whose command code is 9 instead of 7 is refused.
  EXPECT_EQ(codeOf([] { LoadEepromBlockData::ParseResponse(answer(9, Bytes(24, 0))); }), 1006);

  const Qvr2RequestJob job = LoadEepromBlockData::CreateJob(2, 32785);
  ASSERT_EQ(job.commands.size(), 1u);
  // The block id 32785 is 0x8011, so it appears as 00 00 80 11, followed by a zero word; the first
  // argument, 2, is not in the payload.
  EXPECT_EQ(job.commands[0].command.payload, hex("00 00 80 11 00 00 00 00"));
}

TEST(EepromLoad, LoadedBlockOwnsItsBytesThroughCopiesAndMoves) {
  auto r = LoadEepromBlockData::ParseResponse(answer(7, loadAnswer(0, hex("0A 0B 0C"))));
  // A parsed block owns its bytes. Copy construction and copy assignment each get a buffer of
  // their own, and after a move the bytes stay valid even though the source has been reset.
  EepromBlockData copy = r.data;
  EXPECT_NE(copy.data, r.data.data);
  EXPECT_EQ(Bytes(copy.data, copy.data + copy.size), hex("0A 0B 0C"));
  EepromBlockData assigned;
  assigned = copy;
  EXPECT_NE(assigned.data, copy.data);
  EepromBlockData moved = std::move(copy);
  copy = EepromBlockData();
  EXPECT_EQ(Bytes(moved.data, moved.data + moved.size), hex("0A 0B 0C"));
  // A block built on caller bytes keeps viewing them when copied.
  const Bytes mine = hex("01 02");
  // A block built on caller bytes only views them, and so do its copies, so the caller's buffer
  // must outlive them all.
  EepromBlockData view(0, 0, mine.data(), mine.size());
  EepromBlockData viewCopy = view;
  EXPECT_EQ(viewCopy.data, mine.data());
}

TEST(EepromList, CountAndLength) {
  // The layout is result word 0, count byte 2 and 11 padding bytes, then 16 bytes per block, whose
  // fourth word (0xEE) is skipped. That gives 16 + 2 × 16 = 48 bytes.
  const Bytes two = cat({be32(0), Bytes{2}, Bytes(11, 0xAA), be32(1), be32(2), be32(3), be32(0xEE), be32(4), be32(5),
                         be32(0xFFFFFFFF), be32(0xEE)});
  ASSERT_EQ(two.size(), 48u);
  const auto r = ListEepromBlocks::ParseResponse(answer(38, two));
  ASSERT_EQ(r.blocks.size(), 2u);
  EXPECT_EQ(r.blocks[0], (EepromBlockInfo{1, 2, 3}));
  EXPECT_EQ(r.blocks[1], (EepromBlockInfo{4, 5, 0xFFFFFFFF}));
  const Bytes cut(two.begin(), two.end() - 1);
  EXPECT_EQ(codeOf([&] { ListEepromBlocks::ParseResponse(answer(38, cut)); }), 1006);
  // A refused list keeps its result for the caller.
  EXPECT_EQ(ListEepromBlocks::ParseResponse(answer(38, cat({be32(9), Bytes(12, 0)}))).result, 9u);
}

}  // namespace
}  // namespace QvBidi::commands
