/*
 * Checks that Ipv4Address prints as dotted decimal text, taking an array's bytes in order as the
 * four parts, and that a default address prints as 0.0.0.0.
 */
#include "bidi/link/ipv4_address.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace QvBidi::commands {
namespace {

TEST(Ipv4Address, DottedTextInWireOrder) {
  EXPECT_EQ(nlohmann::json(Ipv4Address(std::array<uint8_t, 4>{0xC0, 0xA8, 0x00, 0x0A})), "192.168.0.10");
  EXPECT_EQ(nlohmann::json(Ipv4Address(10, 0, 0, 1)), "10.0.0.1");
  EXPECT_EQ(nlohmann::json(Ipv4Address()), "0.0.0.0");
  EXPECT_EQ(nlohmann::json(Ipv4Address(255, 255, 255, 255)), "255.255.255.255");
}

}  // namespace
}  // namespace QvBidi::commands
