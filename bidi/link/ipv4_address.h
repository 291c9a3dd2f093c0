// An IPv4 address as the printer sends it: four bytes in dotted order.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace QvBidi::commands {

struct Ipv4Address {
  std::array<uint8_t, 4> bytes{};

  Ipv4Address() = default;
  Ipv4Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) : bytes{a, b, c, d} {}
  explicit Ipv4Address(const std::array<uint8_t, 4>& wire) : bytes(wire) {}

  friend bool operator==(const Ipv4Address&, const Ipv4Address&) = default;
};

// Dotted decimal text without leading zeros: C0 A8 00 0A gives "192.168.0.10".
void to_json(nlohmann::json& j, const Ipv4Address& address);

}  // namespace QvBidi::commands
