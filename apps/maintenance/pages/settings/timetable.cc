/*
 * Checks and converts the circulation and humidify tables, moving between field texts and HHMM
 * arrays. checkTimetable and validateTimeTable rewrite the fields into "HH:MM" form as they go and
 * return the first failing code. The getTimeTable overloads then read HHMM numbers out of those
 * fields, and the setTimeTable overloads show arrays read from the printer. Throughout, an empty
 * field or a text that is no time reads as 0xFFFF.
 */
#include "apps/maintenance/pages/settings/timetable.h"

#include <algorithm>
#include <vector>

#include "apps/maintenance/pages/settings/time_of_day.h"

namespace qvr::mainte {
namespace {

// A field's HHMM, or 0xFFFF for an empty field or text that is no time.
uint32_t fieldTime(const std::string& text) {
  const int t = text.empty() ? -1 : getTimeFromString(text);
  return t < 0 ? kNoTime : static_cast<uint32_t>(t);
}

}  // namespace

int checkTimetable(CircTable& fields) {
  // "*" stands for no mark: it can never be a field's text.
  std::string mark = "*";
  std::vector<std::string> times;
  for (int i = 0; i < kCircFields; ++i) {
    std::string& text = fields.text[i];
    if (!text.empty()) {
      const int r = normalizeTimeString(text);
      if (r == kCodeTimeOutOfRange) return r;
      // A text that is no time at all (-1) has already been cleared by normalisation and is
      // dropped here, unlike an out-of-range one, which ends the check.
      if (r == 0) times.push_back(text);
    }
    // The mark takes the field's normalised text, so it compares equal to its entry in times. A
    // long cell whose text was empty or was cleared gives an empty mark, and if several cells are
    // long, the last one wins.
    if (fields.isLong[i]) mark = text;
  }

  // "HH:MM" texts sort chronologically.
  std::sort(times.begin(), times.end());
  // Duplicates collapse to one entry, so "9:30" in one field and "0930" in another count as the
  // single time "09:30".
  times.erase(std::unique(times.begin(), times.end()), times.end());
  for (int i = 0; i < kCircFields; ++i) {
    const bool filled = i < static_cast<int>(times.size());
    fields.text[i] = filled ? times[i] : std::string();
    // Every entry equal to the mark is flagged; after unique, at most one entry can match.
    fields.isLong[i] = filled && times[i] == mark;
  }

  if (times.size() < kMinCircTimes) return kCodeCircTooFew;
  // Gaps in HHMM arithmetic, the first across midnight from the last time.
  int previous = static_cast<int>(fieldTime(times.back())) - 2400;
  for (const std::string& text : times) {
    const int t = static_cast<int>(fieldTime(text));
    const int gap = t - previous;
    // The differences are HHMM numbers, not minutes: 01:30 to 02:00 gives 70 and fails, while
    // 01:59 to 03:00 gives 141 and passes.
    if (gap < 100 || gap > 600) return kCodeCircGap;
    previous = t;
  }
  // The gap check runs before the long checks, so a table with both faults reports -221.
  if (mark == "*") return kCodeCircNoLong;
  if (mark.empty()) return kCodeCircLongEmpty;
  return 0;
}

uint32_t getTimeTable(const CircTable& fields, std::array<uint32_t, kCircFields>& time,
                      std::array<bool, kCircFields>& isLong) {
  uint32_t count = 0;
  for (int i = 0; i < kCircFields; ++i) {
    if (fields.text[i].empty()) continue;
    time[count] = fieldTime(fields.text[i]);
    // After the check the entries are compacted, so the entry's position is
    // the field's index.
    isLong[count] = fields.isLong[count];
    ++count;
  }
  return count;
}

void setTimeTable(CircTable& fields, uint32_t count, const std::array<uint32_t, kCircFields>& time,
                  const std::array<bool, kCircFields>& isLong) {
  for (uint32_t i = 0; i < kCircFields; ++i) {
    fields.text[i] = i < count && time[i] != kNoTime ? getStringFromTime(time[i]) : std::string();
    fields.isLong[i] = isLong[i];
  }
}

int validateTimeTable(HumidTable& fields) {
  for (int d = 0; d < kWeekdays; ++d) {
    if (!fields.checked[d]) continue;
    // Here a text that is no time and an out-of-range text both count as missing: the field is
    // emptied and the day fails with -227 instead of -222.
    const int start = fields.start[d].empty() ? -1 : getTimeFromString(fields.start[d]);
    const int stop = fields.stop[d].empty() ? -1 : getTimeFromString(fields.stop[d]);
    fields.start[d] = start >= 0 ? getStringFromTime(static_cast<uint32_t>(start)) : std::string();
    fields.stop[d] = stop >= 0 ? getStringFromTime(static_cast<uint32_t>(stop)) : std::string();
    // Both fields are rewritten before the day is judged, so the failing day also shows its
    // normalised or emptied texts; a day from 09:00 to 09:00 fails with -228.
    if (start < 0 || stop < 0) return kCodeHumidMissing;
    // A humidify period never crosses midnight.
    if (start >= stop) return kCodeHumidOrder;
  }
  return 0;
}

uint32_t getTimeTable(const HumidTable& fields, std::array<uint32_t, kWeekdays>& start,
                      std::array<uint32_t, kWeekdays>& stop) {
  for (int d = 0; d < kWeekdays; ++d) {
    // An unchecked day gives kNoTime even when its fields still hold text.
    start[d] = fields.checked[d] ? fieldTime(fields.start[d]) : kNoTime;
    stop[d] = fields.checked[d] ? fieldTime(fields.stop[d]) : kNoTime;
  }
  return kWeekdays;
}

void setTimeTable(HumidTable& fields, uint32_t count, const std::array<uint32_t, kWeekdays>& start,
                  const std::array<uint32_t, kWeekdays>& stop) {
  for (uint32_t d = 0; d < std::min<uint32_t>(count, kWeekdays); ++d) {
    // A day counts as on when either time is present. A start without a stop therefore shows
    // checked with an empty stop field, which validateTimeTable reports as -227.
    const bool on = start[d] != kNoTime || stop[d] != kNoTime;
    fields.checked[d] = on;
    fields.start[d] = on && start[d] != kNoTime ? getStringFromTime(start[d]) : std::string();
    fields.stop[d] = on && stop[d] != kNoTime ? getStringFromTime(stop[d]) : std::string();
  }
}

}  // namespace qvr::mainte
