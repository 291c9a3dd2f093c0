// The checksum EEPROM blocks and firmware parts carry: the sum, modulo 2^32,
// of the bytes read as big-endian 32-bit words, a short last word padded with
// zero bytes on the right. Empty data sums to 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QvBidi::commands {

uint32_t WordSumChecksum(const uint8_t* data, std::size_t size);

}  // namespace QvBidi::commands
