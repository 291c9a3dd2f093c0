// Localised user texts: compiled-in UTF-8 "KEY=text" tables, one per program.
#pragma once

#include <string>
#include <string_view>

namespace qvr::platform {

// A table's text as compiled in (see cmake/StringTables.cmake): one entry per
// line, "KEY=text"; blank lines and lines starting with '#' are skipped; in the
// text "\n" stands for a line break and "\\" for a backslash.
struct StringTable {
  std::string_view source;
};

// Returns the text of `key` in `table`; a key the table lacks gives the key
// itself, so a missing text shows up on screen instead of an empty control.
std::string localisedString(const StringTable& table, std::string_view key);

// Returns `text` with its first integer placeholder ("%d", "%i", "%u", with
// flags, width and length modifiers such as "%3d", "%-4ld") replaced by
// `value`, and every "%%" turned into "%". Other placeholders stay as they
// are: a resource text never reaches printf as a format.
std::string formatOneInteger(std::string_view text, long long value);

}  // namespace qvr::platform
