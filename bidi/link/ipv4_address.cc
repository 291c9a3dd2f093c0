/*
 * Renders an IPv4 address as dotted decimal JSON text.
 */
#include "bidi/link/ipv4_address.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace QvBidi::commands {

void to_json(nlohmann::json& j, const Ipv4Address& address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address.bytes[0], address.bytes[1], address.bytes[2],
                address.bytes[3]);
  j = text;
}

}  // namespace QvBidi::commands
