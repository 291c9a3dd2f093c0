/*
 * Checks the pure rules the adjustment pages rest on, with no Qt window and no printer. The rules
 * cover the full done mask of each task by machine, which head row a page preselects from a done
 * mask, and the value each pop-up item stands for. They also cover the mapping between V-rating
 * items and ratings, serial-number normalisation and its format per row, and whether a position
 * correction keeps a held signed byte in range. Each case table pairs inputs with the expected
 * result, and the comments below trace them as worked numbers.
 */
#include "apps/maintenance/pages/adjust/adjust_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace qvr::mainte {
namespace {

TEST(AdjustRules, FullMasksByMachine) {
  struct Case {
    DoneTask task;
    std::uint32_t special, plain;
  };
  // On a special machine: six rows (63) for V-rating and firing, colour and special heads (bits 0
  // and 2, giving 5) for colour and position, and three heads (7) for same heads; a plain machine
  // drops the special bits.
  for (const Case& c : {Case{DoneTask::kVRate, 63, 15}, Case{DoneTask::kFire, 63, 15}, Case{DoneTask::kColor, 5, 1},
                        Case{DoneTask::kPos, 5, 1}, Case{DoneTask::kSame, 7, 3}}) {
    EXPECT_EQ(fullDoneMask(c.task, true), c.special);
    EXPECT_EQ(fullDoneMask(c.task, false), c.plain);
  }
}

TEST(AdjustRules, RowRuleOverSixRows) {
  using D = std::array<bool, 6>;
  // Nothing done: row 0. Rows 0-2 done: row 3.
  EXPECT_EQ(chooseFirstRowNotDone(0, 6, kSpecialHeadRows, true), (HeadChoice{D{}, 0}));
  EXPECT_EQ(chooseFirstRowNotDone(0b000111, 6, kSpecialHeadRows, true),
            (HeadChoice{D{true, true, true, false, false, false}, 3}));
  // A gap is filled first, and the special rows count as done without special ink.
  EXPECT_EQ(chooseFirstRowNotDone(0b001101, 6, kSpecialHeadRows, false),
            (HeadChoice{D{true, false, true, true, true, true}, 1}));
  // All done (the full mask of the machine): row 0.
  EXPECT_EQ(chooseFirstRowNotDone(15, 6, kSpecialHeadRows, false),
            (HeadChoice{D{true, true, true, true, true, true}, 0}));
  // 31 marks rows 0 to 4 done, leaving row 5.
  EXPECT_EQ(chooseFirstRowNotDone(31, 6, kSpecialHeadRows, true).selected, 5);
  // Once every row is done, the choice goes back to row 0.
  EXPECT_EQ(chooseFirstRowNotDone(63, 6, kSpecialHeadRows, true).selected, 0);
}

TEST(AdjustRules, RowRuleOverThreeHeads) {
  using D = std::array<bool, 6>;
  // Over three heads, kSpecialHead marks head 2 as the one needing special ink.
  EXPECT_EQ(chooseFirstRowNotDone(1, 3, kSpecialHead, true), (HeadChoice{D{true, false, false}, 1}));
  EXPECT_EQ(chooseFirstRowNotDone(3, 3, kSpecialHead, true), (HeadChoice{D{true, true, false}, 2}));
  // Without special ink head 2 counts as done, so mask 3 is complete and head 0 is chosen.
  EXPECT_EQ(chooseFirstRowNotDone(3, 3, kSpecialHead, false), (HeadChoice{D{true, true, true}, 0}));
  // Mask 2 leaves head 0 undone, so it is chosen even though head 2 counts as done.
  EXPECT_EQ(chooseFirstRowNotDone(2, 3, kSpecialHead, false), (HeadChoice{D{false, true, true}, 0}));
  EXPECT_EQ(chooseFirstRowNotDone(7, 3, kSpecialHead, true).selected, 0);
}

TEST(AdjustRules, TwoHeadRule) {
  struct Case {
    std::uint32_t mask;
    bool special;
    bool colourDone, specialDone;
    int selected;
  };
  // Bit 0 is the colour head and bit 2 (value 4) the special head; without special ink the special
  // head always counts as done.
  for (const Case& c : {
           Case{0, true, false, false, 0},
           Case{1, true, true, false, 2},
           Case{4, true, false, true, 0},
           Case{5, true, true, true, 0},
           Case{0, false, false, true, 0},
           Case{1, false, true, true, 0},
           // A white bit (never set by the page set) changes nothing.
           Case{3, true, true, false, 2},
       }) {
    const HeadChoice choice = chooseColourOrSpecial(c.mask, c.special);
    EXPECT_EQ(choice.done[0], c.colourDone) << c.mask << c.special;
    // This rule never marks the white head done.
    EXPECT_FALSE(choice.done[1]);
    EXPECT_EQ(choice.done[2], c.specialDone) << c.mask << c.special;
    EXPECT_EQ(choice.selected, c.selected) << c.mask << c.special;
  }
}

TEST(AdjustRules, ValueOfEachPopup) {
  struct Case {
    const char* name;
    ValueRule rule;
    int items, first, middle, last;
  };
  for (const Case& c : {
           Case{"colour", kColorRule, 9, -4, 0, 4},
           Case{"firing", kFireRule, 9, 4, 0, -4},
           Case{"same heads", kSameRule, 17, 8, 0, -8},
           Case{"position x", kPosXRule, 13, 6, 0, -6},
           Case{"position y", kPosYRule, 13, -6, 0, 6},
           Case{"feed", kFeedRule, 21, 10, 0, -10},
       }) {
    EXPECT_EQ(c.rule.items, c.items) << c.name;
    EXPECT_EQ(c.rule.value(0), c.first) << c.name;
    EXPECT_EQ(c.rule.value(c.rule.defaultItem), c.middle) << c.name;
    // Every rule has an odd item count with its default item in the middle, where the value is 0.
    EXPECT_EQ(c.rule.defaultItem * 2 + 1, c.rule.items) << c.name << ": the default item is the middle one";
    EXPECT_EQ(c.rule.value(c.rule.items - 1), c.last) << c.name;
  }
  // 17 items put the middle at item 8, value 0.
  EXPECT_EQ(kSameRule.value(8), 0);
  // kColorRule has nine items, so item 8 is its last, +4.
  EXPECT_EQ(kColorRule.value(8), 4);
  EXPECT_EQ(kFireRule.value(8), -4);
  // Item 12 is two past kFeedRule's middle item 10, giving -2.
  EXPECT_EQ(kFeedRule.value(12), -2);
}

TEST(AdjustRules, VRateItems) {
  // Item i stands for V-rating 17 - i.
  EXPECT_EQ(vrateOfItem(0), 17);
  EXPECT_EQ(vrateOfItem(17), 0);
  EXPECT_EQ(vrateOfItem(8), 9);
  // The demonstration V-ratings 6, 9 and 12 show items 11, 8 and 5.
  EXPECT_EQ(itemOfVRate(6), 11);
  EXPECT_EQ(itemOfVRate(9), 8);
  EXPECT_EQ(itemOfVRate(12), 5);
  EXPECT_EQ(itemOfVRate(0), 17);
  EXPECT_EQ(itemOfVRate(17), 0);
  // Ratings outside 0 to 17 have no item and give -1.
  EXPECT_EQ(itemOfVRate(18), -1);
  EXPECT_EQ(itemOfVRate(255), -1);
  EXPECT_EQ(itemOfVRate(-1), -1);
}

TEST(AdjustRules, SerialNumberNormalised) {
  struct Case {
    const char* typed;
    const char* normalised;
  };
  for (const Case& c : {
           Case{"6ca1234", "6CA1234"},
           Case{"  6CA1234\t ", "6CA1234"},
           Case{"\xEF\xBC\x96\xEF\xBC\xA3\xEF\xBD\x81\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94",
                "6CA1234"},  // full-width, lower-case a
           Case{"\xE3\x80\x80"
                "6wa1234\xE3\x80\x80",
                "6WA1234"},                 // ideographic spaces around
           Case{"6C A1234", "6C A1234"},    // inner spaces stay
           Case{"\n6CA1234", "\n6CA1234"},  // only spaces and tabs are trimmed
           Case{"\xC3\xA9"
                "6ca",
                "\xC3\xA9"
                "6CA"},  // other characters are not folded
           Case{"\xFF"
                "6ca",
                "\xFF"
                "6CA"},  // invalid UTF-8 passes
           Case{"", ""},
       }) {
    EXPECT_EQ(normaliseSerialNumber(c.typed), c.normalised) << c.typed;
  }
}

TEST(AdjustRules, SerialNumberFormatByRow) {
  struct Case {
    const char* serial;
    int row;
    bool valid;
  };
  for (const Case& c : {
           Case{"6CA1234", 0, true},
           Case{"6CZ0000", 5, true},
           Case{"6WA1234", 2, true},
           Case{"6WB9999", 3, true},
           Case{"6CA12345", 0, false},
           Case{"6CA123", 1, false},
           Case{"6WA1234", 0, false},
           Case{"6CA1234", 3, false},
           Case{"", 0, false},
           Case{"6Ca1234", 0, false},
           Case{"7CA1234", 0, false},
           Case{"x6CA1234", 0, false},
           Case{"6CA1234\n", 0, false},
           Case{"6WA1234", 4, false},
       }) {
    // Accepted serials have seven characters: 6, a row letter (W on the white rows 2 and 3, C on
    // rows 0 and 5), an upper-case letter and four digits. A lower-case letter, an extra or
    // missing character, or a trailing newline fails.
    EXPECT_EQ(isSerialNumberOfRow(c.serial, c.row), c.valid) << c.serial << " row " << c.row;
  }
}

TEST(AdjustRules, PositionRange) {
  struct Case {
    std::uint8_t held;
    int x;
    bool fits;
  };
  for (const Case& c : {
           Case{60, 6, false}, Case{60, 3, true}, Case{60, -6, true}, Case{0xC0, 0, true},         // -64
           Case{0xC0, 1, true}, Case{0xC0, -1, false}, Case{0x3F, 0, true}, Case{0x3F, 1, false},  // 63
           Case{0x80, 6, false},                                                                   // -128
       }) {
    // The held byte is read as signed and the sum must stay in -64..63: 60 + 6 = 66 fails, 60 + 3
    // = 63 fits, 0xC0 is -64 so -64 - 1 fails, 0x3F + 1 = 64 fails, and -128 + 6 = -122 is still
    // below the range.
    EXPECT_EQ(positionStaysInRange(c.held, c.x), c.fits) << int(c.held) << " " << c.x;
  }
}

}  // namespace
}  // namespace qvr::mainte
