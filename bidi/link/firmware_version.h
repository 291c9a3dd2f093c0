// A component's firmware version as the status blocks carry it.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>

#include "bidi/link/sequence_ref.h"

namespace QvBidi::commands {

struct FirmwareVersion {
  uint8_t major = 0;
  uint8_t minor = 0;
  uint16_t build = 0;

  // Major from byte 0, minor from byte 1, build from bytes 2-3 big-endian;
  // bytes missing from a short view count as 0, bytes past 3 are ignored.
  static FirmwareVersion From(SequenceRef<uint8_t> bytes);

  friend bool operator==(const FirmwareVersion&, const FirmwareVersion&) = default;
};

// Lower-case hexadecimal "major.mm.bbbb": 01 02 00 1A gives "1.02.001a".
void to_json(nlohmann::json& j, const FirmwareVersion& version);

}  // namespace QvBidi::commands
