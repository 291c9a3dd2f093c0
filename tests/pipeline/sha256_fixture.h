// SHA-256 of a byte string, for tests that pin whole jobs by their digest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvr::test {

// Returns the digest of bytes as 64 lower-case hex digits.
std::string sha256Hex(const std::vector<uint8_t>& bytes);

}  // namespace qvr::test
