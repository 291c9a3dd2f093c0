// The control channel of TCP 48001: one "@@" frame {command, length, payload}
// each way. An answer's command is the request's plus 0x100; the request
// classes check that, not these parsers.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <vector>

#include "bidi/link/sequence_ref.h"

namespace QvBidi {
class AnswerWatch;
}

namespace QvBidi::control {

struct Request {
  uint16_t command = 0;
  std::vector<uint8_t> payload;

  // The frame, 8 + payload bytes.
  std::vector<uint8_t> Serialize() const;
};

struct Response {
  uint16_t command = 0;
  std::vector<uint8_t> data;

  // One frame from a byte view; a payload cut short by the end of the view
  // keeps zeros in its missing part.
  static Response Parse(SequenceRef<unsigned char> bytes);
  // One frame from the stream; the whole payload must arrive. Its payload is
  // held to the watch (without one, to kControlAnswerHeldLimit): a length
  // that would pass the limit is 1006 before its bytes are read.
  static Response Parse(std::istream& in);
  static Response Parse(std::istream& in, AnswerWatch& watch);
  // One frame from the stream, its payload handed to the callback in pieces of
  // at most 1024 bytes (command, bytes, count), then (command, nullptr, 0).
  // The payload, of any size, reports its progress to the watch.
  static void Parse(std::istream& in, const std::function<void(unsigned int, const uint8_t*, std::size_t)>& callback);
  static void Parse(std::istream& in, const std::function<void(unsigned int, const uint8_t*, std::size_t)>& callback,
                    AnswerWatch& watch);
};

}  // namespace QvBidi::control
