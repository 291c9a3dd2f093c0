/*
 * Tests the control framing. A frame is the marker bytes 40 40, a big-endian 16-bit command, a
 * big-endian 32-bit length and then the payload. A response can be parsed from a byte view, from
 * an istream, or from an istream with a chunk callback. PieceStreamBuf hands its bytes out in
 * fixed-size pieces, so parsing across piece boundaries gets exercised. Failures are read as
 * codes, where 1006 is IncorrectResponse.
 */
#include "bidi/link/control_framing.h"

#include <gtest/gtest.h>

#include <istream>
#include <iterator>

#include "bidi/link/error.h"
#include "bidi/link/piece_streambuf.h"
#include "bidi/link/wire_fixture.h"

namespace QvBidi::control {
namespace {

using qvr::test::Bytes;
using qvr::test::cat;
using qvr::test::hex;
using qvr::test::PieceStreamBuf;
using qvr::test::zeros;

using Chunk = std::function<void(unsigned int, const uint8_t*, std::size_t)>;

// Returns the code of an Error thrown by f, or 0, and expects every such Error to have no message.
int codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    EXPECT_EQ(e.Message(), nullptr);
    return static_cast<int>(e.Code());
  }
  return 0;
}

// Example: command 0x107 with length 6 gives 40 40 01 07 00 00 00 06, then the payload.
Bytes frame(uint16_t command, uint32_t length, const Bytes& payload) {
  return cat({hex("40 40"),
              {static_cast<uint8_t>(command >> 8), static_cast<uint8_t>(command)},
              qvr::test::be32(length),
              payload});
}

TEST(ControlRequest, Serializes) {
  // Command 7 becomes 00 07, and the four-byte payload gives length 00 00 00 04.
  EXPECT_EQ((Request{7, zeros(4)}.Serialize()), hex("40 40 00 07 00 00 00 04 00 00 00 00"));
  EXPECT_EQ((Request{11, hex("01 02 03 04 00 00 00 02")}.Serialize()),
            hex("40 40 00 0B 00 00 00 08 01 02 03 04 00 00 00 02"));
}

TEST(ControlResponse, AllThreeFormsReadOneFrameAndNoMore) {
  const Bytes payload = hex("00 00 00 00 11 22");
  const Bytes after = hex("40 40 01 07");
  // The leading "x@y" holds a lone '@', which the parser must skip while it looks for the two-byte
  // marker.
  const Bytes bytes = cat({qvr::test::text("x@y"), frame(0x107, 6, payload), after});

  const Response view = Response::Parse(SequenceRef<unsigned char>(bytes));
  EXPECT_EQ(view.command, 0x107);
  EXPECT_EQ(view.data, payload);

  // A piece size of 1 makes every byte a separate read.
  PieceStreamBuf buf(bytes, 1);
  std::istream in(&buf);
  const Response streamed = Response::Parse(in);
  EXPECT_EQ(streamed.command, 0x107);
  EXPECT_EQ(streamed.data, payload);
  // Each stream form stops right after the payload, so the next frame's bytes stay unread.
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), after);

  PieceStreamBuf cbuf(bytes, 7);
  std::istream cin(&cbuf);
  Bytes seen;
  Response::Parse(cin, Chunk([&](unsigned command, const uint8_t* data, std::size_t n) {
                    EXPECT_EQ(command, 0x107u);
                    // A null data pointer marks the end of the payload, so only the non-null
                    // pieces are collected.
                    if (data != nullptr) seen.insert(seen.end(), data, data + n);
                  }));
  EXPECT_EQ(seen, payload);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(cin), {}), after);
}

// Records the size of each callback call and whether it was the null end call, for a frame of the
// given length read in 7-byte pieces.
std::vector<std::pair<std::size_t, bool>> chunks(uint32_t length) {
  PieceStreamBuf buf(frame(0x10B, length, Bytes(length, 3)), 7);
  std::istream in(&buf);
  std::vector<std::pair<std::size_t, bool>> got;
  Response::Parse(in, Chunk([&](unsigned, const uint8_t* data, std::size_t n) {
                    got.push_back({n, data == nullptr});
                  }));
  return got;
}

TEST(ControlResponse, CallbackPieces) {
  using V = std::vector<std::pair<std::size_t, bool>>;
  // Pieces are capped at 1024 whatever the stream's piece size: 2500 gives 1024, 1024 and 452,
  // then the end call. An exact 1024 gives one full piece, then an empty non-null piece, then the
  // end call.
  EXPECT_EQ(chunks(2500), (V{{1024, false}, {1024, false}, {452, false}, {0, true}}));
  EXPECT_EQ(chunks(1024), (V{{1024, false}, {0, false}, {0, true}}));
}

TEST(ControlResponse, EmptyPayloadNeedsOneMoreByte) {
  // A zero-length frame with nothing after it is refused. One extra byte after the header lets it
  // parse with empty data.
  const Bytes bare = frame(0x107, 0, {});
  EXPECT_EQ(codeOf([&] { Response::Parse(SequenceRef<unsigned char>(bare)); }), 1006);
  PieceStreamBuf buf(bare, 3);
  std::istream in(&buf);
  EXPECT_EQ(codeOf([&] { Response::Parse(in); }), 1006);
  const Bytes followed = cat({bare, hex("00")});
  const Response r = Response::Parse(SequenceRef<unsigned char>(followed));
  EXPECT_EQ(r.command, 0x107);
  EXPECT_TRUE(r.data.empty());
}

TEST(ControlResponse, ShortPayloadIsZeroFilledInAViewOnly) {
  // Only 10 of the 16 announced bytes follow. The view form pads the rest with six zeros, while
  // both stream forms fail with 1006.
  const Bytes bytes = frame(0x109, 16, Bytes(10, 0xAB));
  const Response r = Response::Parse(SequenceRef<unsigned char>(bytes));
  EXPECT_EQ(r.data, cat({Bytes(10, 0xAB), zeros(6)}));
  PieceStreamBuf buf(bytes, 7);
  std::istream in(&buf);
  EXPECT_EQ(codeOf([&] { Response::Parse(in); }), 1006);
  PieceStreamBuf cbuf(bytes, 7);
  std::istream cin(&cbuf);
  bool ended = false;
  EXPECT_EQ(codeOf([&] {
              Response::Parse(cin, Chunk([&](unsigned, const uint8_t* d, std::size_t) { ended |= d == nullptr; }));
            }),
            1006);
  // The callback form fails before it makes its null end call.
  EXPECT_FALSE(ended);
}

TEST(ControlResponse, ViewRefusesAnnouncedLengthsAbove256MiB) {
  // 300 << 20 is 300 MiB, above the view's cap, and 0xFFFFFFFF is refused the same way.
  const Bytes huge = frame(0x107, 300u << 20, hex("01"));
  EXPECT_EQ(codeOf([&] { Response::Parse(SequenceRef<unsigned char>(huge)); }), 1006);
  const Bytes most = frame(0x107, 0xFFFFFFFF, hex("01"));
  EXPECT_EQ(codeOf([&] { Response::Parse(SequenceRef<unsigned char>(most)); }), 1006);
  // The stream forms need no cap: 4 GiB announced, 1 byte sent, nothing reserved.
  PieceStreamBuf buf(most, 7);
  std::istream in(&buf);
  // The stream form fails only when the input runs out.
  EXPECT_EQ(codeOf([&] { Response::Parse(in); }), 1006);
}

TEST(ControlResponse, MissingHeaderBytesAndNoMarker) {
  // Each input lacks the 40 40 pair or part of the 8-byte header and the byte after it; "40 41 40
  // 00" has no adjacent pair.
  const Bytes cases[] = {{},
                         hex("40"),
                         hex("40 41 40 00"),
                         qvr::test::text("no marker here"),
                         hex("40 40 01"),
                         hex("40 40 01 07"),
                         hex("40 40 01 07 00 00 00")};
  for (const Bytes& bytes : cases) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    EXPECT_EQ(codeOf([&] { Response::Parse(SequenceRef<unsigned char>(bytes)); }), 1006);
    PieceStreamBuf buf(bytes, 1);
    std::istream in(&buf);
    EXPECT_EQ(codeOf([&] { Response::Parse(in); }), 1006);
  }
  // A whole header with one byte behind it is enough.
  const Bytes ok = hex("40 40 01 07 00 00 00 00 FF");
  EXPECT_EQ(Response::Parse(SequenceRef<unsigned char>(ok)).command, 0x107);
}

// Exceptions that are not Errors, whether thrown by the stream buffer or by the callback, pass
// through Parse unchanged.
TEST(ControlResponse, StreamErrorsAndCallbackExceptionsPassUnchanged) {
  struct Timeout {};
  // 5000 bytes are announced but only 2000 are sent, so the buffer's end throw is what stops the
  // read.
  PieceStreamBuf buf(frame(0x10B, 5000, Bytes(2000, 1)), 512);
  buf.throwAtEnd([] { throw Timeout{}; });
  std::istream in(&buf);
  EXPECT_THROW(Response::Parse(in), Timeout);
  struct Stop {};
  PieceStreamBuf cbuf(frame(0x10B, 5000, Bytes(5000, 1)), 512);
  std::istream cin(&cbuf);
  EXPECT_THROW(Response::Parse(cin, Chunk([](unsigned, const uint8_t*, std::size_t) { throw Stop{}; })), Stop);
}

}  // namespace
}  // namespace QvBidi::control
