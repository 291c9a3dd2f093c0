// Walks through the adjustment page sets in demonstration mode (and a few
// steps outside it, where no printer is reached), on their Qt views.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <array>

#include "apps/maintenance/pages/adjust/adjust_rules.h"
#include "tests/apps/maintenance/pages/adjust/adjust_walk_fixture.h"

namespace qvr::test {
namespace {

// These are the bits of the enabled-button mask that AdjustWalk::mask() returns; the combinations
// name the states that the steps show.
constexpr int kClose = 1, kBack = 2, kNext = 4;
constexpr int kCloseBack = kClose | kBack, kCloseNext = kClose | kNext, kAll = kClose | kBack | kNext;

// Both arrays are indexed by head row 0 to 5: the colour pair, then the white pair, then the
// special pair.
const std::array<std::string, 6> kRowKeys{"IDS_HEAD_COLOR_1", "IDS_HEAD_COLOR_2",   "IDS_HEAD_WHITE_1",
                                          "IDS_HEAD_WHITE_2", "IDS_HEAD_SPECIAL_1", "IDS_HEAD_SPECIAL_2"};
const std::array<std::string, 6> kRowCells{"radio1Color1", "radio1Color2",   "radio1White1",
                                           "radio1White2", "radio1Special1", "radio1Special2"};

// The texts are the keys themselves: no strings table is loaded here.
std::string done(bool isDone) {
  return isDone ? "IDS_DONE" : "IDS_NOT_DONE";
}

// The result step of a pass: nothing chosen, Close and Back; No offers
// Readjust; Yes enables Next and shows the note.
void answerYes(AdjustWalk& w, const std::string& n) {
  EXPECT_EQ(w.control("matrix" + n + "Result").selectedIndex(), -1);
  EXPECT_FALSE(w.control("button" + n + "Readjust").isVisible());
  EXPECT_FALSE(w.control("label" + n + "Note").isVisible());
  EXPECT_EQ(w.mask(), kCloseBack);
  w.click("radio" + n + "Yes");
  EXPECT_EQ(w.mask(), kAll);
  EXPECT_TRUE(w.control("label" + n + "Note").isVisible());
  EXPECT_FALSE(w.control("button" + n + "Readjust").isVisible());
}

TEST(VRateWalk, EveryRowToCompletion) {
  for (bool special : {true, false}) {
    SCOPED_TRACE(special);
    // Without special ink the machine has four rows; with it, six.
    AdjustWalk w(true, special ? kSpecialMachine : kPlainMachine);
    w.open(-2);
    EXPECT_EQ(w.control("radio1Special1").isVisible(), special);
    EXPECT_EQ(w.control("radio1Special2").isEnabled(), special);
    EXPECT_EQ(w.control("label1Special2").isVisible(), special);
    // These are the preselected items per row: itemOfVRate maps the demonstration ratings 6, 9 and
    // 12 to 11, 8 and 5.
    const std::array<int, 6> items{11, 11, 8, 8, 5, 5};
    const int rows = special ? 6 : 4;
    for (int row = 0; row < rows; ++row) {
      // Each pass marks its row done, so the head choice moves on and the first row reads done
      // from row 1 on.
      ASSERT_EQ(w.step(), 0);
      EXPECT_EQ(w.mask(), kAll);
      EXPECT_EQ(w.control("matrix1Head").selectedIndex(), row);
      EXPECT_EQ(w.control("label1Color1").text(), done(row > 0));
      w.next();
      ASSERT_EQ(w.step(), 1);
      EXPECT_EQ(w.mask(), kAll) << "a valid serial number is filled in";
      // The demonstration fills in a valid serial: a W for the white rows 2 and 3, a C for the
      // others.
      EXPECT_EQ(w.control("text2Number").text(), row == 2 || row == 3 ? "6WA1234" : "6CA1234");
      EXPECT_EQ(w.control("popup2VRate").selectedIndex(), items[row]);
      EXPECT_EQ(w.control("label2Head").text(), kRowKeys[row]);
      w.next();
    }
    // After the last row comes the completion step 2 with all row bits set, 63 or 15; Next then
    // returns to the main page.
    EXPECT_EQ(w.step(), 2);
    EXPECT_EQ(w.printer().getVRateDone(), special ? 63u : 15u);
    w.next();
    EXPECT_TRUE(w.onMainPage());
  }
}

TEST(VRateWalk, NewValueShownOnTheNextVisitOfTheRow) {
  AdjustWalk w(true, kSpecialMachine);
  w.open(-2);
  w.next();
  // The value stored for row 0 is what the pop-up shows on the row's next visit.
  w.control("popup2VRate").setSelectedIndex(0);  // V-rating 17
  w.next();
  w.click("radio1Color1");
  w.next();
  EXPECT_EQ(w.control("popup2VRate").selectedIndex(), 0);
  EXPECT_EQ(w.printer().getVRateDone(), 1u);
}

TEST(VRateWalk, SerialNumbers) {
  struct Case {
    int row;
    std::string typed;
    bool accepted;
  };
  for (const Case& c : {
           Case{0, "6ca1234", true},
           Case{0, "  6CA1234\t", true},
           Case{1, "\xEF\xBC\x96\xEF\xBD\x83\xEF\xBD\x81\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94", true},
           Case{2, "6wz0000", true},
           Case{0, "6CA12345", false},
           Case{0, "6CA123", false},
           Case{0, "6WA1234", false},
           Case{3, "6CA1234", false},
           Case{0, "", false},
       }) {
    SCOPED_TRACE(c.typed);
    // Each case gets a fresh walk, so the done masks and alerts start empty.
    AdjustWalk w(true, kSpecialMachine);
    w.open(-2);
    // The row is clicked first because the check depends on it: row 3 refuses a C serial that row
    // 0 accepts.
    w.click(kRowCells[c.row]);
    w.next();
    w.type("text2Number", c.typed);
    w.next();
    if (c.accepted) {
      EXPECT_EQ(w.step(), 0);
      EXPECT_TRUE(w.alertCodes().empty());
      EXPECT_EQ(w.printer().getVRateDone(), 1u << c.row);
    } else {
      // A refused serial keeps step 1, shows -223 and selects the whole field for retyping.
      EXPECT_EQ(w.step(), 1);
      EXPECT_EQ(w.alertCodes(), std::vector<int>{-223});
      EXPECT_EQ(w.field("text2Number")->selectedText(), w.field("text2Number")->text());
      EXPECT_EQ(w.printer().getVRateDone(), 0u);
    }
  }
}

TEST(VRateWalk, OutsideDemonstrationNextWaitsForAnEdit) {
  // The V-ratings are read in demonstration mode; the serial step is then
  // entered as with a printer.
  AdjustWalk w(true, kSpecialMachine);
  w.open(-2);
  w.next();
  // Demonstration mode is turned off only after the ratings were read; Back then Next re-enters
  // step 1 as with a printer.
  w.printer().setDemoMode(false);
  w.back();
  w.next();
  ASSERT_EQ(w.step(), 1);
  EXPECT_EQ(w.control("text2Number").text(), "");
  EXPECT_EQ(w.mask(), kCloseBack);
  w.type("text2Number", "6");
  EXPECT_EQ(w.mask(), kAll);
  w.type("text2Number", "");
  EXPECT_EQ(w.mask(), kAll) << "emptying the field is an edit too";
  w.next();
  EXPECT_EQ(w.step(), 1);
  EXPECT_EQ(w.alertCodes(), std::vector<int>{-223});
}

// The colour set: the first pass runs for the colour head without showing
// the head choice; the special head follows when the machine has it.
TEST(ColorWalk, BothPairsThenCompletion) {
  for (bool special : {true, false}) {
    SCOPED_TRACE(special);
    AdjustWalk w(true, special ? kSpecialMachine : kPlainMachine);
    w.open(-3);
    // The head step of the colour set hides the white choice and shows the special one only with
    // special ink.
    EXPECT_FALSE(w.control("radio8White").isVisible());
    EXPECT_FALSE(w.control("label8White").isVisible());
    EXPECT_EQ(w.control("radio8Special").isVisible(), special);
    // Next stays off until check0Finish is ticked.
    EXPECT_EQ(w.mask(), kCloseBack);
    w.click("check0Finish");
    EXPECT_EQ(w.mask(), kAll);
    w.next();
    // Head 0 is colour and head 2 is special; the white head (1) never takes part.
    for (int head : special ? std::vector{0, 2} : std::vector{0}) {
      ASSERT_EQ(w.step(), 2);
      EXPECT_EQ(w.control("label2Memo").text(), head == 0 ? "IDS_COLOR2_5_COLOR" : "IDS_COLOR2_5_SPECIAL");
      EXPECT_FALSE(w.control("check2Reset").isChecked());
      w.next();
      EXPECT_EQ(w.control("label3Message").text(), head == 0 ? "IDS_COLOR3_2_COLOR" : "IDS_COLOR3_2_SPECIAL");
      w.next();
      ASSERT_EQ(w.step(), 4);
      // Item 4 is the middle of kColorRule's nine items, value 0.
      EXPECT_EQ(w.control("popup4Number").selectedIndex(), 4);
      w.next();
      // Step 5 allows Close and Next but not Back.
      EXPECT_EQ(w.mask(), kCloseNext);
      w.next();
      ASSERT_EQ(w.step(), 6);
      answerYes(w, "6");
      w.next();
      // Between passes the head step shows colour done and preselects the special head.
      if (head == 0 && special) {
        ASSERT_EQ(w.step(), 1);
        EXPECT_EQ(w.control("matrix8Head").selectedIndex(), 2);
        EXPECT_EQ(w.control("label8Color").text(), done(true));
        EXPECT_EQ(w.control("label8Special").text(), done(false));
        w.next();
      }
    }
    // Completion is step 7; the done mask holds bit 0 and, with special ink, bit 2.
    EXPECT_EQ(w.step(), 7);
    EXPECT_EQ(w.printer().getColorDone(), special ? 5u : 1u);
    w.next();
    EXPECT_TRUE(w.onMainPage());
  }
}

// Readjust, then Back on the adjustment step: the result step is entered
// cleared both times. Return goes to the same head's test print.
TEST(ColorWalk, ReadjustBackAndReturn) {
  AdjustWalk w(true, kSpecialMachine);
  w.open(-3);
  w.click("check0Finish");
  for (int i = 0; i < 5; ++i) w.next();
  ASSERT_EQ(w.step(), 6);
  w.click("radio6No");
  EXPECT_TRUE(w.control("button6Readjust").isVisible());
  EXPECT_EQ(w.mask(), kCloseBack);
  // Readjust goes back to step 4 with the pop-up at its default.
  w.click("button6Readjust");
  EXPECT_EQ(w.step(), 4);
  EXPECT_EQ(w.control("popup4Number").selectedIndex(), 4);
  // Back from step 4 returns to the result step, which is entered cleared.
  w.back();
  EXPECT_EQ(w.step(), 6);
  EXPECT_EQ(w.control("matrix6Result").selectedIndex(), -1);
  EXPECT_FALSE(w.control("button6Readjust").isVisible());
  w.click("radio6No");
  w.click("button6Readjust");
  w.back();
  EXPECT_EQ(w.step(), 6);
  EXPECT_EQ(w.control("matrix6Result").selectedIndex(), -1);
  w.click("check2Reset");
  w.click("radio6No");
  // Return goes to step 2 of the same head and unticks Reset; nothing was marked done.
  w.click("button6Return");
  EXPECT_EQ(w.step(), 2);
  EXPECT_FALSE(w.control("check2Reset").isChecked());
  EXPECT_EQ(w.printer().getColorDone(), 0u);
}

TEST(FireWalk, EveryRowAndTheDoneBitClearedOnThePrint) {
  for (bool special : {true, false}) {
    SCOPED_TRACE(special);
    AdjustWalk w(true, special ? kSpecialMachine : kPlainMachine);
    w.open(-4);
    w.click("check0Finish");
    w.next();
    const int rows = special ? 6 : 4;
    for (int row = 0; row < rows; ++row) {
      ASSERT_EQ(w.step(), 1);
      EXPECT_EQ(w.control("matrix1Head").selectedIndex(), row);
      w.next();
      const std::array<std::string, 6> readMessages{"IDS_FIRE3_2_COLOR_1",   "IDS_FIRE3_2_COLOR_2",
                                                    "IDS_FIRE3_2_WHITE_1",   "IDS_FIRE3_2_WHITE_2",
                                                    "IDS_FIRE3_2_SPECIAL_1", "IDS_FIRE3_2_SPECIAL_2"};
      // The label index is row / 2: rows 0-1 are colour, 2-3 white, 4-5 special.
      const std::array<std::string, 3> numberLabels{"CMYK (1 - 9)", "W (1 - 9)", "FF(1 - 9)"};
      EXPECT_EQ(w.control("label3Message").text(), readMessages[row]);
      EXPECT_EQ(w.control("label4Number").text(), numberLabels[row / 2]);
      // Four Nexts carry the pass on to the result step 6.
      for (int i = 0; i < 4; ++i) w.next();
      ASSERT_EQ(w.step(), 6);
      answerYes(w, "6");
      w.next();
    }
    EXPECT_EQ(w.step(), 7);
    // Every row is done: 63 or 15, as fullDoneMask gives for firing.
    EXPECT_EQ(w.printer().getFireDone(), special ? 63u : 15u);
  }
}

TEST(FireWalk, ChoosingADoneRowAgainClearsItAtThePrint) {
  AdjustWalk w(true, kSpecialMachine);
  // Rows 0 and 1 are done, so the head step preselects row 2, the first row not done.
  w.printer().setFireDone(0b000011);
  w.open(-4);
  w.click("check0Finish");
  w.next();
  EXPECT_EQ(w.control("matrix1Head").selectedIndex(), 2);
  w.click("radio1Color1");
  w.next();
  EXPECT_EQ(w.printer().getFireDone(), 0b000011u) << "choosing the row changes nothing yet";
  w.back();
  EXPECT_EQ(w.control("matrix1Head").selectedIndex(), 2) << "Back refreshes the head choice";
  w.click("radio1Color1");
  w.next();
  // The second Next passes the print step, which clears bit 0 of the chosen row.
  w.next();
  EXPECT_EQ(w.printer().getFireDone(), 0b000010u);
  w.back();
  w.back();
  // Two Backs show the head step again; row 0 is now not done and is preselected.
  EXPECT_EQ(w.control("label1Color1").text(), done(false));
  EXPECT_EQ(w.control("matrix1Head").selectedIndex(), 0);
}

TEST(SameWalk, HeadsResetAndExamplePanel) {
  for (bool special : {true, false}) {
    SCOPED_TRACE(special);
    AdjustWalk w(true, special ? kSpecialMachine : kPlainMachine);
    w.open(-5);
    w.click("check0Finish");
    w.next();
    // The heads are 0 to 2 with special ink, and 0 and 1 without it.
    for (int head = 0; head < (special ? 3 : 2); ++head) {
      ASSERT_EQ(w.step(), 1);
      EXPECT_EQ(w.control("matrix1Head").selectedIndex(), head);
      w.next();
      w.next();
      const std::array<std::string, 3> readMessages{"IDS_SAME3_2_COLOR", "IDS_SAME3_2_WHITE", "IDS_SAME3_2_SPECIAL"};
      EXPECT_EQ(w.control("label3Message").text(), readMessages[head]);
      w.next();
      // Item 8 is the middle of kSameRule's 17 items, value 0.
      EXPECT_EQ(w.control("popup4Number").selectedIndex(), 8);
      w.next();
      w.next();
      ASSERT_EQ(w.step(), 6);
      // The example panel opens and closes without leaving step 6.
      w.click("button6Example");
      EXPECT_TRUE(w.control("panel6Example").isVisible());
      w.click("button6Close");
      EXPECT_FALSE(w.control("panel6Example").isVisible());
      answerYes(w, "6");
      w.next();
    }
    EXPECT_EQ(w.step(), 7);
    EXPECT_EQ(w.printer().getSameDone(), special ? 7u : 3u);
  }
  // A done head keeps its bit without Reset and loses it with Reset.
  AdjustWalk w(true, kSpecialMachine);
  // All three heads are done, so head 0 is preselected.
  w.printer().setSameDone(7);
  w.open(-5);
  w.click("check0Finish");
  w.next();
  w.next();
  w.next();
  // Without Reset, head 0 keeps its bit.
  EXPECT_EQ(w.printer().getSameDone(), 7u);
  w.back();
  w.click("check2Reset");
  w.next();
  // With Reset ticked on step 2, bit 0 is cleared: 7 becomes 6.
  EXPECT_EQ(w.printer().getSameDone(), 6u);
}

TEST(PosWalk, PaperBothHeadsAndReturn) {
  for (bool special : {true, false}) {
    SCOPED_TRACE(special);
    AdjustWalk w(true, special ? kSpecialMachine : kPlainMachine);
    w.open(-7);
    EXPECT_FALSE(w.control("radio7White").isVisible());
    // The position set has no confirmation box, so Next is on from its first step.
    EXPECT_EQ(w.mask(), kAll);
    w.click("radio0Paper");
    w.next();
    for (int head : special ? std::vector{0, 2} : std::vector{0}) {
      ASSERT_EQ(w.step(), 2);
      EXPECT_EQ(w.control("label1Message").text(), "IDS_POS2_2_B");
      EXPECT_EQ(w.control("label1Memo").text(), head == 0 ? "IDS_POS2_6_COLOR" : "IDS_POS2_6_SPECIAL");
      w.next();
      w.next();
      ASSERT_EQ(w.step(), 4);
      EXPECT_EQ(w.control("popup3X").selectedIndex(), 6);
      EXPECT_EQ(w.control("popup3Y").selectedIndex(), 6);
      w.control("popup3X").setSelectedIndex(0);  // held 0 in demonstration: +6 fits
      w.next();
      // After the correction, Back is off: only Close and Next remain.
      EXPECT_EQ(w.mask(), kCloseNext);
      w.next();
      // The position result step uses outlets numbered 5, although its step index is 6.
      answerYes(w, "5");
      w.next();
      if (head == 0 && special) {
        ASSERT_EQ(w.step(), 1);
        EXPECT_EQ(w.control("matrix7Head").selectedIndex(), 2);
        w.next();
      }
    }
    EXPECT_EQ(w.step(), 7);
    // Mask 5 holds the colour and special bits; mask 1 holds colour only.
    EXPECT_EQ(w.printer().getPosDone(), special ? 5u : 1u);
  }
  AdjustWalk w(true, kSpecialMachine);
  w.open(-7);
  w.click("radio0Paper");
  for (int i = 0; i < 5; ++i) w.next();
  ASSERT_EQ(w.step(), 6);
  w.click("radio5No");
  w.click("button5Return");
  EXPECT_EQ(w.step(), 0);
  // Return goes to step 0 and keeps Paper, item 1 of the background matrix.
  EXPECT_EQ(w.control("matrix0Background").selectedIndex(), 1);
}

// Pop-ups of the same items side by side: each has its caption on its left,
// so a swapped pair cannot be sent unseen.
TEST(FeedWalk, EveryPopupHasItsCaptionBesideIt) {
  AdjustWalk w(true, kSpecialMachine);
  w.open(-6);
  const struct {
    const char* popup;
    const char* caption;
    const char* key;
  } cases[] = {{"popup4Forward", "label4Forward", "IDS_IMPACT3_FORWARD"},
               {"popup4Reverse", "label4Reverse", "IDS_IMPACT3_REVERSE"},
               {"popup9A", "label9A", "IDS_IMPACT8_A"},
               {"popup9B", "label9B", "IDS_IMPACT8_B"},
               {"popup9C", "label9C", "IDS_IMPACT8_C"},
               {"popup9D", "label9D", "IDS_IMPACT8_D"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.popup);
    auto* caption = qobject_cast<QLabel*>(w.widget(c.caption));
    QWidget* popup = w.widget(c.popup);
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(caption->text().toStdString(), c.key);
    // Sharing a parent and sitting next to each other in its horizontal layout puts the caption
    // directly before its pop-up.
    ASSERT_EQ(caption->parentWidget(), popup->parentWidget());
    auto* line = qobject_cast<QHBoxLayout*>(popup->parentWidget()->layout());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->indexOf(caption) + 1, line->indexOf(popup));
  }
}

TEST(FeedWalk, BothAdjustmentsToTheMainMenu) {
  AdjustWalk w(true, kSpecialMachine);
  w.open(-6);
  // Item 10 is the middle of 21 items, the default.
  EXPECT_EQ(w.control("popup9C").selectedIndex(), 10);
  // Only Close and Back are on until check1Finish is ticked.
  EXPECT_EQ(w.mask(), kCloseBack);
  w.click("check1Finish");
  w.next();
  w.next();
  w.next();
  ASSERT_EQ(w.step(), 3);
  EXPECT_EQ(w.control("popup4Forward").selectedIndex(), 10);
  w.control("popup4Forward").setSelectedIndex(0);
  w.next();
  EXPECT_EQ(w.step(), 4);
  EXPECT_EQ(w.mask(), kCloseNext);
  w.next();
  ASSERT_EQ(w.step(), 5);
  w.click("radio6No");
  w.click("button6Readjust");
  // Readjust returns to step 3 with the forward pop-up back at item 10.
  EXPECT_EQ(w.step(), 3);
  EXPECT_EQ(w.control("popup4Forward").selectedIndex(), 10);
  w.back();
  EXPECT_EQ(w.step(), 5);
  answerYes(w, "6");
  w.next();
  EXPECT_EQ(w.step(), 6);
  w.next();
  w.next();
  // Steps 6 and 7 lead to the belt pop-ups on step 8; step 9 completes the set.
  ASSERT_EQ(w.step(), 8);
  w.next();
  EXPECT_EQ(w.step(), 9);
  EXPECT_EQ(w.mask(), kAll);
  w.next();
  EXPECT_TRUE(w.onMainPage());
}

TEST(FeedWalk, ReturnSkipsThePrintUntilLeftForward) {
  AdjustWalk w(true, kSpecialMachine);
  w.open(-6);
  w.click("check1Finish");
  for (int i = 0; i < 4; ++i) w.next();
  w.click("radio6No");
  w.click("button6Return");
  // Return from the round-trip result goes to step 1, not to the print step.
  EXPECT_EQ(w.step(), 1);
}

// No on the result step, then Return: where each set goes, and that the
// head or background chosen for the pass is kept.
TEST(AdjustReturn, EachSetGoesToItsOwnStep) {
  struct Case {
    int id;
    const char* confirm;  // ticked first, "" for none
    int nextsToResult;
    const char* result;  // "6" or "5": the outlets' step number
    int returnStep;
  };
  for (const Case& c :
       {Case{-3, "check0Finish", 5, "6", 2}, Case{-4, "check0Finish", 6, "6", 1}, Case{-5, "check0Finish", 6, "6", 1},
        Case{-7, "", 5, "5", 0}, Case{-6, "check1Finish", 5, "6", 1}}) {
    SCOPED_TRACE(c.id);
    AdjustWalk w(true, kSpecialMachine);
    w.open(c.id);
    if (*c.confirm != 0) w.click(c.confirm);
    for (int i = 0; i < c.nextsToResult; ++i) w.next();
    // The feed set's result step is 5, while the others use 6.
    ASSERT_EQ(w.step(), c.id == -6 ? 5 : 6);
    // result holds the digit in the outlet names, which for the position set differs from the step
    // index.
    w.click(std::string("radio") + c.result + "No");
    w.click(std::string("button") + c.result + "Return");
    EXPECT_EQ(w.step(), c.returnStep);
    EXPECT_TRUE(w.alertCodes().empty());
  }
}

// Outside demonstration mode on a printer that no queue has, every operation
// fails (1001): the alert shows, the step and the pop-up choice stay.
TEST(AdjustFailures, StepAndChoicesStay) {
  AdjustWalk w(true, kSpecialMachine);
  w.open(-3);
  w.click("check0Finish");
  for (int i = 0; i < 3; ++i) w.next();
  ASSERT_EQ(w.step(), 4);
  w.control("popup4Number").setSelectedIndex(7);
  // The walk keeps its default printer name, so the adjustment send fails.
  w.printer().setDemoMode(false);
  w.next();
  EXPECT_EQ(w.step(), 4);
  // The failed send keeps step 4 and item 7.
  EXPECT_EQ(w.control("popup4Number").selectedIndex(), 7);
  EXPECT_EQ(w.alertCodes(), std::vector<int>{1001});
  // Two Backs return to step 2; the Next that sends the test print fails too.
  w.back();
  w.back();
  w.next();
  EXPECT_EQ(w.step(), 2) << "the failed test print keeps the step";
}

// Done masks belong to the printer: leaving a task and choosing it again
// keeps its indicators; choosing another printer on the main page clears
// those of all five tasks.
TEST(AdjustMasks, KeptAcrossPageSetsClearedWithAnotherPrinter) {
  AdjustWalk w(true, kSpecialMachine);
  w.open(-2);
  // Bit 0 is set in all five masks.
  w.printer().setVRateDone(1);
  w.printer().setColorDone(1);
  w.printer().setFireDone(1);
  w.printer().setSameDone(1);
  w.printer().setPosDone(1);
  struct Task {
    int id;
    const char* indicator;
    int headStep;
  };
  // Each task is listed with an indicator for its colour row or head and the step that shows it.
  const std::array<Task, 5> tasks{{{-2, "label1Color1", 0},
                                   {-3, "label8Color", 1},
                                   {-4, "label1Color1", 1},
                                   {-5, "label1Color", 1},
                                   {-7, "label7Color", 1}}};
  for (bool otherPrinter : {false, true}) {
    // Choosing another printer clears all five masks.
    if (otherPrinter) w.choosePrinter("Another Printer", kSpecialMachine);
    for (const Task& t : tasks) {
      SCOPED_TRACE(t.id);
      w.open(t.id);
      // selectPage jumps straight to the head step.
      w.pages().selectPage(t.headStep, true);
      EXPECT_EQ(w.control(t.indicator).text(), done(!otherPrinter));
    }
  }
  EXPECT_EQ(w.printer().getVRateDone() | w.printer().getColorDone() | w.printer().getFireDone() |
                w.printer().getSameDone() | w.printer().getPosDone(),
            0u);
}

TEST(StepPictures, EveryPictureLoads) {
  // The walk is built only so that a QApplication exists; the pictures are read from the :/images/
  // resources.
  AdjustWalk w(true, kSpecialMachine);
  for (const char* name : {"FireC1.png", "FireC2.png", "FireW1.png", "FireW2.png", "FireS1.png", "FireS2.png",
                           "Impact3.png", "Impact4.png", "Pos1.png", "Pos2.png", "Pos3.png", "Pos4.png", "sample12.png",
                           "sample13.png", "sample14.png", "sample15.png"}) {
    QImage picture(QString(":/images/") + name);
    EXPECT_FALSE(picture.isNull()) << name;
  }
}

}  // namespace
}  // namespace qvr::test
