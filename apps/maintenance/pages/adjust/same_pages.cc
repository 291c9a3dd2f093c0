/*
 * Runs the same-heads alignment for the colour, white and special heads: a start page with a
 * finish check box, a head choice, a test print with an optional reset, a read page, an alignment
 * value, a second print, a result and a closing page. kSteps dispatches the hooks by step index.
 * stopPage1 loads the chosen head's texts for the later pages. The printer's same-done mask
 * changes in two places: stopPage2 clears the head's bit on a reset, and stopPage6 sets it after
 * the result. Next on the result step passes the mask to goOnAfterDone.
 */
#include "apps/maintenance/pages/adjust/same_pages.h"

#include "apps/maintenance/pages/adjust/head_rows.h"
#include "apps/wizard/frame/localisation.h"

namespace qvr::mainte {
namespace {

constexpr std::array<std::string_view, 3> kCells{"radio1Color", "radio1White", "radio1Special"};
constexpr std::array<std::string_view, 3> kIndicators{"label1Color", "label1White", "label1Special"};

// Page 0 and its check box come first; 4, 5 and 6 are the step indices of the value page, the
// second print page and the result page.
constexpr PatternSteps kPattern{0, "check0Finish", 4, 5, 6, "matrix6Result", "button6Readjust", "label6Note"};

// What changes with the head (0 colour, 1 white, any other special).
struct HeadTexts {
  std::string_view printMessage, printImage, readMessage, readImage, afterMessage;
};
// Rows are ordered colour, white, special. readImage fills both the read page image and the
// after-print image.
constexpr std::array<HeadTexts, 3> kByHead{{
    {"IDS_FIRE2_2_C", "FireC1.png", "IDS_SAME3_2_COLOR", "FireC2.png", "IDS_FIRE5_2_C"},
    {"IDS_FIRE2_2_W", "FireW1.png", "IDS_SAME3_2_WHITE", "FireW2.png", "IDS_FIRE5_2_W"},
    {"IDS_FIRE2_2_S", "FireS1.png", "IDS_SAME3_2_SPECIAL", "FireS2.png", "IDS_FIRE5_2_S"},
}};

}  // namespace

// A function-local static, built on the first call, with pages in step order 0 to 7, followed by
// the two example panels.
const PagesLayout& SamePages::layout() {
  static const PagesLayout kLayout{
      {
          {label("label0Step", "IDS_STEP1"), label("label0Title", "IDS_SAME0_1"), label("label0Message", "IDS_SAME0_2"),
           checkBox("check0Finish", "IDS_SAME0_3")},
          {label("label1Step", "IDS_STEP2"), label("label1Title", "IDS_SAME1_1"), label("label1Message", "IDS_FIRE1_2"),
           matrix("matrix1Head", {kCells.begin(), kCells.end()},
                  {"IDS_HEAD_COLOR", "IDS_HEAD_WHITE", "IDS_HEAD_SPECIAL"}, {kIndicators.begin(), kIndicators.end()})},
          {label("label2Step", "IDS_STEP3"), label("label2Title", "IDS_FIRE2_1"), label("label2Message"),
           image("image2"), label("label2Memo", "IDS_SAME2_6"), label("label2Note", "IDS_FIRE2_4"),
           label("label2Caution", "IDS_CAUTION"), checkBox("check2Reset", "IDS_POS2_RESET")},
          {label("label3Step", "IDS_STEP4"), label("label3Title", "IDS_FIRE3_1"), label("label3Message"),
           image("image3"), label("label3Note", "IDS_FIRE3_3")},
          {label("label4Step", "IDS_STEP5"), label("label4Title", "IDS_POS4_1"), label("label4Message", "IDS_FIRE4_2"),
           label("label4Number", "IDS_SAME4_YOKO"), popup("popup4Number", numberedItems(kSameRule.items)),
           button("button4Example", "IDS_EXAMPLE", ControlAction::kShowPanel, "panel4Example"),
           label("label4Note", "IDS_NEXT")},
          {label("label5Step", "IDS_STEP6"), label("label5Title", "IDS_FIRE5_1"), label("label5Message"),
           image("image5"), label("label5Note", "IDS_FIRE3_3")},
          {label("label6Step", "IDS_STEP7"), label("label6Title", "IDS_FIRE6_1"),
           label("label6Message", "IDS_IMPACT5_1"),
           matrix("matrix6Result", {"radio6Yes", "radio6No"}, {"IDS_YES", "IDS_NO"}, {}, ControlAction::kResult),
           button("button6Example", "IDS_EXAMPLE", ControlAction::kShowPanel, "panel6Example"),
           label("label6Note", "IDS_NEXT"), button("button6Readjust", "IDS_FIRE6_READJUST", ControlAction::kReadjust),
           label("label6ReturnTitle", "IDS_IMPACT5_2"),
           button("button6Return", "IDS_IMPACT5_RETURN", ControlAction::kReturn)},
          {label("label7Step", "IDS_STEP8"), label("label7Title", "IDS_RADIO_SAME"),
           label("label7Message", "IDS_SAME_ALLDONE")},
      },
      {{"panel4Example",
        {label("label4Print", "IDS_SAME_EXAM1_1", "IDS_SAME_EXAM2_1"),
         button("label4Close", "IDS_CLOSE", ControlAction::kEndPanel, "panel4Example")}},
       {"panel6Example",
        {label("label6GoodTitle", "IDS_FIRE_EXAM2_GOOD"),
         label("label6GoodMessage", "IDS_IMPACT_EXAM2_1", "IDS_SAME_EXAM2_1"),
         label("label6BadTitle", "IDS_FIRE_EXAM2_BAD"),
         label("label6BadMessage", "IDS_IMPACT_EXAM2_2", "IDS_SAME_EXAM2_2"),
         button("button6Close", "IDS_CLOSE", ControlAction::kEndPanel, "panel6Example")}}}};
  return kLayout;
}

SamePages::SamePages(wizard::ViewFactory view) : AdjustPages(layout(), kPattern, std::move(view)) {}

void SamePages::viewDidLoad() {
  AdjustPages::viewDidLoad();
  setVisible();
}

void SamePages::setVisible() {
  // 0b111 offers all three cells; 0b011 leaves out bit 2, the special cell's position in kCells.
  offerHeads(kCells, kIndicators, isMachineSpecial() ? 0b111 : 0b011);
}

void SamePages::setLanguageType(int head) {
  // A negative head means no selection, and the texts are left as they were.
  if (head < 0) return;
  // Heads 0 and 1 index directly; any higher head uses the special row, so head 4 gives
  // kByHead[2].
  const HeadTexts& texts = kByHead[head < 2 ? head : 2];
  wizard::setLocalizedText(control("label2Message"), texts.printMessage);
  wizard::setBundleImage(control("image2"), std::string(texts.printImage));
  wizard::setLocalizedText(control("label3Message"), texts.readMessage);
  wizard::setBundleImage(control("image3"), std::string(texts.readImage));
  wizard::setBundleImage(control("image5"), std::string(texts.readImage));
  wizard::setLocalizedText(control("label5Message"), texts.afterMessage);
}

void SamePages::startPage1() {
  // The choice is derived from the same-done mask over three rows, the special head and the
  // machine type, so a pass preselects a head that still needs alignment.
  showHeadChoice("matrix1Head", kIndicators,
                 chooseFirstRowNotDone(printer().getSameDone(), 3, kSpecialHead, isMachineSpecial()));
}

bool SamePages::stopPage1() {
  // Set on leaving the head page, so pages 2, 3 and 5 show the chosen head's texts.
  setLanguageType(head());
  return true;
}

void SamePages::startPage2() {
  // Cleared on every entry, including when Back from step 3 reruns this hook.
  control("check2Reset").setChecked(false);
}

bool SamePages::stopPage2() {
  const int h = head();
  const bool reset = control("check2Reset").isChecked();
  // The reset flag travels with the print command. A nonzero code shows an alert and keeps the
  // wizard on this page.
  const int code = printer().sendCheckSameHead(h, reset);
  showAlertIf(code);
  // A reset undoes the head's alignment, whether or not the print followed.
  if (reset) printer().setSameDone(withoutBit(printer().getSameDone(), h));
  return code == 0;
}

void SamePages::startPage4() {
  control("popup4Number").setSelectedIndex(kSameRule.defaultItem);
}

bool SamePages::stopPage4() {
  // The pop-up's index becomes the value through kSameRule. A failed send keeps the wizard on the
  // value page.
  const int code = printer().adjustSameHead(head(), kSameRule.value(control("popup4Number").selectedIndex()));
  showAlertIf(code);
  return code == 0;
}

void SamePages::startPage6() {
  // Clears any earlier answer when the result page is entered.
  clearResult();
}

bool SamePages::stopPage6() {
  // Sets only this head's bit and keeps the others read from the printer.
  printer().setSameDone(withBit(printer().getSameDone(), head()));
  return true;
}

void SamePages::actionWizardButton(int button, int step) {
  if (backToResultWhileNo(button, step)) return;
  // Back from the print page reruns the head choice's start, so the preselection follows the
  // current done mask.
  if (button == wizard::kButtonBack && step == 2) {
    startPage1();
    selectPage(1, false);
  } else if (button == wizard::kButtonBack && step == 3) {
    // Back from the read page reruns the print page's start, which clears the reset box.
    startPage2();
    selectPage(2, false);
  } else if (button == wizard::kButtonNext && step == 6) {
    // The done bit is written before goOnAfterDone reads the mask back.
    stopPage6();
    goOnAfterDone(printer().getSameDone(), DoneTask::kSame, 1);
  } else {
    actionWizardButtonEx(button, step);
  }
}

void SamePages::pushReturn() {
  // Return goes to the head choice, so another head can be aligned.
  selectPage(1, true);
}

}  // namespace qvr::mainte
