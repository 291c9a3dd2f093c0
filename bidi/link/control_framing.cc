#include "bidi/link/control_framing.h"

#include <limits>

#include "bidi/link/answer_limits.h"
#include "bidi/link/byte_source.h"
#include "bidi/link/error.h"
#include "platform/byte_order.h"

namespace QvBidi::control {

namespace {

using detail::kEnd;

constexpr std::size_t kHeader = 8;
// The byte view zero-fills what the peer announced but did not send; no
// answer comes near this, so a larger length is a broken frame, not a size.
constexpr uint64_t kMaxViewPayload = uint64_t{256} << 20;

struct Header {
  uint16_t command;
  uint32_t length;
};

// "@@", command and length (missing bytes read as zero). Something must
// follow the command and again the length: an empty payload needs one more
// byte behind it, and a stream waits for that byte.
template <typename Source>
Header readHeader(Source& in) {
  const bool found = detail::skipToDoubleAt(in);
  Header h{};
  h.command = static_cast<uint16_t>(detail::readBeZeroFilled(in, 2));
  Error::VerifyResponse(found && in.peek() != kEnd);
  h.length = detail::readBeZeroFilled(in, 4);
  Error::VerifyResponse(in.peek() != kEnd);
  return h;
}

}  // namespace

std::vector<uint8_t> Request::Serialize() const {
  Error::VerifyArgument(static_cast<uint64_t>(payload.size()) <= std::numeric_limits<uint32_t>::max());
  std::vector<uint8_t> out(kHeader + payload.size());
  out[0] = '@';
  out[1] = '@';
  qvr::store_be16(out.data() + 2, command);
  qvr::store_be32(out.data() + 4, static_cast<uint32_t>(payload.size()));
  std::copy(payload.begin(), payload.end(), out.begin() + kHeader);
  return out;
}

Response Response::Parse(SequenceRef<unsigned char> bytes) {
  detail::MemorySource in(bytes.data(), bytes.size());
  const Header h = readHeader(in);
  Error::VerifyResponse(h.length <= kMaxViewPayload);
  Response response;
  response.command = h.command;
  response.data.assign(h.length, 0);
  in.read(response.data.data(), h.length);
  return response;
}

Response Response::Parse(std::istream& stream) {
  AnswerWatch watch(0, kControlAnswerHeldLimit);
  return Parse(stream, watch);
}

Response Response::Parse(std::istream& stream, AnswerWatch& watch) {
  detail::StreamSource in(stream);
  const Header h = readHeader(in);
  Response response;
  response.command = h.command;
  watch.hold(h.length);
  Error::VerifyResponse(in.readAll(response.data, h.length, [&](std::size_t n) { watch.delivered(n); }));
  watch.completed();
  return response;
}

void Response::Parse(std::istream& stream,
                     const std::function<void(unsigned int, const uint8_t*, std::size_t)>& callback) {
  AnswerWatch watch(0, kControlAnswerHeldLimit);
  Parse(stream, callback, watch);
}

void Response::Parse(std::istream& stream,
                     const std::function<void(unsigned int, const uint8_t*, std::size_t)>& callback,
                     AnswerWatch& watch) {
  detail::StreamSource in(stream);
  const Header h = readHeader(in);
  detail::readPieces(in, h.length, [&](const uint8_t* bytes, std::size_t n) {
    watch.delivered(n);
    callback(h.command, bytes, n);
  });
  watch.completed();
  callback(h.command, nullptr, 0);
}

}  // namespace QvBidi::control
