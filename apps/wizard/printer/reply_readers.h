// Readers of the printer's replies: the JSON texts and EEPROM blocks that the
// wrapper turns into plain values. Pure functions, so they can be checked
// over literal texts and bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "apps/wizard/printer/printer_wrapper.h"

namespace qvr::wizard {

// EEPROM blocks the wrapper reads, and how many data bytes each must hold.
inline constexpr uint32_t kBlockNetwork = 32785;
inline constexpr uint32_t kBlockPosition = 32787;
inline constexpr uint32_t kBlockVRating = 32790;
inline constexpr std::size_t kBlockNetworkMin = 72;
inline constexpr std::size_t kBlockPositionMin = 59;
inline constexpr std::size_t kBlockVRatingMin = 438;

struct Identifiers {
  std::string code;
  std::string serial;
  std::string mac;
};

// Texts of "digits_18_code", "serial_number" and "mac_address"; empty when
// missing, not a text, or the reply is not a JSON object.
Identifiers readIdentifiers(std::string_view json);

// Fills the 13 component versions (0 for a missing key) and returns the
// number of keys in the reply (0 when it is not a JSON object).
uint32_t readVersions(std::string_view json, Versions& version);

// A schedule time "HH:MM" in printer form: the number of the first two
// characters * 256 + the number from the fourth on; none for an empty text.
uint32_t readScheduleTime(std::string_view text);

// A circulation reply {"HH:MM": "normal" | "long", ...}: keys in
// case-insensitive ascending order, at most 8. Returns the count.
uint32_t readCirculation(std::string_view json, std::span<uint32_t, kCirculationEntries> time,
                         std::span<bool, kCirculationEntries> type);

// A humidify reply {"0".."6": "HH:MM,HH:MM"}: every day none first, then the
// days with a well-formed value. Returns 7.
uint32_t readHumidify(std::string_view json, std::span<uint32_t, kHumidifyDays> start,
                      std::span<uint32_t, kHumidifyDays> stop);

// Offset in block 32787 of the position value of a resolution and head.
std::size_t positionOffset(int resolution, int head);

}  // namespace qvr::wizard
