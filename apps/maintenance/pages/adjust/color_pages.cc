/*
 * Defines the colour balance task's layout table and step handlers, dispatched through kSteps by
 * step index 0 to 7. The chosen head is the selected index of matrix8Head, which picks the texts
 * and the head passed to each printer call. Next on step 0 jumps past the head choice to step 2,
 * which is why viewDidLoad preselects head 0. Confirming the result on step 6 marks that head done
 * and hands the colour done mask to goOnAfterDone.
 */
#include "apps/maintenance/pages/adjust/color_pages.h"

#include "apps/maintenance/pages/adjust/head_rows.h"
#include "apps/wizard/frame/localisation.h"

namespace qvr::mainte {
namespace {

// Cell order is the head index: 0 colour, 1 white, 2 special; the indicators follow the same
// order.
constexpr std::array<std::string_view, 3> kCells{"radio8Color", "radio8White", "radio8Special"};
constexpr std::array<std::string_view, 3> kIndicators{"label8Color", "label8White", "label8Special"};

constexpr PatternSteps kPattern{0, "check0Finish", 4, 5, 6, "matrix6Result", "button6Readjust", "label6Note"};

// Texts by head: the colour pair for row 0, the special pair otherwise.
std::string_view byHead(int head, std::string_view colour, std::string_view special) {
  return head == 0 ? colour : special;
}

}  // namespace

const PagesLayout& ColorPages::layout() {
  // Built once on first call and shared by the constructor and the view builder; the eight step
  // lists are steps 0 to 7, and the example buttons of steps 4 and 6 both open panel4Example.
  static const PagesLayout kLayout{
      {
          {label("label0Step", "IDS_STEP1"), label("label0Title", "IDS_COLOR1_1"),
           label("label0Message", "IDS_COLOR1_2"), checkBox("check0Finish", "IDS_COLOR1_3")},
          {label("label8Step", "IDS_STEP8"), label("label8Title", "IDS_COLOR0_1"),
           label("label8Message", "IDS_COLOR0_2"),
           matrix("matrix8Head", {kCells.begin(), kCells.end()}, {kHeadKeys.begin(), kHeadKeys.end()},
                  {kIndicators.begin(), kIndicators.end()})},
          {label("label2Step", "IDS_STEP2"), label("label2Title", "IDS_FIRE2_1"),
           label("label2Message", "IDS_IMPACT6_2"), image("image2", "Impact3.png"), label("label2Memo"),
           label("label2Note", "IDS_FIRE2_4"), label("label2Caution", "IDS_CAUTION"),
           checkBox("check2Reset", "IDS_POS2_RESET")},
          {label("label3Step", "IDS_STEP3"), label("label3Title", "IDS_FIRE3_1"), label("label3Message"),
           image("image3", "Impact4.png"), label("label3Note", "IDS_FIRE3_3")},
          {label("label4Step", "IDS_STEP4"), label("label4Title"), label("label4Message", "IDS_COLOR4_2"),
           label("label4Number", "IDS_COLOR4_YOKO"), popup("popup4Number", numberedItems(kColorRule.items)),
           button("button4Example", "IDS_EXAMPLE", ControlAction::kShowPanel, "panel4Example"),
           label("label4Note", "IDS_NEXT")},
          {label("label5Step", "IDS_STEP5"), label("label5Title", "IDS_FIRE5_1"),
           label("label5Message", "IDS_COLOR5_2"), image("image5", "Impact4.png"), label("label5Note", "IDS_FIRE3_3")},
          {label("label6Step", "IDS_STEP6"), label("label6Title", "IDS_FIRE6_1"),
           label("label6Message", "IDS_IMPACT5_1"),
           matrix("matrix6Result", {"radio6Yes", "radio6No"}, {"IDS_YES", "IDS_NO"}, {}, ControlAction::kResult),
           button("button6Example", "IDS_EXAMPLE", ControlAction::kShowPanel, "panel4Example"),
           label("label6Note", "IDS_NEXT"), button("button6Readjust", "IDS_FIRE6_READJUST", ControlAction::kReadjust),
           label("label6ReturnTitle", "IDS_IMPACT5_2"),
           button("button6Return", "IDS_IMPACT5_RETURN", ControlAction::kReturn)},
          {label("label7Step", "IDS_STEP7"), label("label7Title", "IDS_RADIO_COLOR"),
           label("label7Message", "IDS_COLOR_ALLDONE")},
      },
      {{"panel4Example",
        {label("label4Print", "IDS_COLOR_EXAM1_1"),
         button("label4Close", "IDS_CLOSE", ControlAction::kEndPanel, "panel4Example")}}}};
  return kLayout;
}

// layout() runs in the initializer, so the static table exists before the base class receives it.
ColorPages::ColorPages(wizard::ViewFactory view) : AdjustPages(layout(), kPattern, std::move(view)) {}

void ColorPages::viewDidLoad() {
  AdjustPages::viewDidLoad();
  setVisible();
  // The first pass skips the head choice, so it runs for a head every
  // machine offers.
  control("matrix8Head").setSelectedIndex(0);
}

void ColorPages::setVisible() {
  // Mask 0b101 covers cells 0 and 2, colour and special; 0b001 covers the colour cell alone.
  offerHeads(kCells, kIndicators, isMachineSpecial() ? 0b101 : 0b001);
}

void ColorPages::startPage8() {
  // The head proposed from the colour done mask and the special flag is shown in matrix8Head, with
  // the indicator outlets passed along.
  showHeadChoice("matrix8Head", kIndicators, chooseColourOrSpecial(printer().getColorDone(), isMachineSpecial()));
}

void ColorPages::startPage2() {
  wizard::setLocalizedText(control("label2Memo"), byHead(head(), "IDS_COLOR2_5_COLOR", "IDS_COLOR2_5_SPECIAL"));
  // The reset box is cleared on each entry, so a reset has to be chosen again on every pass.
  control("check2Reset").setChecked(false);
}

bool ColorPages::stopPage2() {
  // Returns true only for code 0; showAlertIf is handed every code.
  const int code = printer().resetColorAndSendCheckColor(head(), control("check2Reset").isChecked());
  showAlertIf(code);
  return code == 0;
}

void ColorPages::startPage3() {
  wizard::setLocalizedText(control("label3Message"), byHead(head(), "IDS_COLOR3_2_COLOR", "IDS_COLOR3_2_SPECIAL"));
}

void ColorPages::startPage4() {
  wizard::setLocalizedText(control("label4Title"), byHead(head(), "IDS_COLOR4_1_COLOR", "IDS_COLOR4_1_SPECIAL"));
  // Starts on the default item each time, so a value from an earlier pass is not kept.
  control("popup4Number").setSelectedIndex(kColorRule.defaultItem);
}

bool ColorPages::stopPage4() {
  // The pop-up index is turned into the correction value by kColorRule before it is sent with the
  // head.
  const int code = printer().adjustColor(head(), kColorRule.value(control("popup4Number").selectedIndex()));
  showAlertIf(code);
  return code == 0;
}

void ColorPages::startPage6() {
  clearResult();
}

bool ColorPages::stopPage6() {
  // Marks the current head done in the printer's colour done mask and always returns true.
  printer().setColorDone(withBit(printer().getColorDone(), head()));
  return true;
}

void ColorPages::actionWizardButton(int button, int step) {
  // When backToResultWhileNo returns true the button is handled and nothing below runs.
  if (backToResultWhileNo(button, step)) return;
  // Next on step 0 skips step 1, the head choice, and runs step 2's start handler itself.
  if (button == wizard::kButtonNext && step == 0) {
    selectPage(2, false);
    startPage2();
  } else if (button == wizard::kButtonBack && step == 2) {
    // Back from step 2 likewise skips the head choice.
    selectPage(0, false);
  } else if (button == wizard::kButtonBack && step == 3) {
    // Back from step 3 reruns step 2's start handler, which clears the reset box again.
    startPage2();
    selectPage(2, false);
  } else if (button == wizard::kButtonNext && step == 6) {
    // Step 6's stop handler is called here first, so the mask goOnAfterDone reads already holds
    // this head.
    stopPage6();
    goOnAfterDone(printer().getColorDone(), DoneTask::kColor, 1);
  } else {
    actionWizardButtonEx(button, step);
  }
}

void ColorPages::pushReturn() {
  // Return goes back to step 2, the reset and test print, keeping the current head.
  selectPage(2, true);
}

}  // namespace qvr::mainte
