/*
 * Builds a firmware version from status bytes and renders it as JSON text.
 */
#include "bidi/link/firmware_version.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace QvBidi::commands {

FirmwareVersion FirmwareVersion::From(SequenceRef<uint8_t> bytes) {
  const auto at = [&](std::size_t i) -> uint8_t { return i < bytes.size() ? bytes[i] : 0; };
  return FirmwareVersion{at(0), at(1), static_cast<uint16_t>(at(2) << 8 | at(3))};
}

void to_json(nlohmann::json& j, const FirmwareVersion& version) {
  char text[16];
  // The longest text, "ff.ff.ffff", is 10 characters, so 16 bytes always hold it.
  std::snprintf(text, sizeof text, "%x.%02x.%04x", version.major, version.minor, version.build);
  j = text;
}

}  // namespace QvBidi::commands
