// The adjustment page sets outside demonstration mode, on a private-cupsd
// queue whose printer is the emulator: the commands each set sends, byte for
// byte, the test prints that reach the raw port, and the refusals.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/loopback.h"
#include "tests/apps/maintenance/pages/adjust/adjust_cups_fixture.h"
#include "tests/apps/maintenance/pages/adjust/adjust_walk_fixture.h"

namespace qvr::test {
namespace {

// These are enabled-button masks as AdjustWalk::mask() reports them: 3 is Close with Back, and 7
// adds Next, using the bit values the GUI walk names kClose, kBack and kNext.
constexpr int kCloseBack = 3, kAll = 7;

// A walk on the queue, outside demonstration mode, on a machine with special
// ink.
struct QueueWalk : AdjustWalk {
  // Demonstration mode is off, so each page operation goes to the printer named here, which the
  // main page's pop-up offers and has chosen.
  QueueWalk() : AdjustWalk(false, kSpecialMachine, "QVR7m_Adjust") {}
};

TEST_F(AdjustCupsTest, VRateSendsTheNormalisedSerialThenTheVRating) {
  // Row 2 (the first white head) holds V-rating 9, which shows as item 8 because items run from 17
  // down to 0.
  startPrinter(loopback(196), {{"head_vratings", {6, 6, 9, 9, 12, 12}}});
  QueueWalk w;
  w.open(-2);
  w.click("radio1White1");
  w.next();
  ASSERT_EQ(w.step(), 1);
  EXPECT_EQ(w.control("text2Number").text(), "");
  // Outside demonstration mode the serial field starts empty, and Next stays off until the field
  // is edited.
  EXPECT_EQ(w.mask(), kCloseBack);
  EXPECT_EQ(w.control("popup2VRate").selectedIndex(), 8);
  // The lower-case letters and the trailing space are normalised away before the serial number is
  // checked and sent.
  w.type("text2Number", "6wa1234 ");
  EXPECT_EQ(w.mask(), kAll);
  w.next();
  EXPECT_TRUE(w.alertCodes().empty());
  EXPECT_EQ(w.step(), 0);
  // The serial number goes out first on payloads(50), then the rating on payloads(49); the rating
  // left at item 8 is 9.
  EXPECT_EQ(payloads(50), std::vector<std::string>{"0000000100000000"
                                                   "36574131323334"
                                                   "00"});
  EXPECT_EQ(payloads(49), std::vector<std::string>{"00000001000000000000000900000000"});
  // Only bit 2 is marked done, the row of radio1White1.
  EXPECT_EQ(w.printer().getVRateDone(), 0b100u);
}

// A V-rating no item shows selects none; Next stays off, also after the
// serial number was typed, and a press sends nothing to the printer.
// Picking a V-rating enables Next as an edit does.
TEST_F(AdjustCupsTest, VRateOutsideTheItemsSendsNothingUntilOneIsPicked) {
  // Row 0 holds 40, above the 0 to 17 the pop-up covers, so no item is selected.
  startPrinter(loopback(197), {{"head_vratings", {40, 6, 9, 9, 12, 12}}});
  QueueWalk w;
  w.open(-2);
  w.next();
  ASSERT_EQ(w.step(), 1);
  EXPECT_EQ(w.control("popup2VRate").selectedIndex(), -1);
  w.type("text2Number", "6CA1234");
  // A valid serial number alone does not enable Next while no V-rating is selected.
  EXPECT_EQ(w.mask(), kCloseBack);
  w.next();
  EXPECT_EQ(w.step(), 1);
  EXPECT_TRUE(w.alertCodes().empty());
  EXPECT_TRUE(payloads(50).empty());
  EXPECT_TRUE(payloads(49).empty());
  EXPECT_EQ(w.printer().getVRateDone(), 0u);

  // choose() also emits activated, so the page reacts as it would to an operator's pick.
  w.choose("popup2VRate", 17);  // V-rating 0
  EXPECT_EQ(w.mask(), kAll);
  w.next();
  EXPECT_TRUE(w.alertCodes().empty());
  EXPECT_EQ(w.step(), 0);
  EXPECT_EQ(payloads(50).size(), 1u);
  EXPECT_EQ(payloads(49), std::vector<std::string>{"00000000000000000000000000000000"});
  // Row 0 was preselected because nothing was done, so bit 0 is set.
  EXPECT_EQ(w.printer().getVRateDone(), 1u);
}

TEST_F(AdjustCupsTest, ColourResetPrintAndAdjustment) {
  startPrinter(loopback(198));
  QueueWalk w;
  w.open(-3);
  w.click("check0Finish");
  w.next();
  // check2Reset is on step 2, the first step of the colour set after its confirmation.
  w.click("check2Reset");
  w.next();
  EXPECT_EQ(w.step(), 3);
  w.next();
  // Item 0 is -4 under kColorRule's nine items from -4 to +4.
  w.control("popup4Number").setSelectedIndex(0);
  w.next();
  EXPECT_EQ(w.step(), 5);
  EXPECT_TRUE(w.alertCodes().empty());
  // Two sends go out on payloads(116): the reset ticked on step 2, then this adjustment.
  const auto adjustments = payloads(116);
  ASSERT_EQ(adjustments.size(), 2u);
  EXPECT_NE(adjustments[0], adjustments[1]) << "the reset comes first";
  EXPECT_EQ(adjustments[1], "0000fc0400000000");
  const auto jobs = rawJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0] == testPrint("ColorAdjustColor"));
}

TEST_F(AdjustCupsTest, RefusedResetSendsNoTestPrint) {
  startPrinter(loopback(199));
  // Command 116, which carries the reset above, answers with result 6.
  printer_->addFault({{"channel", "job"}, {"kind", "result"}, {"code", 116}, {"value", 6}});
  QueueWalk w;
  w.open(-3);
  w.click("check0Finish");
  w.next();
  w.click("check2Reset");
  w.next();
  // The refused reset keeps step 2, so no test print follows and no done bit is set.
  EXPECT_EQ(w.step(), 2);
  EXPECT_EQ(w.alertCodes(), std::vector<int>{6});
  EXPECT_TRUE(rawJobs(0).empty());
  EXPECT_EQ(w.printer().getColorDone(), 0u);
}

// A test print the resource folder lacks: -1001 and the step stays.
TEST_F(AdjustCupsTest, MissingTestPrintKeepsTheStep) {
  startPrinter(loopback(205));
  ::setenv("QVR7M_RESOURCE_DIR", "/nonexistent-qvr7m-resources", 1);
  // The same-heads set (-5) cannot find its test print when it leaves step 2.
  QueueWalk w;
  w.open(-5);
  w.click("check0Finish");
  w.next();
  w.next();
  w.next();
  EXPECT_EQ(w.step(), 2);
  EXPECT_EQ(w.alertCodes(), std::vector<int>{-1001});
  EXPECT_TRUE(rawJobs(0).empty());
}

// EEPROM blocks shorter than the bytes read: 1006, and nothing is sent.
TEST_F(AdjustCupsTest, ShortEepromBlocksAreRefused) {
  // 80 hex digits make 40 bytes per block.
  const nlohmann::json shortBlock = {{"field1", 32787}, {"field2", 19}, {"hex", std::string(80, '0')}};
  startPrinter(loopback(206), {{"eeprom_blocks", {{"32787", shortBlock}, {"32790", shortBlock}}}});
  QueueWalk vrate;
  vrate.open(-2);
  vrate.next();
  // The V-rating set is refused before it leaves step 0.
  EXPECT_EQ(vrate.step(), 0);
  EXPECT_EQ(vrate.alertCodes(), std::vector<int>{1006});

  QueueWalk w;
  w.open(-7);
  w.next();
  w.next();
  w.next();
  ASSERT_EQ(w.step(), 4);
  // The position set is refused at its adjustment step with the same code, and nothing goes out on
  // payloads(63).
  w.next();
  EXPECT_EQ(w.step(), 4);
  EXPECT_EQ(w.alertCodes(), std::vector<int>{1006});
  EXPECT_TRUE(payloads(63).empty());
}

TEST_F(AdjustCupsTest, FiringOfWhiteHead2) {
  startPrinter(loopback(200));
  QueueWalk w;
  // Bit 3 marks the second white row done before the set opens.
  w.printer().setFireDone(0b001000);
  w.open(-4);
  w.click("check0Finish");
  w.next();
  w.click("radio1White2");
  w.next();
  w.next();
  // The print step clears the chosen row's bit, so a row that was done is not done any more.
  EXPECT_EQ(w.printer().getFireDone(), 0u) << "the row is not done from its test print on";
  w.next();
  // Item 1 is one past kFireRule's first item, whose value is +4.
  w.control("popup4Number").setSelectedIndex(1);
  w.next();
  EXPECT_EQ(w.step(), 5);
  const auto firing = payloads(48);
  ASSERT_EQ(firing.size(), 2u) << "the row's reset, then its correction";
  EXPECT_EQ(firing[1], "0101010006000000");
  const auto jobs = rawJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0] == testPrint("FireWhite2"));
}

TEST_F(AdjustCupsTest, SameHeadsOfTheWhiteHeads) {
  startPrinter(loopback(201));
  QueueWalk w;
  w.open(-5);
  w.click("check0Finish");
  w.next();
  w.click("radio1White");
  w.next();
  w.next();
  w.next();
  // Item 0 of kSameRule is +8.
  w.control("popup4Number").setSelectedIndex(0);
  w.next();
  EXPECT_EQ(w.step(), 5);
  // Reset was not ticked, so only the correction goes out.
  EXPECT_EQ(payloads(157), std::vector<std::string>{"0101000800000000"});
  const auto jobs = rawJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0] == testPrint("SameWhite"));
}

// A held value of 60: +6 would leave the range and nothing is sent; the
// special head's pass on paper then sends its correction.
TEST_F(AdjustCupsTest, PositionAgainstAHeldValueOf60) {
  // Both heads hold 60, near the top of the -64..63 range that positionStaysInRange enforces.
  startPrinter(loopback(202), {{"held_positions", {{"colour", 60}, {"special", 60}}}});
  QueueWalk w;
  w.open(-7);
  w.click("radio0Paper");
  w.next();
  w.next();
  w.next();
  ASSERT_EQ(w.step(), 4);
  // Item 0 is x = +6; 60 + 6 = 66 leaves the range, so -220 is shown and step 4 is kept.
  w.control("popup3X").setSelectedIndex(0);
  w.next();
  EXPECT_EQ(w.step(), 4);
  EXPECT_EQ(w.alertCodes(), std::vector<int>{-220});
  EXPECT_TRUE(payloads(63).empty());
  // Item 12 is x = -6; 60 - 6 = 54 fits.
  w.control("popup3X").setSelectedIndex(12);
  w.next();
  w.next();
  w.click("radio5Yes");
  w.next();
  // After Yes on the colour pass, the head choice preselects the special head, index 2.
  ASSERT_EQ(w.control("matrix7Head").selectedIndex(), 2);
  w.next();
  w.next();
  w.next();
  ASSERT_EQ(w.step(), 4);
  w.control("popup3X").setSelectedIndex(12);
  // For the special head, x stays at -6 and y takes item 8, two past the middle of popup3Y.
  w.control("popup3Y").setSelectedIndex(8);
  w.next();
  EXPECT_EQ(w.step(), 5);
  // The special head's correction is the only send on payloads(62).
  EXPECT_EQ(payloads(62), std::vector<std::string>{"0100f40400000000"});
  const auto jobs = rawJobs(2);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_TRUE(jobs[0] == testPrint("SetPosColor2"));
  EXPECT_TRUE(jobs[1] == testPrint("SetPosSpecial2"));
}

// The held byte is signed: -64 takes x = 0 and x = +1, not x = -1.
TEST_F(AdjustCupsTest, PositionAgainstAHeldValueOfMinus64) {
  startPrinter(loopback(203));
  QueueWalk w;
  w.open(-7);
  w.next();
  w.next();
  w.next();
  ASSERT_EQ(w.step(), 4);
  struct Try {
    int item;
    bool sent;
  };
  // Items 6, 5 and 7 are x = 0, +1 and -1: -64 and -63 stay in range, while -65 does not.
  for (const Try& t : {Try{6, true}, Try{5, true}, Try{7, false}}) {
    SCOPED_TRACE(t.item);
    // Before each try the state and held -64 are restored and the log and alerts cleared, so each
    // try is judged only on its own send.
    ASSERT_TRUE(printer_->admin({{"op", "reset"}})["ok"]);
    ASSERT_TRUE(printer_->admin({{"op", "state"}, {"set", {{"held_positions", {{"colour", -64}}}}}})["ok"]);
    printer_->clearLog();
    w.clearAlerts();
    w.control("popup3X").setSelectedIndex(t.item);
    w.next();
    EXPECT_EQ(payloads(63).size(), t.sent ? 1u : 0u);
    if (!t.sent) {
      EXPECT_EQ(w.alertCodes(), std::vector<int>{-220});
      EXPECT_EQ(w.step(), 4);
      continue;
    }
    EXPECT_EQ(w.step(), 5);
    // A sent try is walked back to step 4 through No and Readjust, ready for the next item.
    w.next();
    w.click("radio5No");
    w.click("button5Readjust");
    ASSERT_EQ(w.step(), 4);
  }
}

TEST_F(AdjustCupsTest, FeedRoundTripAndBeltPitch) {
  startPrinter(loopback(204));
  QueueWalk w;
  w.open(-6);
  w.click("check1Finish");
  w.next();
  w.next();
  w.next();
  ASSERT_EQ(w.step(), 3);
  // Forward item 0 is +10 and reverse item 12 is -2 under kFeedRule's 21 items, centred on item
  // 10.
  w.control("popup4Forward").setSelectedIndex(0);
  w.control("popup4Reverse").setSelectedIndex(12);
  w.next();
  w.next();
  w.click("radio6Yes");
  w.next();
  w.next();
  w.next();
  ASSERT_EQ(w.step(), 8);
  const std::array<int, 4> belt{10, 9, 11, 0};
  // The four belt pop-ups are named popup9A to popup9D, built from 'A' + i.
  for (int i = 0; i < 4; ++i) w.control(std::string("popup9") + char('A' + i)).setSelectedIndex(belt[i]);
  w.next();
  EXPECT_EQ(w.step(), 9);
  EXPECT_TRUE(w.alertCodes().empty());
  // The round trip sends a reset and a correction on payloads(109); the belt pitch is a single
  // send on payloads(114).
  const auto roundTrip = payloads(109);
  ASSERT_EQ(roundTrip.size(), 2u) << "the reset, then the correction";
  EXPECT_EQ(roundTrip[1], "00fe0a0000000000");
  EXPECT_EQ(payloads(114), std::vector<std::string>{"0001ff0a00000000"});
  const auto jobs = rawJobs(2);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_TRUE(jobs[0] == testPrint("PlatenFeeding1"));
  EXPECT_TRUE(jobs[1] == testPrint("PlatenFeeding2"));
}

}  // namespace
}  // namespace qvr::test
