/*
 * Decodes raw status-block bytes: fixed arrays of big-endian code words or address bytes,
 * zero-filled past the end of the view, and text cut at the first NUL or the view's end.
 */
#include "bidi/status/decoding.h"

#include <algorithm>
#include <cstring>

namespace QvBidi {

template <>
std::array<uint16_t, 20> to_array<uint16_t, 20>(const SequenceRef<unsigned char>& view) {
  std::array<uint16_t, 20> codes{};
  // A 7-byte view gives 3 codes; the odd byte is ignored and codes[3..19] stay 0.
  const std::size_t count = std::min<std::size_t>(view.size() / 2, codes.size());
  for (std::size_t i = 0; i < count; ++i) codes[i] = static_cast<uint16_t>(view[2 * i] << 8 | view[2 * i + 1]);
  return codes;
}

template <>
std::array<uint8_t, 4> to_array<uint8_t, 4>(const SequenceRef<unsigned char>& view) {
  std::array<uint8_t, 4> bytes{};
  std::copy_n(view.data(), std::min<std::size_t>(view.size(), bytes.size()), bytes.begin());
  return bytes;
}

std::string to_str(const SequenceRef<unsigned char>& view) {
  // The early return means memchr is only called on a non-empty range.
  if (view.empty()) return {};
  const auto* nul = static_cast<const unsigned char*>(std::memchr(view.data(), 0, view.size()));
  const std::size_t length = nul != nullptr ? static_cast<std::size_t>(nul - view.data()) : view.size();
  return std::string(reinterpret_cast<const char*>(view.data()), length);
}

}  // namespace QvBidi
