/*
 * Implements the text helpers over one process-wide table pointer: each lookup falls back to the
 * key itself until useStringTable installs a table. dateText expands a few date-pattern letters
 * from the local broken-down time, and scanCharSet compares code points read by a strict UTF-8
 * decoder.
 */
#include "apps/wizard/frame/localisation.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qvr::wizard {
namespace {

// Borrowed, not owned; null until useStringTable is called.
const platform::StringTable* g_table = nullptr;

// Decodes `text` as UTF-8 code points; nothing when it is not UTF-8.
std::optional<std::vector<char32_t>> codePoints(std::string_view text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte gives the count of continuation bytes: 0xxxxxxx gives 0, 110xxxxx 1, 1110xxxx
    // 2 and 11110xxx 3; any other lead, a stray continuation byte among them, is rejected.
    int extra = byte < 0x80 ? 0 : (byte >> 5) == 0x6 ? 1 : (byte >> 4) == 0xE ? 2 : (byte >> 3) == 0x1E ? 3 : -1;
    // Also rejects a sequence cut off by the end of the text.
    if (extra < 0 || i + extra >= text.size()) return std::nullopt;
    // 0x3F >> extra keeps the lead byte's 5, 4 or 3 payload bits; for the bytes C3 A9 this gives
    // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t point = extra == 0 ? byte : byte & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      point = (point << 6) | (next & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (a value that fits a shorter sequence), values past the Unicode
    // range, and surrogates.
    if (point < kLeast[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
    points.push_back(point);
    i += extra + 1;
  }
  return points;
}

// Left-pads with zeros up to `digits`: 9 with 2 gives 09, while 123 with 2 stays 123.
void appendNumber(std::string& out, int value, int digits) {
  std::string number = std::to_string(value);
  if (static_cast<int>(number.size()) < digits) out.append(digits - number.size(), '0');
  out += number;
}

}  // namespace

void useStringTable(const platform::StringTable* table) {
  g_table = table;
}

std::string localizedString(std::string_view key) {
  if (g_table == nullptr) return std::string(key);
  return platform::localisedString(*g_table, key);
}

void setLocalizedText(Control& control, std::string_view key) {
  control.setText(localizedString(key));
}

void setLocalizedText2(Control& control, std::string_view key1, std::string_view key2) {
  control.setText(localizedString(key1) + "\n\n" + localizedString(key2));
}

void setBundleImage(Control& control, const std::string& name) {
  control.setImage(name);
}

std::string dateText(std::time_t time, std::string_view format) {
  std::tm local{};
  localtime_r(&time, &local);
  std::string out;
  for (std::size_t i = 0; i < format.size();) {
    char letter = format[i];
    // An unclosed quote copies the rest of the format; i then passes the end, which ends the loop.
    if (letter == '\'') {
      // Quoted text; two quotes stand for one.
      std::size_t end = i + 1;
      if (end < format.size() && format[end] == '\'') {
        out += '\'';
        i += 2;
        continue;
      }
      while (end < format.size() && format[end] != '\'') out += format[end++];
      i = end + 1;
      continue;
    }
    std::size_t run = 1;
    while (i + run < format.size() && format[i + run] == letter) ++run;
    switch (letter) {
      case 'y':
        // yy keeps the last two digits of the year; y, yyy and longer runs pad the full year to
        // the length of the run.
        if (run == 2) {
          appendNumber(out, (local.tm_year + 1900) % 100, 2);
        } else {
          appendNumber(out, local.tm_year + 1900, static_cast<int>(run));
        }
        break;
      case 'M':
        appendNumber(out, local.tm_mon + 1, static_cast<int>(run));
        break;
      case 'd':
        appendNumber(out, local.tm_mday, static_cast<int>(run));
        break;
      case 'H':
        appendNumber(out, local.tm_hour, static_cast<int>(run));
        break;
      case 'm':
        appendNumber(out, local.tm_min, static_cast<int>(run));
        break;
      case 's':
        appendNumber(out, local.tm_sec, static_cast<int>(run));
        break;
      default:
        // Unknown letters and punctuation are copied with their whole run, so the colon of HH:mm
        // stands as it is.
        out.append(format.substr(i, run));
        break;
    }
    i += run;
  }
  return out;
}

// Checks each code point against every allowed one; an empty `allowed` fails any non-empty text.
bool scanCharSet(std::string_view text, std::string_view allowed) {
  auto points = codePoints(text);
  auto set = codePoints(allowed);
  if (!points || !set) return false;
  for (char32_t point : *points) {
    bool found = false;
    for (char32_t candidate : *set) found = found || candidate == point;
    if (!found) return false;
  }
  return true;
}

}  // namespace qvr::wizard
