/*
 * Checks the sheet's plain helpers: how rows 0 to 5 map to a head and an index within it, how page
 * clock values (decimal HHMM) convert to and from the printer's form (hour in the high byte,
 * minute in the low), and which test-print name each row, head or pair is given.
 */
#include "apps/maintenance/sheet/sheet_rules.h"

#include <gtest/gtest.h>

namespace qvr::mainte {
namespace {

TEST(SheetRules, HeadRows) {
  // The table follows head = row / 2 and index = row % 2, so row 5 gives head 2, index 1.
  struct Case {
    int row, head, index;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 1, 1}, {4, 2, 0}, {5, 2, 1}};
  for (const Case& c : cases) {
    auto slot = headSlotOfRow(c.row);
    ASSERT_TRUE(slot) << c.row;
    EXPECT_EQ(slot->head, c.head) << c.row;
    EXPECT_EQ(slot->index, c.index) << c.row;
  }
  // Rows below 0 or above 5 give no slot, and fireCheckName has no name for row 6 either.
  EXPECT_FALSE(headSlotOfRow(-1));
  EXPECT_FALSE(headSlotOfRow(6));
  EXPECT_FALSE(fireCheckName(6));
}

TEST(SheetRules, ClockForms) {
  // For example, 1830 becomes hour 18 (0x12) shifted left by 8 plus minute 30 (0x1E), which is
  // 0x121E. The value 0xFFFF passes through unchanged both ways.
  struct Case {
    uint32_t hhmm, printer;
  } cases[] = {{1830, 0x121E}, {0, 0}, {600, 0x0600}, {2359, 0x173B}, {0xFFFF, 0xFFFF}, {900, 0x0900}};
  for (const Case& c : cases) {
    EXPECT_EQ(hhmmToPrinter(c.hhmm), c.printer) << c.hhmm;
    EXPECT_EQ(printerToHhmm(c.printer), c.hhmm) << c.hhmm;
  }
  // Writing keeps hour and minute to two digits each, as the page fields do.
  EXPECT_EQ(hhmmToPrinter(12345), (23u << 8) + 45u);
}

TEST(SheetRules, TestPrintNames) {
  EXPECT_EQ(colorCheckName(0), "ColorAdjustColor");
  EXPECT_EQ(colorCheckName(1), "ColorAdjustWhite");
  EXPECT_EQ(colorCheckName(2), "ColorAdjustSpecial");
  EXPECT_EQ(*fireCheckName(0), "FireColor1");
  EXPECT_EQ(*fireCheckName(3), "FireWhite2");
  EXPECT_EQ(*fireCheckName(5), "FireSpecial2");
  EXPECT_EQ(positionCheckName(0, 0), "SetPosColor1");
  EXPECT_EQ(positionCheckName(0, 1), "SetPosColor2");
  EXPECT_EQ(positionCheckName(2, 0), "SetPosSpecial1");
  EXPECT_EQ(positionCheckName(1, 7), "SetPosSpecial2");
  EXPECT_EQ(sameHeadCheckName(0), "SameColor");
  EXPECT_EQ(sameHeadCheckName(1), "SameWhite");
  // Any head past 1 gets the special name, as head 9 shows.
  EXPECT_EQ(sameHeadCheckName(9), "SameSpecial");
}

}  // namespace
}  // namespace qvr::mainte
