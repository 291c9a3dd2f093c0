/*
 * Converts between dotted IPv4 text and host-order 32-bit addresses, and strips a host name down
 * to letters, digits, dots and hyphens.
 */
#include "apps/maintenance/pages/settings/ip_address.h"

#include <arpa/inet.h>

#include <cstdio>

namespace qvr::mainte {

std::string addressString(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, address >> 16 & 0xFF, address >> 8 & 0xFF,
                address & 0xFF);
  return text;
}

bool addressUInt(std::string_view text, uint32_t& num) {
  num = 0;
  // inet_aton reads a C string: an embedded NUL would cut the text short.
  if (text.find('\0') != std::string_view::npos) return false;
  // The copy gives inet_aton the NUL-terminated string it reads.
  const std::string copy(text);
  in_addr address{};
  if (inet_aton(copy.c_str(), &address) == 0) return false;
  num = ntohl(address.s_addr);
  return true;
}

std::string filterHostname(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-') {
      kept += c;
    }
  }
  return kept;
}

}  // namespace qvr::mainte
