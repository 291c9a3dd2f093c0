/*
 * Checks that FirmwareVersion::From reads a byte view as major, minor and a big-endian build
 * number. Its JSON text is lowercase hex, with the minor padded to two digits and the build to
 * four, and missing bytes read as zero.
 */
#include "bidi/link/firmware_version.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

namespace QvBidi::commands {
namespace {

TEST(FirmwareVersion, FromBytesAndText) {
  const struct {
    std::vector<uint8_t> bytes;
    const char* text;
  } cases[] = {
      {{0x01, 0x02, 0x00, 0x1A}, "1.02.001a"},
      {{0x01, 0x02, 0x03, 0x04, 0xEE}, "1.02.0304"},  // bytes past 3 ignored
      {{0xAB, 0xCD, 0xEF, 0x12}, "ab.cd.ef12"},
      {{0x00, 0x00, 0x00, 0x00}, "0.00.0000"},
      {{0x07, 0x08}, "7.08.0000"},  // short view: the build reads 0
      {{}, "0.00.0000"},
  };
  for (const auto& c : cases) {
    const auto version = FirmwareVersion::From(SequenceRef<uint8_t>(c.bytes));
    EXPECT_EQ(nlohmann::json(version), c.text);
  }
  // Bytes 3 and 4 form the build 0x0304, high byte first.
  EXPECT_EQ(FirmwareVersion::From(SequenceRef<uint8_t>(std::vector<uint8_t>{1, 2, 3, 4})),
            (FirmwareVersion{1, 2, 0x0304}));
}

}  // namespace
}  // namespace QvBidi::commands
