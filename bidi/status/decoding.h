// Decoding functions shared by every status record parser.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bidi/link/sequence_ref.h"

namespace QvBidi {

// A zero-filled array of N big-endian elements of T from the start of the
// view, as many as it holds (a trailing partial element is ignored).
// Defined for 20 x uint16_t (code lists) and 4 x uint8_t (addresses).
template <typename T, std::size_t N>
std::array<T, N> to_array(const SequenceRef<unsigned char>& view);

template <>
std::array<uint16_t, 20> to_array<uint16_t, 20>(const SequenceRef<unsigned char>& view);
template <>
std::array<uint8_t, 4> to_array<uint8_t, 4>(const SequenceRef<unsigned char>& view);

// The bytes of the view up to its first NUL, or all of them; no character-set
// conversion.
std::string to_str(const SequenceRef<unsigned char>& view);

}  // namespace QvBidi
