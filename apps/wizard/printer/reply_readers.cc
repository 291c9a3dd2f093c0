/*
 * Turns the printer's JSON replies into plain numbers and texts for the wrapper. Each reader goes
 * through parseObject first, so a reply that is not a JSON object acts as an empty one and every
 * field falls back to its default: empty text, version 0 or no time. Clock times are packed by
 * clockValue on top of leadingNumber's digit scan. versionValue packs dotted hex versions into one
 * 32-bit value. The readers share no state and may be called in any order.
 */
#include "apps/wizard/printer/reply_readers.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

namespace qvr::wizard {
namespace {

using nlohmann::json;

// The reply as a JSON object; anything else (not JSON, another type) is an
// empty object, so every value read from it is missing.
json parseObject(std::string_view text) {
  // With false as the third argument, parse returns a discarded value instead of throwing on bad
  // text; that value is not an object, so it becomes an empty object.
  json value = json::parse(text, nullptr, false);
  if (!value.is_object()) return json::object();
  return value;
}

std::string textOf(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// The leading decimal number of a text, 0 when it has none; clamped so that
// hostile digits cannot overflow.
uint32_t leadingNumber(std::string_view text) {
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // The clamp applies at every step; since value stays at most 0xFFFFFF, value * 10 + 9 stays
    // far below 2^32 and cannot wrap. For example, "12:30" reads as 12.
    value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(c - '0'), 0xFFFFFF);
  }
  return value;
}

// "HH:MM" as hour * 256 + minute.
uint32_t clockValue(std::string_view text) {
  // For "07:45", the hour is 7 and the minute is 45, giving 7 * 256 + 45 = 1837; a text of three
  // characters or fewer gets minute 0.
  uint32_t minute = text.size() > 3 ? leadingNumber(text.substr(3)) : 0;
  return leadingNumber(text.substr(0, 2)) * 256 + minute;
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
  // The unsigned char parameters keep tolower defined for bytes above 127.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) < std::tolower(y);
  });
}

}  // namespace

Identifiers readIdentifiers(std::string_view text) {
  json object = parseObject(text);
  return {textOf(object, "digits_18_code"), textOf(object, "serial_number"), textOf(object, "mac_address")};
}

uint32_t readVersions(std::string_view text, Versions& version) {
  static constexpr std::array<const char*, kVersionCount> kKeys = {
      "main_pcb_firmware",     "actuator_pcb_firmware_1", "actuator_pcb_firmware_2", "actuator_pcb_firmware_3",
      "message_data",          "test_print_data",         "head_firmware_color_a",   "head_firmware_color_b",
      "head_firmware_white_a", "head_firmware_white_b",   "head_firmware_special_a", "head_firmware_special_b",
      "lcd_firmware"};
  json object = parseObject(text);
  for (std::size_t i = 0; i < kVersionCount; ++i) version[i] = versionValue(textOf(object, kKeys[i]));
  // Counts every key in the object, not only the 13 read here.
  return static_cast<uint32_t>(object.size());
}

uint32_t readScheduleTime(std::string_view text) {
  return text.empty() ? kNoTime : clockValue(text);
}

uint32_t readCirculation(std::string_view text, std::span<uint32_t, kCirculationEntries> time,
                         std::span<bool, kCirculationEntries> type) {
  json object = parseObject(text);
  std::vector<std::string> keys;
  for (const auto& item : object.items()) keys.push_back(item.key());
  // The stable sort keeps keys that differ only in case in the object's own iteration order.
  std::stable_sort(keys.begin(), keys.end(), lessIgnoringCase);
  uint32_t count = 0;
  for (const std::string& key : keys) {
    // Keys beyond kCirculationEntries are dropped, and slots past count keep their previous
    // contents.
    if (count == kCirculationEntries) break;
    time[count] = clockValue(key);
    const json& value = object[key];
    // Any value other than the exact text "long" counts as false.
    type[count] = value.is_string() && value.get_ref<const std::string&>() == "long";
    ++count;
  }
  return count;
}

uint32_t readHumidify(std::string_view text, std::span<uint32_t, kHumidifyDays> start,
                      std::span<uint32_t, kHumidifyDays> stop) {
  // Every day starts as kNoTime, so absent or malformed days keep it.
  std::fill(start.begin(), start.end(), kNoTime);
  std::fill(stop.begin(), stop.end(), kNoTime);
  json object = parseObject(text);
  for (const auto& item : object.items()) {
    const std::string& key = item.key();
    // For example, "3" is day 3, while "12" passes here and is then skipped as out of range.
    if (key.empty() || key.front() < '0' || key.front() > '9') continue;
    uint32_t day = leadingNumber(key);
    if (day >= kHumidifyDays || !item.value().is_string()) continue;
    std::string_view value = item.value().get_ref<const std::string&>();
    std::size_t comma = value.find(',');
    // Exactly one comma is required: "08:00,20:00" gives start 2048 and stop 5120, and an empty
    // half gives kNoTime.
    if (comma == std::string_view::npos || value.find(',', comma + 1) != std::string_view::npos) continue;
    start[day] = readScheduleTime(value.substr(0, comma));
    stop[day] = readScheduleTime(value.substr(comma + 1));
  }
  return kHumidifyDays;
}

std::size_t positionOffset(int resolution, int head) {
  // For example, resolution 1 with head 2 gives 52 + 2 + 4 = 58.
  return 52 + (resolution == 1 ? 2 : 0) + (head != 0 ? 4 : 0);
}

uint32_t versionValue(std::string_view text) {
  uint64_t value = 0;
  bool any = false;
  for (char c : text) {
    if (c == '.') continue;
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      break;
    }
    any = true;
    // Dots are skipped, so "1.2a" reads as 0x12a = 298; reading stops at the first character that
    // is not a hex digit.
    value = std::min<uint64_t>(value * 16 + static_cast<uint64_t>(digit), 0xFFFFFFFFu);
  }
  // A text with no leading hex digit gives 0, the same as a missing key.
  return any ? static_cast<uint32_t>(value) : 0;
}

}  // namespace qvr::wizard
