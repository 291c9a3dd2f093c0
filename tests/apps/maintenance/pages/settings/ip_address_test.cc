/*
 * Checks that addressUInt parses text the inet_aton way (short forms such as "10.1", where the
 * last part fills the remaining low bits, plus hex and octal parts, so "010" is 8) and rejects
 * parts over 255, a fifth part, names, empty text and text with an embedded NUL. It also checks
 * that addressString prints a number back in dotted form and that filterHostname drops all but
 * ASCII letters, digits, dots and dashes.
 */
#include "apps/maintenance/pages/settings/ip_address.h"

#include <gtest/gtest.h>

#include <string>

namespace qvr::mainte {
namespace {

TEST(IpAddress, ConvertsLikeInetAton) {
  const struct {
    std::string text;
    bool ok;
    uint32_t num;
  } cases[] = {
      {"192.168.0.10", true, 0xC0A8000A},
      {"10.1", true, 0x0A000001},
      {"0x7f.1", true, 0x7F000001},
      {"010.0.0.1", true, 0x08000001},
      {"255.255.255.255", true, 0xFFFFFFFF},
      {"256.1.1.1", false, 0},
      {"1.2.3.4.5", false, 0},
      {"host", false, 0},
      {"", false, 0},
      {std::string("1.2.3.4\0x", 9), false, 0},
  };
  for (const auto& c : cases) {
    // Starting from a non-zero value shows that a failed parse sets the result to 0 rather than
    // leaving it as it was.
    uint32_t num = 12345;
    EXPECT_EQ(addressUInt(c.text, num), c.ok) << c.text;
    EXPECT_EQ(num, c.num) << c.text;
  }
  EXPECT_EQ(addressString(0xCAA800FE), "202.168.0.254");
  EXPECT_EQ(addressString(0), "0.0.0.0");
}

TEST(IpAddress, HostNameKeepsLettersDigitsDotsAndDashes) {
  EXPECT_EQ(filterHostname("host_1 a"), "host1a");
  EXPECT_EQ(filterHostname("QVR-7m.local"), "QVR-7m.local");
  EXPECT_EQ(filterHostname("h\xC3\xA9/\\:;x"), "hx");
}

}  // namespace
}  // namespace qvr::mainte
