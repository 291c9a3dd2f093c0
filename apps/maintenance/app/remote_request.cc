/*
 * Parses a remote request into key and value pairs and reads integers out of values without ever
 * overflowing.
 */
#include "apps/maintenance/app/remote_request.h"

#include <climits>

namespace qvr::mainte {

// Splits on each "&" and keeps only items containing "="; the value may itself contain "=". For
// example, "a=1&b&c=x=y" gives (a,1) and (c,x=y), while "" or "&" gives nothing.
std::vector<std::pair<std::string, std::string>> remoteItems(std::string_view object) {
  std::vector<std::pair<std::string, std::string>> items;
  while (true) {
    std::size_t end = object.find('&');
    std::string_view item = object.substr(0, end);
    std::size_t equals = item.find('=');
    if (equals != std::string_view::npos) items.emplace_back(item.substr(0, equals), item.substr(equals + 1));
    if (end == std::string_view::npos) break;
    object.remove_prefix(end + 1);
  }
  return items;
}

// Skips leading spaces, tabs and newlines, then reads one optional sign. For example, "  +12ab"
// gives 12, while "abc" and "-" give 0.
int leadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // The magnitude is capped at INT_MAX + 1 so the long long never overflows. That cap lets
    // "-2147483648" reach INT_MIN exactly, while the same digits without a sign clamp to INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return static_cast<int>(-value < INT_MIN ? INT_MIN : -value);
  return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

}  // namespace qvr::mainte
