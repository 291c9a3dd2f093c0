// The control channel of TCP 48001: one "@@" frame {command, length, payload}
// each way. An answer's command is the request's plus 0x100; the request
// classes check that, not these parsers.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <vector>

#include "bidi/link/sequence_ref.h"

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
  // One frame from the stream; the whole payload must arrive.
  static Response Parse(std::istream& in);
  // One frame from the stream, its payload handed to the callback in pieces of
  // at most 1024 bytes (command, bytes, count), then (command, nullptr, 0).
  static void Parse(std::istream& in, const std::function<void(unsigned int, const uint8_t*, std::size_t)>& callback);
};

}  // namespace QvBidi::control
