// Big-endian fields of a printer answer, read only when they lie wholly inside
// the view. A field cut by the end of the answer reads 0, which is what the
// commands that accept short answers want; nothing is ever read past the view.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bidi/link/sequence_ref.h"
#include "platform/byte_order.h"

namespace QvBidi::commands {

// True when width bytes from offset lie inside the view.
inline bool FieldInside(SequenceRef<uint8_t> bytes, std::size_t offset, std::size_t width) {
  return offset <= bytes.size() && width <= bytes.size() - offset;
}

inline uint8_t ReadU8(SequenceRef<uint8_t> bytes, std::size_t offset) {
  return FieldInside(bytes, offset, 1) ? bytes[offset] : 0;
}

inline uint16_t ReadBe16(SequenceRef<uint8_t> bytes, std::size_t offset) {
  return FieldInside(bytes, offset, 2) ? qvr::load_be16(bytes.data() + offset) : 0;
}

inline uint32_t ReadBe32(SequenceRef<uint8_t> bytes, std::size_t offset) {
  return FieldInside(bytes, offset, 4) ? qvr::load_be32(bytes.data() + offset) : 0;
}

inline uint64_t ReadBe64(SequenceRef<uint8_t> bytes, std::size_t offset) {
  if (!FieldInside(bytes, offset, 8)) return 0;
  return uint64_t{qvr::load_be32(bytes.data() + offset)} << 32 | qvr::load_be32(bytes.data() + offset + 4);
}

}  // namespace QvBidi::commands
