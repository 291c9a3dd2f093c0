// UTF-8 sequences as the texts of jobs and printers are checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qvr::platform {

// The length of the well-formed UTF-8 sequence at text[i]; 0 when the byte
// does not start one (a stray continuation byte, an overlong form, a
// surrogate, a code point above U+10FFFF, or a sequence the text cuts).
// needed is the length the lead byte asks for (0 for a byte no sequence
// starts with).
inline std::size_t utf8SequenceLength(std::string_view text, std::size_t i, std::size_t& needed) {
  const auto lead = static_cast<unsigned char>(text[i]);
  uint32_t min = 0;
  needed = 0;
  if (lead < 0x80) {
    needed = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 2;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 3;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 4;
    min = 0x10000;
  }
  if (needed == 0 || i + needed > text.size()) return 0;
  uint32_t code = needed > 1 ? lead & (0x3F >> (needed - 1)) : lead;
  for (std::size_t k = 1; k < needed; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return needed;
}

}  // namespace qvr::platform
