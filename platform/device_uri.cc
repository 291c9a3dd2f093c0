/*
 * Splits a device URI into scheme, user info, host, port and resource, percent-decoding the user
 * info and host. splitDeviceUri cuts the scheme at the first colon and, when '//' follows, the
 * authority at the first '/', '?' or '#'. percentDecode rejects a short or non-hex escape and one
 * that decodes to NUL.
 */
#include "platform/device_uri.h"

#include <cctype>

namespace qvr::platform {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' needs two characters after it, so "%4" at the end fails instead of reading past the
    // text.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexValue(text[i + 1]);
    const int lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    const char c = static_cast<char>(hi << 4 | lo);
    if (c == '\0') return std::nullopt;
    out += c;
    i += 2;
  }
  return out;
}

std::optional<DeviceUri> splitDeviceUri(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  // The scheme must be non-empty, start with a letter and hold only letters, digits, '+', '-' and
  // '.'.
  if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(uri[0]))) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < colon; ++i) {
    if (!isSchemeChar(uri[i])) return std::nullopt;
  }
  DeviceUri parts;
  parts.scheme = std::string(uri.substr(0, colon));
  std::string_view rest = uri.substr(colon + 1);
  // Without '//' there is no authority: everything after the colon becomes the resource and host
  // and port are not set.
  if (rest.substr(0, 2) != "//") {
    parts.resource = std::string(rest);
    return parts;
  }
  rest.remove_prefix(2);
  const std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  // The resource keeps its leading '/', '?' or '#'; with none of them it is empty.
  parts.resource = end == std::string_view::npos ? std::string() : std::string(rest.substr(end));

  // User info ends at the last '@': a password may itself hold one escaped,
  // but never raw, so the last one is the separator.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    auto user = percentDecode(authority.substr(0, at));
    if (!user) return std::nullopt;
    parts.userInfo = *user;
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  // A bracketed host may hold colons, so the port comes only after ']': "[::1]:631" gives host
  // "::1" and port "631".
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else if (const std::size_t c = authority.rfind(':'); c != std::string_view::npos) {
    host = authority.substr(0, c);
    port = authority.substr(c + 1);
  }
  // An empty port, as in "host:", passes this check.
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  auto decodedHost = percentDecode(host);
  if (!decodedHost) return std::nullopt;
  parts.host = *decodedHost;
  parts.port = std::string(port);
  return parts;
}

}  // namespace qvr::platform
