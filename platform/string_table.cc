/*
 * Looks up a key by rescanning the table's lines on every call and unescaping the matching text,
 * and formats one integer into a resource text with a small placeholder parser of its own instead
 * of printf.
 */
#include "platform/string_table.h"

#include <charconv>
#include <cstring>

namespace qvr::platform {
namespace {

std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[i + 1];
      if (next == 'n') {
        out += '\n';
        ++i;
        continue;
      }
      if (next == '\\') {
        out += '\\';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

std::string localisedString(const StringTable& table, std::string_view key) {
  std::string_view rest = table.source;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // A last line without a newline still counts; rest then becomes empty and the loop ends after
    // it.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    size_t eq = line.find('=');
    // Only the text before the first '=' is the key, and the first matching line wins, so "A=B=C"
    // looked up as "A" gives "B=C".
    if (eq == std::string_view::npos || line.substr(0, eq) != key) continue;
    return unescape(line.substr(eq + 1));
  }
  return std::string(key);
}

std::string formatOneInteger(std::string_view text, long long value) {
  std::string out;
  out.reserve(text.size() + 20);
  bool done = false;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // Parse "%[flags][width][length]conv" without trusting the text.
    size_t j = i + 1;
    bool left = false, zero = false, plus = false, space = false;
    for (; j < text.size() && std::strchr("-0+ #", text[j]); ++j) {
      left |= text[j] == '-';
      zero |= text[j] == '0';
      plus |= text[j] == '+';
      space |= text[j] == ' ';
    }
    size_t width = 0;
    // Width digits accumulate but are capped at 64, so "%999d" pads to 64 characters.
    for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j)
      width = std::min<size_t>(width * 10 + (text[j] - '0'), 64);
    while (j < text.size() && (text[j] == 'l' || text[j] == 'h' || text[j] == 'q' || text[j] == 'z')) ++j;
    bool integer = j < text.size() && (text[j] == 'd' || text[j] == 'i' || text[j] == 'u');
    // After the first replacement, or on a non-integer conversion, only the '%' is copied and the
    // scan resumes after it, so the rest of that placeholder comes through unchanged.
    if (done || !integer) {
      out += text[i++];
      continue;
    }
    char digits[32];
    // A negative value under %u is shown as its magnitude: -5 gives "5".
    long long shown = text[j] == 'u' && value < 0 ? -value : value;
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, shown < 0 ? -shown : shown);
    (void)ec;
    std::string number(digits, end);
    std::string sign = shown < 0 ? "-" : plus ? "+" : space ? " " : "";
    size_t length = sign.size() + number.size();
    // With "%05d" and -42 the sign is "-", the digits "42", the length 3 and the pad 2, giving
    // "-0042"; "%-5d" with 42 gives "42   ".
    if (length < width) {
      size_t pad = width - length;
      if (left)
        number = sign + number + std::string(pad, ' ');
      else if (zero)
        number = sign + std::string(pad, '0') + number;
      else
        number = std::string(pad, ' ') + sign + number;
    } else {
      number = sign + number;
    }
    out += number;
    done = true;
    i = j + 1;
  }
  return out;
}

}  // namespace qvr::platform
