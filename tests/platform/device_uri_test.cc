/*
 * Checks that splitDeviceUri splits each usual device URI into scheme, user info, host, port and
 * resource, with percent escapes decoded and IPv6 brackets dropped from the host. Any malformed
 * URI must give an empty result, with no partial parts. percentDecode must decode escapes of
 * either letter case and refuse escapes that are cut short or are not hex.
 */
#include "platform/device_uri.h"

#include <gtest/gtest.h>

namespace qvr::platform {
namespace {

struct UriCase {
  const char* uri;
  const char* scheme;
  const char* user;
  const char* host;
  const char* port;
  const char* resource;
};

TEST(DeviceUri, SplitsTheUsualDeviceUris) {
  // The resource keeps its leading slash, path and query together. "%25" inside a bracketed host
  // decodes to a plain percent sign.
  const UriCase cases[] = {
      {"socket://127.0.0.5", "socket", "", "127.0.0.5", "", ""},
      {"socket://printer.local:9100", "socket", "", "printer.local", "9100", ""},
      {"ipp://user:pw@host:631/printers/q", "ipp", "user:pw", "host", "631", "/printers/q"},
      {"lpd://a%40b@host/queue?x=1", "lpd", "a@b", "host", "", "/queue?x=1"},
      {"socket://[fe80::1]", "socket", "", "fe80::1", "", ""},
      {"socket://[fe80::1%25eth0]:9100/", "socket", "", "fe80::1%eth0", "9100", "/"},
      {"usb://Vantor/QVR-7m?serial=42", "usb", "", "Vantor", "", "/QVR-7m?serial=42"},
      {"file:///dev/null", "file", "", "", "", "/dev/null"},
      {"file:/tmp/out", "file", "", "", "", "/tmp/out"},
      {"socket://my%20printer", "socket", "", "my printer", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    const auto parts = splitDeviceUri(c.uri);
    // On the first URI that fails to split, ASSERT leaves the whole test, so an empty result is
    // never dereferenced.
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme, c.scheme);
    EXPECT_EQ(parts->userInfo, c.user);
    EXPECT_EQ(parts->host, c.host);
    EXPECT_EQ(parts->port, c.port);
    EXPECT_EQ(parts->resource, c.resource);
  }
}

TEST(DeviceUri, RefusesMalformedUris) {
  // Each must fail: a missing scheme, a scheme starting with a digit, an unclosed or trailing-junk
  // bracket, a non-digit port, a cut-short or non-hex escape, and an escape that decodes to NUL.
  for (const char* uri : {"", "no-scheme", "://host", "1x://host", "socket://[::1", "socket://[::1]x",
                          "socket://host:91a0", "socket://ho%2", "socket://ho%zz", "socket://a%00b"}) {
    EXPECT_FALSE(splitDeviceUri(uri)) << uri;
  }
}

TEST(DeviceUri, PercentDecodes) {
  EXPECT_EQ(percentDecode("a%41%6a%2F"), "aAj/");
  EXPECT_EQ(percentDecode("plain"), "plain");
  EXPECT_FALSE(percentDecode("%4"));
  EXPECT_FALSE(percentDecode("%"));
  EXPECT_FALSE(percentDecode("%g0"));
}

}  // namespace
}  // namespace qvr::platform
