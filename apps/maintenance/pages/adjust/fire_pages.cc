/*
 * Defines the firing task's eight-step layout and handlers, dispatched through kSteps by step
 * index. Step 1 offers up to six head rows in matrix1Head, proposing one from the printer's firing
 * done mask. Leaving step 1 loads that row's texts and pictures into steps 2 to 5 through
 * setLanguageType. Step 2 clears the row's done bit while resetting and printing, and step 4 sends
 * the row's correction. Next on the result step 6 sets the bit again and passes the mask to
 * goOnAfterDone.
 */
#include "apps/maintenance/pages/adjust/fire_pages.h"

#include "apps/maintenance/pages/adjust/head_rows.h"
#include "apps/wizard/frame/localisation.h"

namespace qvr::mainte {
namespace {

constexpr PatternSteps kPattern{0, "check0Finish", 4, 5, 6, "matrix6Result", "button6Readjust", "label6Note"};

// What changes with the head type of a row (rows 0-1 colour, 2-3 white, 4-5
// special).
struct HeadTypeTexts {
  // Fields that depend only on the head type; the read message varies by row and lives in
  // kReadMessage.
  std::string_view printMessage, printImage, readImage, numberLabel, afterMessage;
};
// Indexed by row / 2: rows 0 and 1 give colour, 2 and 3 white, 4 and 5 special.
constexpr std::array<HeadTypeTexts, 3> kByType{{
    {"IDS_FIRE2_2_C", "FireC1.png", "FireC2.png", "CMYK (1 - 9)", "IDS_FIRE5_2_C"},
    {"IDS_FIRE2_2_W", "FireW1.png", "FireW2.png", "W (1 - 9)", "IDS_FIRE5_2_W"},
    {"IDS_FIRE2_2_S", "FireS1.png", "FireS2.png", "FF(1 - 9)", "IDS_FIRE5_2_S"},
}};
// Indexed by the row itself, since each of the six rows has its own read message.
constexpr std::array<std::string_view, 6> kReadMessage{"IDS_FIRE3_2_COLOR_1",   "IDS_FIRE3_2_COLOR_2",
                                                       "IDS_FIRE3_2_WHITE_1",   "IDS_FIRE3_2_WHITE_2",
                                                       "IDS_FIRE3_2_SPECIAL_1", "IDS_FIRE3_2_SPECIAL_2"};

}  // namespace

const PagesLayout& FirePages::layout() {
  // Built once on first call; label2Message, image2, label3Message, image3, label4Number,
  // label5Message and image5 get no text or picture here and are filled by setLanguageType.
  static const PagesLayout kLayout{
      {
          {label("label0Step", "IDS_STEP1"), label("label0Title", "IDS_FIRE0_1"), label("label0Message", "IDS_FIRE0_2"),
           checkBox("check0Finish", "IDS_FIRE0_3")},
          {label("label1Step", "IDS_STEP2"), label("label1Title", "IDS_FIRE1_1"), label("label1Message", "IDS_FIRE1_2"),
           label("label1Dpi1200", "IDS_STATIC_1200DPI"),
           matrix("matrix1Head", {kRadio1Cells.begin(), kRadio1Cells.end()}, {kHeadRowKeys.begin(), kHeadRowKeys.end()},
                  {kLabel1Indicators.begin(), kLabel1Indicators.end()})},
          {label("label2Step", "IDS_STEP3"), label("label2Title", "IDS_FIRE2_1"), label("label2Message"),
           image("image2"), label("label2Note", "IDS_FIRE2_4", "IDS_FIRE2_5"), label("label2Caution", "IDS_CAUTION")},
          {label("label3Step", "IDS_STEP4"), label("label3Title", "IDS_FIRE3_1"), label("label3Message"),
           image("image3"), label("label3Note", "IDS_FIRE3_3")},
          {label("label4Step", "IDS_STEP5"), label("label4Title", "IDS_FIRE4_1"), label("label4Message", "IDS_FIRE4_2"),
           label("label4Number"), popup("popup4Number", numberedItems(kFireRule.items)),
           button("button4Example", "IDS_EXAMPLE", ControlAction::kShowPanel, "panel4Example"),
           label("label4Note", "IDS_NEXT")},
          {label("label5Step", "IDS_STEP6"), label("label5Title", "IDS_FIRE5_1"), label("label5Message"),
           image("image5"), label("label5Note", "IDS_FIRE3_3")},
          {label("label6Step", "IDS_STEP7"), label("label6Title", "IDS_FIRE6_1"), label("label6Message", "IDS_FIRE6_2"),
           matrix("matrix6Result", {"radio6Yes", "radio6No"}, {"IDS_YES", "IDS_NO"}, {}, ControlAction::kResult),
           button("button6Example", "IDS_EXAMPLE", ControlAction::kShowPanel, "panel6Example"),
           label("label6Note", "IDS_NEXT"), button("button6Readjust", "IDS_FIRE6_READJUST", ControlAction::kReadjust),
           label("label6ReturnTitle", "IDS_IMPACT5_2"),
           button("button6Return", "IDS_IMPACT5_RETURN", ControlAction::kReturn)},
          {label("label7Step", "IDS_STEP8"), label("label7Title", "IDS_RADIO_FIRE"),
           label("label7Message", "IDS_FIRE_ALLDONE")},
      },
      {{"panel4Example",
        {label("label4Print", "IDS_FIRE_EXAM1_1"),
         button("label4Close", "IDS_CLOSE", ControlAction::kEndPanel, "panel4Example")}},
       {"panel6Example",
        {label("label6GoodTitle", "IDS_FIRE_EXAM2_GOOD"), label("label6GoodMessage", "IDS_FIRE_EXAM2_1"),
         label("label6BadTitle", "IDS_FIRE_EXAM2_BAD"), label("label6BadMessage", "IDS_FIRE_EXAM2_2"),
         button("button6Close", "IDS_CLOSE", ControlAction::kEndPanel, "panel6Example")}}}};
  return kLayout;
}

FirePages::FirePages(wizard::ViewFactory view) : AdjustPages(layout(), kPattern, std::move(view)) {}

void FirePages::viewDidLoad() {
  AdjustPages::viewDidLoad();
  setVisible();
}

void FirePages::setVisible() {
  // offeredHeadRows gives 0x3F, all six rows, with special ink, and 0x0F, rows 0 to 3, without it.
  offerHeads(kRadio1Cells, kLabel1Indicators, offeredHeadRows(isMachineSpecial()));
}

void FirePages::setLanguageType(int row) {
  // Rows outside 0 to 5, such as a negative index, leave every text and picture unchanged.
  if (row < 0 || row >= 6) return;
  // For row 3, row / 2 is 1, the white type, so the print uses FireW1.png and the reading
  // FireW2.png.
  const HeadTypeTexts& type = kByType[row / 2];
  wizard::setLocalizedText(control("label2Message"), type.printMessage);
  wizard::setBundleImage(control("image2"), std::string(type.printImage));
  // The read message takes the row, not the type: row 3 gives IDS_FIRE3_2_WHITE_2.
  wizard::setLocalizedText(control("label3Message"), kReadMessage[row]);
  wizard::setBundleImage(control("image3"), std::string(type.readImage));
  // Steps 3 and 5 show the same reading picture.
  wizard::setBundleImage(control("image5"), std::string(type.readImage));
  // The number label is plain text set as is, not a localised key.
  control("label4Number").setText(std::string(type.numberLabel));
  wizard::setLocalizedText(control("label5Message"), type.afterMessage);
}

void FirePages::startPage1() {
  // Passes the firing done mask, the six rows, the special rows and the special flag; the result
  // is shown in matrix1Head.
  showHeadChoice("matrix1Head", kLabel1Indicators,
                 chooseFirstRowNotDone(printer().getFireDone(), 6, kSpecialHeadRows, isMachineSpecial()));
}

bool FirePages::stopPage1() {
  // Loading the texts on leaving step 1 makes steps 2 to 5 match the chosen row; this stop always
  // returns true.
  setLanguageType(row());
  return true;
}

bool FirePages::stopPage2() {
  const int r = row();
  const int code = printer().resetFireAndSendCheckFire(r);
  showAlertIf(code);
  // The row counts as not done until its result is confirmed again, also
  // when the reset or print failed.
  printer().setFireDone(withoutBit(printer().getFireDone(), r));
  return code == 0;
}

void FirePages::startPage4() {
  // Each entry to step 4 starts from the default item.
  control("popup4Number").setSelectedIndex(kFireRule.defaultItem);
}

bool FirePages::stopPage4() {
  // Sends the row with the value kFireRule makes from the pop-up index; true only for code 0.
  const int code = printer().adjustFire(row(), kFireRule.value(control("popup4Number").selectedIndex()));
  showAlertIf(code);
  return code == 0;
}

void FirePages::startPage6() {
  clearResult();
}

bool FirePages::stopPage6() {
  // Sets again the row's bit that step 2 cleared, and always returns true.
  printer().setFireDone(withBit(printer().getFireDone(), row()));
  return true;
}

void FirePages::actionWizardButton(int button, int step) {
  // backToResultWhileNo may handle the button itself, and then nothing below runs.
  if (backToResultWhileNo(button, step)) return;
  if (button == wizard::kButtonBack && step == 2) {
    // The head choice is refreshed: the first row not done again.
    startPage1();
    selectPage(1, false);
  } else if (button == wizard::kButtonNext && step == 6) {
    // Called here first, so the mask read by goOnAfterDone already holds this row.
    stopPage6();
    goOnAfterDone(printer().getFireDone(), DoneTask::kFire, 1);
  } else {
    actionWizardButtonEx(button, step);
  }
}

void FirePages::pushReturn() {
  // Return goes back to step 1, the head choice.
  selectPage(1, true);
}

}  // namespace qvr::mainte
