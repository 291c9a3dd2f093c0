/*
 * Tests the time-of-day helpers. getTimeFromString turns typed text into an hhmm number, giving
 * -222 when the hour or minute is out of range and -1 when the text is not a time.
 * normalizeTimeString rewrites a field in place as HH:MM, or empties it and returns the code.
 * isCompleteTyping decides when typing alone triggers that normalising.
 */
#include "apps/maintenance/pages/settings/time_of_day.h"

#include <gtest/gtest.h>

#include <string>

namespace qvr::mainte {
namespace {

TEST(TimeOfDay, ParsesTypedTexts) {
  // Worked cases: "12345" keeps its last four digits, 2345. "1:2:99" reads only 1 and 2, giving
  // 102. Leading zeros of any length still give 1230, while an oversized hour or minute gives -222
  // instead of overflowing. A leading space, sign or dot gives -1.
  const struct {
    const char* text;
    int hhmm;
  } cases[] = {
      {"930", 930},
      {"0930", 930},
      {"9:5", 905},
      {"09:30", 930},
      {"12345", 2345},
      {"0", 0},
      {"2359", 2359},
      {"2460", -222},
      {"2400", -222},
      {"25:00", -222},
      {"12:60", -222},
      {":", 0},
      {"7:", 700},
      {":45", 45},
      {"1:2:99", 102},
      {"000000000000000000000000001230", 1230},
      {"99999999999:00", -222},
      {"12:99999999999999999999", -222},
      {"abc", -1},
      {"", -1},
      {" 930", -1},
      {"-930", -1},
      {"9.30", -1},
      {"+1", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(getTimeFromString(c.text), c.hhmm) << c.text;
}

TEST(TimeOfDay, NormalisesFieldsInPlace) {
  const struct {
    const char* text;
    int code;
    const char* after;
  } cases[] = {
      {"", 0, ""}, {"930", 0, "09:30"}, {"9:5", 0, "09:05"}, {"2460", -222, ""}, {"abc", -1, ""},
  };
  for (const auto& c : cases) {
    std::string field = c.text;
    EXPECT_EQ(normalizeTimeString(field), c.code) << c.text;
    EXPECT_EQ(field, c.after) << c.text;
  }
  // Each part is padded to two digits: 5 becomes "00:05".
  EXPECT_EQ(getStringFromTime(5), "00:05");
}

TEST(TimeOfDay, NormalisesTypingOnlyAtFourCharactersWithoutColon) {
  EXPECT_TRUE(isCompleteTyping("0930"));
  // Length is counted in characters, not bytes: a two-byte character plus three ASCII ones is
  // complete.
  EXPECT_TRUE(
      isCompleteTyping("ab\xC3\xA9"
                       "c"));  // four characters, five bytes
  EXPECT_FALSE(isCompleteTyping("930"));
  EXPECT_FALSE(isCompleteTyping("9:30"));
  EXPECT_FALSE(isCompleteTyping("09300"));
}

}  // namespace
}  // namespace qvr::mainte
