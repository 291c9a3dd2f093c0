/*
 * Tests the key-to-text string table and the single-integer formatter only through the results
 * they return. The cases cover a table parsed from inline text, a table compiled in from a text
 * file, and a set of format strings. Each case pairs an input with its expected output.
 */
#include "platform/string_table.h"

#include <gtest/gtest.h>

// Compiled in from tests/platform/test_strings.txt.
extern const qvr::platform::StringTable qvrTestStrings;

namespace {

using qvr::platform::formatOneInteger;
using qvr::platform::localisedString;
using qvr::platform::StringTable;

TEST(StringTable, LooksUpKeysAndShowsMissingKeys) {
  // The text packs in a comment, a CRLF ending, a blank line, a value holding '=', an empty value,
  // escapes, a key that merely starts like another, and a repeated key. The expectations show the
  // first entry of a key wins.
  StringTable table{
      "# comment\n"
      "IDS_A=Alpha\r\n"
      "\n"
      "IDS_B=two = signs\n"
      "IDS_EMPTY=\n"
      "IDS_ML=line\\nnext \\\\ slash\n"
      "IDS_AB=not A\n"
      "IDS_A=second entry is never used"};
  EXPECT_EQ(localisedString(table, "IDS_A"), "Alpha");
  EXPECT_EQ(localisedString(table, "IDS_B"), "two = signs");
  EXPECT_EQ(localisedString(table, "IDS_EMPTY"), "");
  EXPECT_EQ(localisedString(table, "IDS_ML"), "line\nnext \\ slash");
  // A missing key comes back as the key itself. "IDS" shows that keys match whole, not as a prefix
  // of IDS_A.
  EXPECT_EQ(localisedString(table, "IDS_MISSING"), "IDS_MISSING");
  EXPECT_EQ(localisedString(table, "IDS"), "IDS");
  EXPECT_EQ(localisedString(StringTable{}, "IDS_A"), "IDS_A");
}

TEST(StringTable, CompiledInTableReadsBack) {
  EXPECT_EQ(localisedString(qvrTestStrings, "IDS_HELLO"), "Grüße, 100 %");
  EXPECT_EQ(localisedString(qvrTestStrings, "IDS_LAST"), "no newline at the end");
}

// Per the cases, only the first integer conversion takes the value. "%%" becomes '%', while %s,
// %n, %x, a second %d and a lone trailing '%' stay as text.
TEST(StringTable, FormatsExactlyOneInteger) {
  struct Case {
    const char* text;
    long long value;
    const char* expected;
  } cases[] = {
      {"Max %d%%", 100, "Max 100%"},
      {"%d and %d", 7, "7 and %d"},
      {"%s then %d", 3, "%s then 3"},
      {"%5d|", 42, "   42|"},
      {"%-5d|", 42, "42   |"},
      {"%05d", -42, "-0042"},
      {"%+d", 5, "+5"},
      {"%ld", -9000000000LL, "-9000000000"},
      {"no placeholder", 1, "no placeholder"},
      {"trailing %", 1, "trailing %"},
      {"%n%x%d", 1, "%n%x1"},
      {"%99999999999999999999d", 1, nullptr},
  };
  for (const Case& c : cases) {
    std::string got = formatOneInteger(c.text, c.value);
    // The null expectation marks the width that overflows; only its capped length is checked.
    if (c.expected != nullptr)
      EXPECT_EQ(got, c.expected) << c.text;
    else
      EXPECT_LE(got.size(), 64u) << "width is capped";
  }
}

}  // namespace
