#include "bidi/link/word_checksum.h"

#include "platform/byte_order.h"

namespace QvBidi::commands {

uint32_t WordSumChecksum(const uint8_t* data, std::size_t size) {
  // A plain loop of loads the compiler turns into vector byte swaps and adds.
  const std::size_t whole = size / 4;
  uint32_t sum = 0;
  for (std::size_t i = 0; i < whole; ++i) {
    sum += qvr::load_be32(data + 4 * i);
  }
  uint32_t last = 0;
  for (std::size_t i = 4 * whole, shift = 24; i < size; ++i, shift -= 8) last |= uint32_t{data[i]} << shift;
  return sum + last;
}

}  // namespace QvBidi::commands
