// Resynchronisation and truncation of answers, the same table over bytes in
// memory and over streams that hand out 1-byte and 7-byte pieces.
#include <gtest/gtest.h>

#include <istream>

#include "bidi/link/error.h"
#include "bidi/link/job_framing.h"
#include "bidi/link/piece_streambuf.h"
#include "bidi/link/wire_fixture.h"

namespace QvBidi {
namespace {

using qvr::test::Bytes;
using qvr::test::cat;
using qvr::test::endBlock;
using qvr::test::frame;
using qvr::test::handJob;
using qvr::test::hex;
using qvr::test::startBlock;
using qvr::test::text;
using qvr::test::wrap;
using qvr::test::zeros;

// Every failing parse in these tables must raise this code, and codeOf returns it for comparison.
constexpr int kFails = 1006;

// The vector parse returns every job it finds and stops quietly. The stream parse is called once
// per id, then once more when streamFailsAfter is set.
struct JobCase {
  const char* name;
  Bytes bytes;
  std::vector<uint32_t> ids;  // the jobs found, in order
  bool streamFailsAfter;      // one more stream call then gives 1006
};

// A complete hand-built job with id 1 and one command 48 carrying 16 zero bytes.
const Bytes kGood = handJob(1, {{48, zeros(16)}});
// The good job without its lead-in: what comes before the marker touches it.
const Bytes kBare(kGood.begin() + 2432, kGood.end());
// A lead-in, start block and one command with no end block, so a job cut off before its end.
const Bytes kHead = cat({zeros(2432), startBlock(2), frame(48, zeros(16))});

std::vector<JobCase> jobCases() {
  return {
      {"leading garbage", cat({text("garbage\x1b"), kGood}), {1}, false},
      {"escape bar one then another byte", cat({hex("1B 7C 31 41 1B 7C 31 1B 7C 1B"), kBare}), {1}, false},
      {"broken marker resumes at the breaking escape", cat({hex("1B 7C 31 30"), kBare}), {1}, false},
      {"zeros between commands and before the end",
       cat({startBlock(3), zeros(5), frame(1, {}), zeros(9), frame(2, hex("07")), zeros(3), endBlock(3)}),
       {3},
       false},
      {"hash then another byte", cat({startBlock(1), text("#x"), zeros(20), endBlock(1)}), {}, true},
      {"hash at the end", cat({startBlock(1), text("#")}), {}, true},
      {"end block short", cat({kHead, hex("1B 7C 31 30 24 00 00 00 00 00 00")}), {}, true},
      {"end block without dollar", cat({kHead, hex("1B 7C 31 30 25 00 00 00 00 00 00 02 00 00 00 00")}), {}, true},
      {"payload beyond the data", cat({startBlock(1), hex("23 23 00 30 00 00 01 00"), zeros(100)}), {}, true},
      {"zero-length command last", cat({startBlock(1), hex("23 23 00 30 00 00 00 00")}), {}, true},
      {"code without length", cat({startBlock(1), hex("23 23 00 30")}), {}, true},
      {"start block short", cat({zeros(10), hex("1B 7C 31 30 40 0C 43 00 00 00")}), {}, true},
      {"no start marker", zeros(10240), {}, true},
      {"empty", {}, {}, true},
      {"two good jobs and their padding", cat({kGood, handJob(2, {{49, {}}, {50, hex("01")}})}), {1, 2}, true},
      {"a good job then a cut one", cat({kGood, kHead}), {1}, true},
  };
}

// Returns the code of the Error f throws, or 0 when f returns; an Error that carries a message
// also fails the check.
int codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), nullptr);
    return static_cast<int>(e.Code());
  }
  return 0;
}

// Job ids in parse order, so results compare directly with a table's ids.
std::vector<uint32_t> ids(const std::vector<Qvr2Job>& jobs) {
  std::vector<uint32_t> out;
  for (const auto& j : jobs) out.push_back(j.start.jobId);
  return out;
}

TEST(FramingResync, JobsOverBytes) {
  for (const auto& c : jobCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ids(ParseQvr2Job(c.bytes)), c.ids);
  }
}

TEST(FramingResync, JobsOverStreams) {
  // Pieces of 1 and 7 bytes split reads inside markers, fields and payloads.
  for (const std::size_t piece : {1, 7}) {
    for (const auto& c : jobCases()) {
      SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
      qvr::test::PieceStreamBuf buf(c.bytes, piece);
      std::istream in(&buf);
      // Each call reads exactly one job, and the next call continues where the previous one
      // stopped.
      for (const uint32_t id : c.ids) EXPECT_EQ(ParseQvr2Job(in).start.jobId, id);
      if (c.streamFailsAfter) {
        // Once the listed jobs are consumed, the remainder holds no complete job, so one more call
        // must raise.
        EXPECT_EQ(codeOf([&] { ParseQvr2Job(in); }), kFails);
      }
      // The walkers read the same way.
      qvr::test::PieceStreamBuf wbuf(c.bytes, piece);
      // A second buffer is needed because the parse above has already consumed the first.
      std::istream win(&wbuf);
      for (const uint32_t id : c.ids) EXPECT_EQ(codeOf([&] { WalkQvr2Job(id, win, [](const Command&) {}); }), 0);
      if (c.streamFailsAfter) {
        EXPECT_EQ(codeOf([&] { WalkQvr2Job(1, win, PayloadCallback([](unsigned, const uint8_t*, std::size_t) {})); }),
                  kFails);
      }
    }
  }
}

// Inputs wrapped as network messages; the vector unwrap returns a message body, which is then
// parsed for jobs.
struct WrapCase {
  const char* name;
  Bytes bytes;
  std::vector<uint32_t> ids;  // empty: the unwrap fails with 1006
};

std::vector<WrapCase> wrapCases() {
  // Two jobs back to back, carried inside one message by the table below.
  const Bytes two = cat({kGood, handJob(2, {})});
  return {
      {"plain", wrap(kGood), {1}},
      {"garbage and single at signs first", cat({text("zz@a@\x1b|1@b"), wrap(kGood)}), {1}},
      {"any second field", wrap(kGood, 0xFFFF), {1}},
      {"several jobs in one message", wrap(two), {1, 2}},
      {"good job then a cut one inside", wrap(cat({kGood, kHead})), {1}},
      {"length beyond the data", cat({hex("40 40 00 00"), qvr::test::be32(20480), kGood}), {}},
      {"no at at", cat({text("@x@"), kGood}), {}},
      {"nothing after the marker", text("ab@@"), {}},
  };
}

TEST(FramingResync, NetworkMessagesOverBytesAndStreams) {
  for (const auto& c : wrapCases()) {
    SCOPED_TRACE(c.name);
    // An empty ids list marks a case whose unwrap must raise, over bytes and over streams alike.
    if (c.ids.empty()) {
      EXPECT_EQ(codeOf([&] { ParseQvr2NetworkBidi(c.bytes); }), kFails);
    } else {
      EXPECT_EQ(ids(ParseQvr2Job(ParseQvr2NetworkBidi(c.bytes))), c.ids);
    }
    for (const std::size_t piece : {1, 7}) {
      qvr::test::PieceStreamBuf buf(c.bytes, piece);
      std::istream in(&buf);
      if (c.ids.empty()) {
        EXPECT_EQ(codeOf([&] { ParseQvr2NetworkBidi(in); }), kFails);
      } else {
        // The stream form parses the message's jobs itself, while the vector form returns the body
        // for ParseQvr2Job.
        EXPECT_EQ(ids(ParseQvr2NetworkBidi(in)), c.ids);
      }
    }
  }
}

}  // namespace
}  // namespace QvBidi
