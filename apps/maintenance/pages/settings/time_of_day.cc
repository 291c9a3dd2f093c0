#include "apps/maintenance/pages/settings/time_of_day.h"

#include <algorithm>
#include <cstdio>

namespace qvr::mainte {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Returns the value of a run of digits, saturated well above any hour or
// minute, so a long part reads as out of range instead of wrapping.
uint32_t saturatedValue(std::string_view digits) {
  constexpr uint32_t kCap = 100000;
  uint32_t n = 0;
  for (char c : digits) {
    n = std::min<uint32_t>(n * 10 + static_cast<uint32_t>(c - '0'), kCap);
  }
  return n;
}

int fromParts(uint32_t hour, uint32_t minute) {
  if (hour < 24 && minute < 60) return static_cast<int>(hour * 100 + minute);
  return kCodeTimeOutOfRange;
}

}  // namespace

int getTimeFromString(std::string_view text) {
  if (text.empty()) return kCodeNotATime;
  bool colon = false;
  for (char c : text) {
    if (c == ':') {
      colon = true;
    } else if (!isDigit(c)) {
      return kCodeNotATime;
    }
  }
  if (!colon) {
    // Only the last four digits decide: (n / 100) mod 100 and n mod 100.
    const uint32_t n = saturatedValue(text.substr(text.size() > 4 ? text.size() - 4 : 0));
    return fromParts(n / 100 % 100, n % 100);
  }
  const size_t first = text.find(':');
  const std::string_view hour = text.substr(0, first);
  std::string_view minute = text.substr(first + 1);
  minute = minute.substr(0, minute.find(':'));
  return fromParts(saturatedValue(hour), saturatedValue(minute));
}

std::string getStringFromTime(uint32_t hhmm) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u", hhmm / 100, hhmm % 100);
  return text;
}

int normalizeTimeString(std::string& text) {
  if (text.empty()) return 0;
  const int t = getTimeFromString(text);
  if (t < 0) {
    text.clear();
    return t;
  }
  text = getStringFromTime(static_cast<uint32_t>(t));
  return 0;
}

bool isCompleteTyping(std::string_view text) {
  if (text.find(':') != std::string_view::npos) return false;
  const auto characters =
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  return characters == 4;
}

}  // namespace qvr::mainte
