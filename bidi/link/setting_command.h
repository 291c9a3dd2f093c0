// What the setting commands share: the maintenance-mode definition, the
// zero-filled payload with its leading bytes set, and the two update answers.
#pragma once

#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "bidi/link/command_definition.h"
#include "bidi/link/error.h"
#include "bidi/link/sequence_ref.h"
#include "platform/byte_order.h"

namespace QvBidi::commands {

// Every setting command asks for maintenance mode first.
template <uint16_t Request, uint16_t Response>
class SettingCommand {
 public:
  static constexpr CommandDefinition kDefinition{true, Request, Response};
  CommandDefinition GetCommandDefinition() const { return kDefinition; }
};

// A zero-filled payload of size bytes whose first bytes are leading.
inline std::vector<uint8_t> PayloadOf(std::size_t size, std::initializer_list<uint8_t> leading) {
  assert(leading.size() <= size);
  std::vector<uint8_t> payload(size, 0);
  std::size_t at = 0;
  for (uint8_t b : leading) payload[at++] = b;
  return payload;
}

// Big-endian words from byte 0 of a zero-filled payload of size bytes.
inline std::vector<uint8_t> WordsOf(std::size_t size, std::initializer_list<uint32_t> words) {
  assert(words.size() * 4 <= size);
  std::vector<uint8_t> payload(size, 0);
  std::size_t at = 0;
  for (uint32_t w : words) {
    qvr::store_be32(payload.data() + at, w);
    at += 4;
  }
  return payload;
}

// The answer of the network, schedule and humidify-extension updates: at
// least 8 bytes, the result in bytes 0-3.
inline uint32_t ParseShortUpdateResponse(SequenceRef<uint8_t> payload) {
  Error::VerifyResponse(payload.size() >= 8);
  return qvr::load_be32(payload.data());
}

// An update command whose answer is ParseUpdateResponse's (16 bytes).
template <uint16_t Request, uint16_t Response>
class UpdateCommand : public SettingCommand<Request, Response> {
 public:
  uint32_t ParseResponse(SequenceRef<uint8_t> payload) const { return ParseUpdateResponse(payload); }
};

// An update command answered with at least 8 bytes.
template <uint16_t Request, uint16_t Response>
class ShortUpdateCommand : public SettingCommand<Request, Response> {
 public:
  uint32_t ParseResponse(SequenceRef<uint8_t> payload) const { return ParseShortUpdateResponse(payload); }
};

}  // namespace QvBidi::commands
