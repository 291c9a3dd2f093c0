// PackBits decoding by libtiff's own codec, the reference for what the line
// sender and the trans-file writer code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvr::test {

// Returns the m bytes libtiff decodes from one PackBits payload (written as
// the strip of a one-row 8-bit TIFF in dir), or an empty vector on failure.
std::vector<uint8_t> libtiffDecode(const std::string& dir, const std::vector<uint8_t>& coded, uint32_t m);

}  // namespace qvr::test
