// The live status block (864 bytes): the extended block followed by the
// maintenance activity, the six ink cartridges, the identity texts and the
// temperature and humidity readings.
#pragma once

#include <cstdint>
#include <string>

#include "bidi/link/ink_cartridge_status.h"
#include "bidi/status/realtime_status_ex.h"

namespace QvBidi {

struct LiveStatus : RealtimeStatusEx {
  MaintainingStatus maintaining_status;
  commands::CmykWhiteInkCartridgeStatus ink_cartridge_status;
  std::string digits_18_code;
  std::string serial_number;
  int32_t temperature = 0;
  int32_t humidity = 0;

  // ok is true from 856 bytes on (the two readings are optional); a shorter
  // block leaves filled what it reaches. Never throws.
  static LiveStatus From(SequenceRef<unsigned char> data, bool& ok);
};

// The 58 keys of the extended record with the six live keys (64 in all).
void to_json(nlohmann::json& j, const LiveStatus& status);

}  // namespace QvBidi
