// The IP page's texts: dotted IPv4 addresses and the host-name filter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qvr::mainte {

inline constexpr int kCodeBadAddress = -211;

// Returns "a.b.c.d" of an address in host order, most significant byte first.
std::string addressString(uint32_t address);

// Converts `text` as inet_aton does (shortened, octal and hexadecimal forms:
// "10.1" is 10.0.0.1). Returns true with `num` the address in host order, or
// false with `num` 0.
bool addressUInt(std::string_view text, uint32_t& num);

// Returns `text` without any character outside A-Z, a-z, 0-9, "." and "-".
std::string filterHostname(std::string_view text);

}  // namespace qvr::mainte
