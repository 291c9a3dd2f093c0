// The two schedule pages' tables as plain field texts and flags: the checks
// that rewrite the fields the way the pages show them, and the conversions
// between the fields and the schedule arrays the sheet reads and writes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qvr::mainte {

// Codes of the circulation check.
inline constexpr int kCodeCircGap = -221;
inline constexpr int kCodeCircTooFew = -224;
inline constexpr int kCodeCircNoLong = -225;
inline constexpr int kCodeCircLongEmpty = -226;
// Codes of the humidify check.
inline constexpr int kCodeHumidMissing = -227;
inline constexpr int kCodeHumidOrder = -228;

inline constexpr int kCircFields = 8;
inline constexpr int kMinCircTimes = 6;
inline constexpr int kWeekdays = 7;

// The eight time fields of the circulation page with their long cells.
struct CircTable {
  std::array<std::string, kCircFields> text;
  std::array<bool, kCircFields> isLong{};
};

// The week of the humidify page: day d (0..6) is the printer's weekday d.
struct HumidTable {
  std::array<bool, kWeekdays> checked{};
  std::array<std::string, kWeekdays> start;
  std::array<std::string, kWeekdays> stop;
};

// Returns 0 or the first failing code (-222, -224, -221, -225, -226) and
// leaves the fields as far as the check rewrote them: normalised, then
// without duplicates, sorted and compacted with the long cell following its
// time.
int checkTimetable(CircTable& fields);

// Fills the arrays from the fields in field order: one entry per non-empty
// field; returns the count.
uint32_t getTimeTable(const CircTable& fields, std::array<uint32_t, kCircFields>& time,
                      std::array<bool, kCircFields>& isLong);

// Shows the first `count` times (0xFFFF shows nothing) and every long flag.
void setTimeTable(CircTable& fields, uint32_t count, const std::array<uint32_t, kCircFields>& time,
                  const std::array<bool, kCircFields>& isLong);

// Returns 0, -227 (a checked day without a valid start and stop) or -228 (a
// start not before its stop) for the first failing day; the checked days'
// fields up to it are rewritten as "HH:MM" or emptied.
int validateTimeTable(HumidTable& fields);

// Fills the arrays from the fields (an unchecked day or an empty field gives
// 0xFFFF); returns the count, always 7.
uint32_t getTimeTable(const HumidTable& fields, std::array<uint32_t, kWeekdays>& start,
                      std::array<uint32_t, kWeekdays>& stop);

// Shows the first `count` days: a day with a start or a stop is checked and
// shows its times, any other is unchecked and empty.
void setTimeTable(HumidTable& fields, uint32_t count, const std::array<uint32_t, kWeekdays>& start,
                  const std::array<uint32_t, kWeekdays>& stop);

}  // namespace qvr::mainte
