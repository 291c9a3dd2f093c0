/*
 * Tests job framing in both directions. Start and end blocks, command frames and whole request
 * jobs are serialised, with padding up to 10240-byte blocks, and the network wrapper prefixes a
 * big-endian length. Stream parses read one job and stop right after its end block, leaving later
 * bytes in the stream. Walks hand a wanted job's payloads to a callback in pieces of at most 1024
 * bytes and skip jobs with other ids.
 */
#include "bidi/link/job_framing.h"

#include <gtest/gtest.h>

#include <istream>
#include <iterator>
#include <stdexcept>

#include "bidi/link/error.h"
#include "bidi/link/piece_streambuf.h"
#include "bidi/link/sequence_ref.h"
#include "bidi/link/wire_fixture.h"

namespace QvBidi {
namespace {

using qvr::test::Bytes;
using qvr::test::cat;
using qvr::test::handJob;
using qvr::test::hex;
using qvr::test::PieceStreamBuf;
using qvr::test::zeros;

// Builds a request job with kind 0x0C, class 'C', and the given id in both the start and the end
// block.
Qvr2RequestJob controlJob(uint32_t id, std::vector<RequestCommand> commands) {
  return {{0x0C, 'C', id}, std::move(commands), {0, id}};
}

// Everything left in the stream buffer.
Bytes rest(std::istream& in) {
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the code of the Error f throws, or 0 when f completes.
int codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), nullptr);
    return static_cast<int>(e.Code());
  }
  return 0;
}

TEST(JobSerialize, BlocksAndFramesAsTheTablesGiveThem) {
  // A start block is 32 bytes: kind at byte 5, class at byte 6, the big-endian id at bytes 8 to
  // 11, then 20 zero bytes.
  EXPECT_EQ((JobStart{0x0C, 'C', 0x01020304}.Serialize()),
            cat({hex("1B 7C 31 30 40 0C 43 00 01 02 03 04"), zeros(20)}));
  // An end block is 16 bytes, with its kind at byte 5 and the big-endian id at bytes 8 to 11.
  EXPECT_EQ((JobEnd{0, 0xA0B0C0D0}.Serialize()), hex("1B 7C 31 30 24 00 00 00 A0 B0 C0 D0 00 00 00 00"));
  // Payloads are not padded here.
  EXPECT_EQ((Command{0x1234, {0xAA, 0xBB, 0xCC}}.Serialize()), hex("23 23 12 34 00 00 00 03 AA BB CC"));
  EXPECT_EQ((Command{22, {}}.Serialize()), hex("23 23 00 16 00 00 00 00"));
}

TEST(JobSerialize, EmptyRequestIsOneBlock) {
  const Bytes job = controlJob(9, {}).Serialize();
  // Even an empty job fills one block, because padding brings the fixed framing up to 10240.
  ASSERT_EQ(job.size(), 10240u);  // 4528 + 5712
  EXPECT_EQ(job, handJob(9, {}));
}

TEST(JobSerialize, CommandsInOrderAndCountsNotSent) {
  const auto request = controlJob(0x11223344, {{{22, zeros(8)}, 1}, {{108, hex("01 02")}, 1}, {{26, zeros(8)}, 0}});
  // The counts 1, 1 and 0 give 2. The counts are not written to the wire, so the serialised form
  // matches a job made of the commands alone.
  EXPECT_EQ(request.RequiredResponseCount(), 2u);
  EXPECT_EQ(controlJob(1, {}).RequiredResponseCount(), 0u);
  EXPECT_EQ(request.Serialize(), handJob(0x11223344, {{22, zeros(8)}, {108, hex("01 02")}, {26, zeros(8)}}));
  const Qvr2Job answer{{0x0C, 'C', 5}, {{48, zeros(16)}}, {0, 5}};
  EXPECT_EQ(answer.Serialize(), handJob(5, {{48, zeros(16)}}));
}

TEST(JobSerialize, ContentOnAWholeBlockGetsAWholeFurtherBlock) {
  // 4528 bytes of frame plus one command of 8 + n bytes ending exactly on 10240.
  const std::size_t n = 10240 - 4528 - 8;
  const Bytes job = controlJob(1, {{{1, Bytes(n, 0x55)}, 1}}).Serialize();
  // Content that ends exactly on the boundary still gets a full block of zero padding, so the size
  // doubles to 20480.
  ASSERT_EQ(job.size(), 20480u);
  EXPECT_EQ(Bytes(job.begin() + 10240, job.end()), zeros(10240));
  EXPECT_EQ(job, handJob(1, {{1, Bytes(n, 0x55)}}));
  // One byte less leaves one byte of padding.
  EXPECT_EQ(controlJob(1, {{{1, Bytes(n - 1, 0x55)}, 1}}).Serialize().size(), 10240u);
}

TEST(JobSerialize, NetworkWrapper) {
  // The last four header bytes hold the payload length big-endian, so 10240 appears as 00 00 28
  // 00.
  EXPECT_EQ(SerializeAsQvr2NetworkBidi(hex("01 02 03")), hex("40 40 00 00 00 00 00 03 01 02 03"));
  EXPECT_EQ(SerializeAsQvr2NetworkBidi({}), hex("40 40 00 00 00 00 00 00"));
  const Bytes job = handJob(3, {});
  EXPECT_EQ(SerializeAsQvr2NetworkBidi(job), cat({hex("40 40 00 00 00 00 28 00"), job}));
}

TEST(JobParse, StreamReadsOneJobAndNothingAfterItsEndBlock) {
  const Bytes first = handJob(7, {{48, hex("00 00 00 01 AA")}, {60, {}}, {6, Bytes(3000, 0x42)}});
  const Bytes second = handJob(8, {});
  PieceStreamBuf buf(cat({first, second}), 7);
  std::istream in(&buf);
  const Qvr2Job job = ParseQvr2Job(in);
  EXPECT_EQ(job.start.kind, 0x0C);
  EXPECT_EQ(job.start.jobClass, 'C');
  EXPECT_EQ(job.start.jobId, 7u);
  EXPECT_EQ(job.end.kind, 0);
  EXPECT_EQ(job.end.jobId, 7u);
  ASSERT_EQ(job.commands.size(), 3u);
  EXPECT_EQ(job.commands[0].code, 48);
  EXPECT_EQ(job.commands[0].payload, hex("00 00 00 01 AA"));
  EXPECT_EQ(job.commands[1].code, 60);
  EXPECT_TRUE(job.commands[1].payload.empty());
  EXPECT_EQ(job.commands[2].payload, Bytes(3000, 0x42));
  // The trailing zeros, padding and the next job stay in the stream.
  const std::size_t consumed = 2432 + 32 + 8 + 5 + 8 + 8 + 3000 + 16;
  EXPECT_EQ(rest(in), cat({Bytes(first.begin() + consumed, first.end()), second}));
}

TEST(JobParse, EndBlockIdIsNotComparedWithTheStart) {
  // Start id 1 with an end block of id 2 and kind 9 still parses as one job, because neither
  // end-block field is checked against the start.
  const Bytes job = cat({zeros(2432), qvr::test::startBlock(1), qvr::test::endBlock(2, 9)});
  const auto jobs = ParseQvr2Job(job);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].start.jobId, 1u);
  EXPECT_EQ(jobs[0].end.jobId, 2u);
  EXPECT_EQ(jobs[0].end.kind, 9);
}

TEST(JobParse, OtherStartBlockBytesAreNotChecked) {
  Bytes start = qvr::test::startBlock(0x01020304, 0x12, 'P');
  start[7] = 0xEE;
  start[31] = 0xEE;
  const auto jobs = ParseQvr2Job(cat({start, qvr::test::endBlock(0)}));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].start.kind, 0x12);
  EXPECT_EQ(jobs[0].start.jobClass, 'P');
  EXPECT_EQ(jobs[0].start.jobId, 0x01020304u);
}

// A peer announcing 4 GiB and sending 10 bytes costs what arrived, not what it announced.
TEST(JobParse, AnnouncedLengthIsNotReserved) {
  const Bytes cut = cat({zeros(2432), qvr::test::startBlock(1), hex("23 23 00 30 FF FF FF FF"), Bytes(10, 1)});
  // Over bytes, the cut command gives no job and no error. Over a stream it raises once the data
  // runs out, and the walk hands no piece before raising.
  EXPECT_EQ(codeOf([&] { ParseQvr2Job(cut); }), 0);
  EXPECT_TRUE(ParseQvr2Job(cut).empty());
  PieceStreamBuf buf(cut, 4096);
  std::istream in(&buf);
  EXPECT_EQ(codeOf([&] { ParseQvr2Job(in); }), 1006);
  PieceStreamBuf wrapped(qvr::test::wrap(cut), 4096);
  std::istream win(&wrapped);
  std::size_t pieces = 0;
  EXPECT_EQ(codeOf([&] { WalkQvr2NetworkBidi(1, win, [&](unsigned, const uint8_t*, std::size_t) { ++pieces; }); }),
            1006);
  EXPECT_EQ(pieces, 0u);
}

struct Piece {
  unsigned code;
  std::size_t size;
  bool end;
  bool operator==(const Piece&) const = default;
};

// Records each callback call as its code, its size and whether data was null; a null pointer marks
// the end of one command's payload.
std::vector<Piece> walkPieces(uint32_t wanted, const Bytes& bytes, std::size_t* handed, bool network = false) {
  PieceStreamBuf buf(bytes, 7);
  std::istream in(&buf);
  std::vector<Piece> pieces;
  const PayloadCallback record = [&](unsigned code, const uint8_t* data, std::size_t n) {
    pieces.push_back({code, n, data == nullptr});
  };
  *handed = network ? WalkQvr2NetworkBidi(wanted, in, record) : WalkQvr2Job(wanted, in, record);
  return pieces;
}

TEST(JobWalk, PayloadsArriveInPiecesOf1024) {
  std::size_t handed = 0;
  const auto pieces = walkPieces(4, handJob(4, {{6, Bytes(2048, 1)}, {7, {}}, {8, Bytes(1500, 2)}}), &handed);
  EXPECT_EQ(handed, 3u);
  // The 2048-byte payload gives two full pieces, then a zero-size piece with data, then the null
  // end call. The 1500-byte payload gives 1024 and 476, and the empty payload gives one zero-size
  // piece before its end.
  EXPECT_EQ(pieces, (std::vector<Piece>{{6, 1024, false},
                                        {6, 1024, false},
                                        {6, 0, false},
                                        {6, 0, true},
                                        {7, 0, false},
                                        {7, 0, true},
                                        {8, 1024, false},
                                        {8, 476, false},
                                        {8, 0, true}}));
}

TEST(JobWalk, PiecesCarryThePayloadBytes) {
  Bytes payload(2500);
  // Byte i is i × 7 mod 256, so misordered or dropped bytes change the result.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
  // With one-byte reads, the payload must still arrive whole and in order.
  PieceStreamBuf buf(handJob(4, {{6, payload}}), 1);
  std::istream in(&buf);
  Bytes seen;
  WalkQvr2Job(4, in, PayloadCallback([&](unsigned, const uint8_t* data, std::size_t n) {
                if (data != nullptr) seen.insert(seen.end(), data, data + n);
              }));
  EXPECT_EQ(seen, payload);
}

TEST(JobWalk, ForeignJobIsReadToItsEndAndHandsNothing) {
  const Bytes foreign = handJob(99, {{6, Bytes(3000, 1)}, {7, {}}});
  PieceStreamBuf buf(cat({foreign, handJob(4, {{48, zeros(16)}})}), 7);
  std::istream in(&buf);
  std::size_t calls = 0;
  const PayloadCallback pieces = [&](unsigned, const uint8_t*, std::size_t) { ++calls; };
  // Job 99 is not the wanted id 4, so the walk returns 0 after reading through its end block.
  EXPECT_EQ(WalkQvr2Job(4, in, pieces), 0u);
  EXPECT_EQ(calls, 0u);
  // The next walk starts after the foreign job's end block.
  std::vector<Command> got;
  EXPECT_EQ(WalkQvr2Job(4, in, [&](const Command& c) { got.push_back(c); }), 1u);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].code, 48);
  EXPECT_EQ(got[0].payload, zeros(16));
}

TEST(JobWalk, CommandFormHandsWholeCommands) {
  PieceStreamBuf buf(handJob(4, {{6, Bytes(2048, 1)}, {7, hex("01")}}), 7);
  std::istream in(&buf);
  std::vector<Command> got;
  // The command form gathers each payload whole, even past 1024 bytes.
  EXPECT_EQ(WalkQvr2Job(4, in, [&](const Command& c) { got.push_back(c); }), 2u);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].payload, Bytes(2048, 1));
  EXPECT_EQ(got[1].code, 7);
  EXPECT_EQ(got[1].payload, hex("01"));
  PieceStreamBuf other(handJob(5, {{6, Bytes(10, 1)}}), 7);
  std::istream oin(&other);
  EXPECT_EQ(WalkQvr2Job(4, oin, [&](const Command&) { ADD_FAILURE(); }), 0u);
}

TEST(NetworkWalk, WalksOnlyTheFirstJobOfAWrapper) {
  const Bytes message = qvr::test::wrap(cat({handJob(4, {{48, zeros(16)}}), handJob(4, {{49, zeros(16)}})}), 0xBEEF);
  const Bytes next = qvr::test::wrap(handJob(4, {{50, zeros(4)}}));
  std::size_t handed = 0;
  PieceStreamBuf buf(cat({message, next}), 7);
  std::istream in(&buf);
  std::vector<unsigned> codes;
  const PayloadCallback record = [&](unsigned code, const uint8_t* data, std::size_t) {
    if (data == nullptr) codes.push_back(code);
  };
  // Only code 48 of the first message is seen; code 49 in the same message never is.
  handed = WalkQvr2NetworkBidi(4, in, record);
  EXPECT_EQ(handed, 1u);
  // The second job of the first message is passed over by the "@@" search.
  handed = WalkQvr2NetworkBidi(4, in, record);
  EXPECT_EQ(handed, 1u);
  EXPECT_EQ(codes, (std::vector<unsigned>{48, 50}));
}

TEST(NetworkParse, StreamGivesEveryJobOfOneMessage) {
  const Bytes message = qvr::test::wrap(cat({handJob(4, {{48, zeros(16)}}), handJob(5, {{49, {}}, {50, {1}}})}));
  const Bytes tail = hex("40 40 00 00");
  // The search skips the three stray bytes before the message.
  PieceStreamBuf buf(cat({hex("00 40 41"), message, tail}), 7);
  std::istream in(&buf);
  const auto jobs = ParseQvr2NetworkBidi(in);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].start.jobId, 4u);
  EXPECT_EQ(jobs[1].start.jobId, 5u);
  ASSERT_EQ(jobs[1].commands.size(), 2u);
  EXPECT_EQ(jobs[1].commands[1].payload, hex("01"));
  // The parse stops at the message's end, leaving the next header's bytes unread.
  EXPECT_EQ(rest(in), tail);
}

TEST(NetworkParse, VectorUnwrapsTheFirstMessage) {
  // The vector form skips the leading byte, reads length 2 after the 16-bit field, and returns
  // just those two bytes, ignoring what follows.
  EXPECT_EQ(ParseQvr2NetworkBidi(hex("11 40 40 FF FF 00 00 00 02 AA BB CC 40 40")), hex("AA BB"));
  // Missing length bytes read as zero: an empty message.
  EXPECT_EQ(ParseQvr2NetworkBidi(hex("40 40 00 00 00")), Bytes{});
  // A marker without length bytes raises, and so does input with no marker at all.
  EXPECT_EQ(codeOf([] { ParseQvr2NetworkBidi(hex("40 40")); }), 1006);
  EXPECT_EQ(codeOf([] { ParseQvr2NetworkBidi(hex("41 40")); }), 1006);
}

TEST(JobStreams, TransportErrorsAndCallbackExceptionsPassUnchanged) {
  struct Timeout {};
  const Bytes cut = cat({zeros(2432), qvr::test::startBlock(4), qvr::test::frame(6, Bytes(3000, 1))});
  PieceStreamBuf buf(cut, 512);
  // The stream throws Timeout when its data runs out, and the parse lets it through unchanged
  // instead of turning it into an Error.
  buf.throwAtEnd([] { throw Timeout{}; });
  std::istream in(&buf);
  EXPECT_THROW(ParseQvr2Job(in), Timeout);

  struct Stop {};
  PieceStreamBuf full(handJob(4, {{6, Bytes(3000, 1)}}), 512);
  std::istream fin(&full);
  // An exception thrown by the payload callback also escapes the walk unchanged.
  EXPECT_THROW(WalkQvr2Job(4, fin, PayloadCallback([](unsigned, const uint8_t*, std::size_t) { throw Stop{}; })), Stop);
}

TEST(SequenceRefSubstr, BoundsAndRest) {
  const Bytes b = hex("01 02 03 04");
  const SequenceRef<unsigned char> view(b);
  // A substr starting at the end gives an empty view; only a start past the end throws
  // out_of_range with that message.
  EXPECT_EQ(view.substr(4).size(), 0u);
  EXPECT_EQ(view.substr(4, 10).size(), 0u);
  try {
    view.substr(5);
    ADD_FAILURE() << "no throw";
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "SequenceRef::substr");
  }
  // A count of npos, or any count running past the end, is cut to what remains: from 2, a count of
  // size_t(-2) gives 2.
  const auto all = view.substr(1, SequenceRef<unsigned char>::npos);
  EXPECT_EQ(all.size(), 3u);
  EXPECT_EQ(all.data(), b.data() + 1);
  EXPECT_EQ(view.substr(1, 2).size(), 2u);
  EXPECT_EQ(view.substr(1, 2)[1], 0x03);
  EXPECT_EQ(view.substr(2, static_cast<std::size_t>(-2)).size(), 2u);

  const std::vector<Qvr2Job> jobs(3);
  // substr works on views of any element type, here a view of jobs.
  const SequenceRef<Qvr2Job> list(jobs.data(), jobs.size());
  EXPECT_EQ(list.substr(1).size(), 2u);
  EXPECT_THROW(list.substr(4), std::out_of_range);
}

}  // namespace
}  // namespace QvBidi
