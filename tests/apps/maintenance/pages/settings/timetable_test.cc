/*
 * Tests the two schedule tables. CircTable holds eight circulation time fields with long-run
 * marks, and HumidTable holds seven days, each with a tick, a start and a stop. checkTimetable and
 * validateTimeTable normalise the fields and return a code. getTimeTable turns checked text into
 * hhmm arrays, using kNoTime where a time is absent. setTimeTable fills the text from arrays read
 * from the printer.
 */
#include "apps/maintenance/pages/settings/timetable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/maintenance/pages/settings/time_of_day.h"

namespace qvr::mainte {
namespace {

// Only the first texts.size() fields are set and the rest stay empty. A longField of -1 leaves
// every long mark false.
CircTable circ(std::vector<std::string> texts, int longField) {
  CircTable t;
  for (size_t i = 0; i < texts.size(); ++i) t.text[i] = texts[i];
  if (longField >= 0) t.isLong[longField] = true;
  return t;
}

TEST(CheckTimetable, CodesOfTheCirculationCheck) {
  const struct {
    const char* name;
    std::vector<std::string> texts;
    int longField;
    int code;
  } cases[] = {
      {"gaps of 3 and 6 hours, 6 across midnight", {"0:00", "3:00", "6:00", "9:00", "12:00", "18:00"}, 0, 0},
      {"a gap of 7 hours", {"0:00", "3:00", "6:00", "9:00", "12:00", "19:00"}, 0, -221},
      {"the wrap from 6:00 to 1:00", {"1:00", "2:00", "3:00", "4:00", "5:00", "6:00"}, 0, -221},
      {"a gap below an hour", {"0:00", "0:30", "6:00", "9:00", "12:00", "18:00"}, 0, -221},
      {"five times", {"0:00", "4:00", "8:00", "12:00", "18:00"}, 0, -224},
      {"no long mark", {"0:00", "3:00", "6:00", "9:00", "12:00", "18:00"}, -1, -225},
      {"long mark on an empty field", {"0:00", "3:00", "6:00", "9:00", "12:00", "18:00"}, 7, -226},
      {"long mark on a cleared field", {"0:00", "3:00", "6:00", "9:00", "12:00", "18:00", "abc"}, 6, -226},
      {"out of range stops at once", {"0:00", "3:00", "2460", "9:00"}, 0, -222},
      {"eight times", {"0", "300", "600", "900", "1200", "1500", "1800", "2100"}, 3, 0},
  };
  // Each case builds a fresh table, and the name is printed when its code differs.
  for (const auto& c : cases) {
    CircTable t = circ(c.texts, c.longField);
    EXPECT_EQ(checkTimetable(t), c.code) << c.name;
  }
}

// The eight texts hold two pairs of equal times, "9:00"/"900" and "0:00"/"0000". Sorting and
// dropping duplicates leaves six, so fields 6 and 7 become empty. The long mark set on field 0
// ("18:00") moves with that time to index 5.
TEST(CheckTimetable, SortsDropsDuplicatesAndKeepsTheLongMarkOnItsTime) {
  CircTable t = circ({"18:00", "900", "0:00", "9:00", "1200", "300", "600", "0000"}, 0);
  ASSERT_EQ(checkTimetable(t), 0);
  const std::array<std::string, 8> sorted = {"00:00", "03:00", "06:00", "09:00", "12:00", "18:00", "", ""};
  EXPECT_EQ(t.text, sorted);
  EXPECT_EQ(t.isLong, (std::array<bool, 8>{false, false, false, false, false, true, false, false}));

  std::array<uint32_t, 8> time{};
  std::array<bool, 8> isLong{};
  // The return is the number of times, 6. Unused slots stay 0.
  ASSERT_EQ(getTimeTable(t, time, isLong), 6u);
  EXPECT_EQ(time, (std::array<uint32_t, 8>{0, 300, 600, 900, 1200, 1800, 0, 0}));
  EXPECT_TRUE(isLong[5]);
}

// The check stops at the first out-of-range field. Field 0 has already been normalised, field 1 is
// cleared, and field 2 keeps "abc" unchecked.
TEST(CheckTimetable, OutOfRangeLeavesLaterFieldsUntouched) {
  CircTable t = circ({"930", "2460", "abc"}, -1);
  EXPECT_EQ(checkTimetable(t), -222);
  EXPECT_EQ(t.text[0], "09:30");
  EXPECT_EQ(t.text[1], "");
  EXPECT_EQ(t.text[2], "abc");
}

// With count 6, fields 6 and 7 are emptied even though index 6 holds a time, and the kNoTime slot
// shows as empty. The long marks are copied whole, including index 7.
TEST(SetTimeTable, ShowsTheReadCirculationSchedule) {
  CircTable t = circ({"1:00", "1:00", "1:00", "1:00", "1:00", "1:00", "1:00", "1:00"}, -1);
  const std::array<uint32_t, 8> time = {0, 300, kNoTime, 900, 1200, 1800, 2100, 2200};
  std::array<bool, 8> isLong{};
  isLong[0] = isLong[7] = true;
  setTimeTable(t, 6, time, isLong);
  EXPECT_EQ(t.text, (std::array<std::string, 8>{"00:00", "03:00", "", "09:00", "12:00", "18:00", "", ""}));
  EXPECT_EQ(t.isLong, isLong);
}

// The helper sets one day's tick, start and stop. Every other day keeps HumidTable's defaults.
HumidTable oneDay(int day, bool checked, const char* start, const char* stop) {
  HumidTable t;
  t.checked[day] = checked;
  t.start[day] = start;
  t.stop[day] = stop;
  return t;
}

// -228 when the stop is not after the start, including 18:00 to 06:00 across midnight. -227 when a
// time is missing or invalid, and an invalid start is also cleared. An unticked day is not checked
// at all.
TEST(ValidateTimeTable, CodesOfTheHumidifyCheck) {
  const struct {
    bool checked;
    const char* start;
    const char* stop;
    int code;
    const char* startAfter;
    const char* stopAfter;
  } cases[] = {
      {true, "900", "1800", 0, "09:00", "18:00"},
      {true, "09:00", "09:00", -228, "09:00", "09:00"},
      {true, "18:00", "06:00", -228, "18:00", "06:00"},
      {true, "09:00", "", -227, "09:00", ""},
      {true, "25:00", "18:00", -227, "", "18:00"},
      {true, "abc", "18:00", -227, "", "18:00"},
      {false, "09:00", "", 0, "09:00", ""},
  };
  for (const auto& c : cases) {
    HumidTable t = oneDay(3, c.checked, c.start, c.stop);
    EXPECT_EQ(validateTimeTable(t), c.code) << c.start << "-" << c.stop;
    EXPECT_EQ(t.start[3], c.startAfter);
    EXPECT_EQ(t.stop[3], c.stopAfter);
  }
}

// The count is always seven days. An unticked day goes out as kNoTime even when its start text is
// filled.
TEST(GetTimeTable, UncheckedDaysGoOutAsNoTime) {
  HumidTable t = oneDay(3, false, "09:00", "");
  t.checked[1] = true;
  t.start[1] = "18:30";
  t.stop[1] = "19:00";
  std::array<uint32_t, 7> start{}, stop{};
  ASSERT_EQ(validateTimeTable(t), 0);
  EXPECT_EQ(getTimeTable(t, start, stop), 7u);
  EXPECT_EQ(start, (std::array<uint32_t, 7>{kNoTime, 1830, kNoTime, kNoTime, kNoTime, kNoTime, kNoTime}));
  EXPECT_EQ(stop, (std::array<uint32_t, 7>{kNoTime, 1900, kNoTime, kNoTime, kNoTime, kNoTime, kNoTime}));
}

// Within the count, a day whose start is kNoTime is unticked and emptied. Day 3 has a start but a
// kNoTime stop, so it is ticked with an empty stop.
TEST(SetTimeTable, ShowsTheReadWeek) {
  HumidTable t;
  t.checked.fill(true);
  t.start.fill("01:00");
  const std::array<uint32_t, 7> start = {kNoTime, 900, kNoTime, 900, kNoTime, kNoTime, 900};
  const std::array<uint32_t, 7> stop = {kNoTime, 1800, kNoTime, kNoTime, kNoTime, kNoTime, 1800};
  setTimeTable(t, 6, start, stop);
  EXPECT_EQ(t.checked, (std::array<bool, 7>{false, true, false, true, false, false, true}));
  EXPECT_EQ(t.start[1], "09:00");
  EXPECT_EQ(t.stop[3], "");
  EXPECT_EQ(t.start[0], "");
  EXPECT_EQ(t.start[6], "01:00");  // beyond the count: as it was
}

}  // namespace
}  // namespace qvr::mainte
