// The sheet's process-wide state, and operations refused before any
// connection.
#include <gtest/gtest.h>

#include <string>

#include "apps/maintenance/sheet/wizard_sheet.h"

namespace qvr::mainte {
namespace {

// Resets the process-wide sheet state after each test, so the printer name and done flags set here
// do not carry into later tests.
class SheetState : public ::testing::Test {
 protected:
  void TearDown() override { NSWizardSheet::resetStateForTest(); }
};

TEST_F(SheetState, SharedByEverySheetUntilReset) {
  NSWizardSheet sheet;
  EXPECT_FALSE(sheet.getPrinter());
  EXPECT_FALSE(sheet.getDemoMode());
  sheet.setPrinter("Q");
  sheet.setMachineType(0x20000100);
  // The machine type alone decides this: 0x20000100 counts as special and 0x20000008 does not.
  EXPECT_TRUE(sheet.isMachineSpecial());
  sheet.setMachineType(0x20000008);
  EXPECT_FALSE(sheet.isMachineSpecial());
  // Each done value is its own bit (1 + 2 + 4 + 8 + 16 = 31), so the sum below shows that all five
  // reached the second sheet.
  sheet.setVRateDone(1);
  sheet.setColorDone(2);
  sheet.setFireDone(4);
  sheet.setSameDone(8);
  sheet.setPosDone(16);
  // State is per process: a second sheet sees it.
  NSWizardSheet other;
  EXPECT_EQ(other.getPrinter(), "Q");
  EXPECT_EQ(
      other.getVRateDone() + other.getColorDone() + other.getFireDone() + other.getSameDone() + other.getPosDone(),
      31u);
  // Resetting through either sheet clears the shared done values but keeps the chosen printer.
  other.resetAllDone();
  EXPECT_EQ(
      sheet.getVRateDone() + sheet.getColorDone() + sheet.getFireDone() + sheet.getSameDone() + sheet.getPosDone(), 0u);
  EXPECT_EQ(sheet.getPrinter(), "Q");
}

TEST_F(SheetState, NoPrinterChosenFailsBeforeAnyConnection) {
  NSWizardSheet sheet;
  std::string a = "a", b = "b", c = "c";
  // With no printer chosen, the call returns 1000 and leaves the three outputs as they were, which
  // the concatenation checks.
  EXPECT_EQ(sheet.getIdentifiers(a, b, c), 1000);
  EXPECT_EQ(a + b + c, "abc");
  // Rows outside 0 to 5 are refused the same way.
  sheet.setPrinter("Q");
  // The row is the second argument of setVRate and the first argument of adjustFire.
  EXPECT_EQ(sheet.setVRate(10, 6), 1000);
  EXPECT_EQ(sheet.adjustFire(-1, 1), 1000);
  EXPECT_EQ(sheet.resetFireAndSendCheckFire(6), 1000);
}

}  // namespace
}  // namespace qvr::mainte
