// A 5 x 7 dot font for the numbers and captions of the test prints: the
// prints carry their own texts, drawn as filled squares, so nothing but the
// program itself goes into them.
#pragma once

#include <cstdint>
#include <string_view>

namespace qvr::testprints {

inline constexpr int kGlyphColumns = 5;
inline constexpr int kGlyphRows = 7;
// Advance of one character in dots, the gap column included.
inline constexpr int kGlyphAdvance = kGlyphColumns + 1;

// Returns the seven rows of a character (bit 4 is the left column); digits,
// capital letters, space and '-'. Other characters come out blank.
const uint8_t* glyphRows(char c);

// Returns the width of a text in dots of scale 1 (no trailing gap).
inline int textDots(std::string_view text) {
  return text.empty() ? 0 : static_cast<int>(text.size()) * kGlyphAdvance - 1;
}

}  // namespace qvr::testprints
