/*
 * Runs the print position wizard: a background choice, a head choice, a test print, X and Y
 * offsets, a second print, a result and a closing page. The layout lists eight pages, and kSteps
 * in the header calls the start and stop hooks by step index, so startPage7 runs on step 1,
 * startPage1 on step 2, and so on. actionWizardButton reroutes some Next and Back presses; the
 * rest go to actionWizardButtonEx. head() reads matrix7Head and steers the texts and every printer
 * call. A confirmed result sets that head's bit in the printer's pos-done mask.
 */
#include "apps/maintenance/pages/adjust/pos_pages.h"

#include "apps/maintenance/pages/adjust/head_rows.h"
#include "apps/wizard/frame/localisation.h"

namespace qvr::mainte {
namespace {

constexpr std::array<std::string_view, 3> kCells{"radio7Color", "radio7White", "radio7Special"};
constexpr std::array<std::string_view, 3> kIndicators{"label7Color", "label7White", "label7Special"};

// The numbers 4, 5 and 6 are the step indices of the X/Y page, the second print page and the
// result page in the layout below, and the three outlets all sit on the result page.
constexpr PatternSteps kPattern{-1, {}, 4, 5, 6, "matrix5Result", "button5Readjust", "label5Note"};

// The page sets' own check: a position the printer could not hold.
constexpr int kPositionOutOfRange = -220;

// What changes with the background: T-shirt, paper.
struct BackgroundTexts {
  std::string_view printMessage, afterMessage, printImage, readImage, adjustImage, goodImage;
};
// Index 0 is the T-shirt and index 1 is paper. readImage fills two image outlets and adjustImage
// fills two others, as setLanguageType shows.
constexpr std::array<BackgroundTexts, 2> kByBackground{{
    {"IDS_POS2_2_A", "IDS_POS5_2_A", "Pos1.png", "Pos2.png", "sample12.png", "sample13.png"},
    {"IDS_POS2_2_B", "IDS_POS5_2_B", "Pos3.png", "Pos4.png", "sample14.png", "sample15.png"},
}};

// Any head other than 0 gets the special text, including -1 when nothing is selected; for example,
// head 2 gives `special`.
std::string_view byHead(int head, std::string_view colour, std::string_view special) {
  return head == 0 ? colour : special;
}

}  // namespace

// Built once, on the first call, as a function-local static. The first list holds the pages in
// step order (0 background … 7 done); the second holds the panels that kShowPanel buttons open and
// kEndPanel buttons close.
const PagesLayout& PosPages::layout() {
  static const PagesLayout kLayout{
      {
          {label("label0Step", "IDS_STEP1"), label("label0Title", "IDS_POS1_1"), label("label0Message", "IDS_POS1_2"),
           matrix("matrix0Background", {"radio0Tshirt", "radio0Paper"}, {"IDS_RADIO_TSHIRT", "IDS_RADIO_PAPER"})},
          {label("label7Step", "IDS_STEP7"), label("label7Title", "IDS_POS0_1"), label("label7Message", "IDS_POS0_2"),
           matrix("matrix7Head", {kCells.begin(), kCells.end()}, {kHeadKeys.begin(), kHeadKeys.end()},
                  {kIndicators.begin(), kIndicators.end()})},
          {label("label1Step", "IDS_STEP2"), label("label1Title", "IDS_FIRE2_1"), label("label1Message"),
           image("image1"), label("label1Note", "IDS_FIRE2_4"), label("label1Memo", "IDS_POS2_6"),
           label("label1Caution", "IDS_CAUTION"), checkBox("check1Reset", "IDS_POS2_RESET")},
          {label("label2Step", "IDS_STEP3"), label("label2Title", "IDS_FIRE3_1"), label("label2Message"),
           image("image2"), label("label2Note", "IDS_FIRE3_3")},
          {label("label3Step", "IDS_STEP4"), label("label3Title", "IDS_POS4_1"), label("label3Message", "IDS_POS4_2"),
           label("label3X", "IDS_POS4_YOKO"), popup("popup3X", numberedItems(kPosXRule.items)),
           label("label3Y", "IDS_POS4_TATE"), popup("popup3Y", numberedItems(kPosYRule.items)), image("image3"),
           label("label3Note", "IDS_NEXT"),
           button("button3Example", "IDS_EXAMPLE", ControlAction::kShowPanel, "panel3Example")},
          {label("label4Step", "IDS_STEP5"), label("label4Title", "IDS_FIRE5_1"), label("label4Message"),
           image("image4"), label("label4Note", "IDS_FIRE3_3")},
          {label("label5Step", "IDS_STEP6"), label("label5Title", "IDS_POS6_1"), label("label5Message", "IDS_POS6_2"),
           matrix("matrix5Result", {"radio5Yes", "radio5No"}, {"IDS_YES", "IDS_NO"}, {}, ControlAction::kResult),
           label("label5Note", "IDS_NEXT"), button("button5Readjust", "IDS_FIRE6_READJUST", ControlAction::kReadjust),
           button("button5Example", "IDS_EXAMPLE", ControlAction::kShowPanel, "panel5Example"),
           label("label5ReturnTitle", "IDS_FIRE6_5"),
           button("button5Return", "IDS_FIRE6_RETURN", ControlAction::kReturn)},
          {label("label6Step", "IDS_STEP7"), label("label6Title", "IDS_RADIO_POS"),
           label("label6Message", "IDS_POS_ALLDONE")},
      },
      {{"panel3Example",
        {label("label3Print", "IDS_POS_EXAM1_1"),
         button("label3Close", "IDS_CLOSE", ControlAction::kEndPanel, "panel3Example")}},
       {"panel5Example",
        {label("label5GoodTitle", "IDS_FIRE_EXAM2_GOOD"), label("label5GoodMessage", "IDS_POS_EXAM2_1"),
         image("image5Good"), label("label5BadTitle", "IDS_FIRE_EXAM2_BAD"),
         label("label5BadMessage", "IDS_POS_EXAM2_2"), image("image5Bad"),
         button("button5Close", "IDS_CLOSE", ControlAction::kEndPanel, "panel5Example")}}}};
  return kLayout;
}

// layout() runs in the initialiser, so the static exists before AdjustPages receives it.
PosPages::PosPages(wizard::ViewFactory view) : AdjustPages(layout(), kPattern, std::move(view)) {}

void PosPages::viewDidLoad() {
  // The base is loaded first, so the outlets exist before the visibility and selections below are
  // set.
  AdjustPages::viewDidLoad();
  setVisible();
  // T-shirt is the default background.
  control("matrix0Background").setSelectedIndex(0);
  // The first pass skips the head choice, so it runs for a head every
  // machine offers.
  control("matrix7Head").setSelectedIndex(0);
}

void PosPages::setVisible() {
  // 0b101 sets bits 0 and 2, and 0b001 sets bit 0 only. Bit 1, the white cell's position in
  // kCells, is never set in this set.
  offerHeads(kCells, kIndicators, isMachineSpecial() ? 0b101 : 0b001);
}

void PosPages::setLanguageType(int background) {
  // Any nonzero background maps to paper, so the index is always 0 or 1; for example, background 3
  // gives kByBackground[1].
  const BackgroundTexts& texts = kByBackground[background != 0 ? 1 : 0];
  wizard::setLocalizedText(control("label1Message"), texts.printMessage);
  wizard::setLocalizedText(control("label4Message"), texts.afterMessage);
  wizard::setBundleImage(control("image1"), std::string(texts.printImage));
  wizard::setBundleImage(control("image2"), std::string(texts.readImage));
  wizard::setBundleImage(control("image4"), std::string(texts.readImage));
  wizard::setBundleImage(control("image3"), std::string(texts.adjustImage));
  wizard::setBundleImage(control("image5Bad"), std::string(texts.adjustImage));
  wizard::setBundleImage(control("image5Good"), std::string(texts.goodImage));
}

// This is step 0's stop, and actionWizardButton also calls it directly on Next. The choice goes to
// the printer before the texts change, and the page is never held.
bool PosPages::stopPage0() {
  const int background = control("matrix0Background").selectedIndex();
  printer().setPosBack(background);
  setLanguageType(background != 0 ? 1 : 0);
  return true;
}

void PosPages::startPage7() {
  // The preselected head comes from the printer's pos-done mask and whether the machine has
  // special ink.
  showHeadChoice("matrix7Head", kIndicators, chooseColourOrSpecial(printer().getPosDone(), isMachineSpecial()));
}

void PosPages::startPage1() {
  wizard::setLocalizedText(control("label1Memo"), byHead(head(), "IDS_POS2_6_COLOR", "IDS_POS2_6_SPECIAL"));
  // Unchecked on every entry, so a reset chosen on an earlier pass is not sent again.
  control("check1Reset").setChecked(false);
}

bool PosPages::stopPage1() {
  // Any nonzero code shows an alert and keeps the wizard on the print page.
  const int code = printer().sendCheckPos(head(), control("check1Reset").isChecked());
  showAlertIf(code);
  return code == 0;
}

void PosPages::startPage2() {
  wizard::setLocalizedText(control("label2Message"), byHead(head(), "IDS_POS3_2_COLOR", "IDS_POS3_2_SPECIAL"));
}

void PosPages::startPage3() {
  // Both pop-ups go back to their default items on every entry, so values from an earlier pass are
  // not reused.
  control("popup3X").setSelectedIndex(kPosXRule.defaultItem);
  control("popup3Y").setSelectedIndex(kPosYRule.defaultItem);
}

// The steps run in order: read the held X value, check the new X against it, then write. A failed
// read or a failed check returns before adjustPos. The Y value is sent without a check.
bool PosPages::stopPage3() {
  const int h = head();
  const int x = kPosXRule.value(control("popup3X").selectedIndex());
  const int y = kPosYRule.value(control("popup3Y").selectedIndex());
  std::uint8_t held = 0;
  int code = printer().getPositionX(h, held);
  if (code != 0) {
    showAlert(code);
    return false;
  }
  // The printer holds the position as a signed byte.
  if (!positionStaysInRange(held, x)) {
    showAlert(kPositionOutOfRange);
    return false;
  }
  code = printer().adjustPos(h, x, y);
  showAlertIf(code);
  return code == 0;
}

void PosPages::startPage5() {
  // The result choice is cleared on every entry, so an earlier Yes or No does not carry over.
  clearResult();
}

bool PosPages::stopPage5() {
  // Sets the bit for head() in the mask read back from the printer, so bits for other heads are
  // kept.
  printer().setPosDone(withBit(printer().getPosDone(), head()));
  return true;
}

void PosPages::actionWizardButton(int button, int step) {
  // When this call handles the press, nothing else runs.
  if (backToResultWhileNo(button, step)) return;
  if (button == wizard::kButtonNext && step == 0) {
    // Next on step 0 jumps over the head page at index 1. This code calls step 0's stop and step
    // 2's start itself, in that order, so the background texts are set before the print page fills
    // its memo.
    selectPage(2, false);
    stopPage0();
    startPage1();
  } else if (button == wizard::kButtonBack && step == 2) {
    // Back from the print page skips the head page too.
    selectPage(0, false);
  } else if (button == wizard::kButtonBack && step == 3) {
    // The print page's start runs again before it is shown, which clears the reset box.
    startPage1();
    selectPage(2, false);
  } else if (button == wizard::kButtonNext && step == 6) {
    // The head's done bit is recorded before goOnAfterDone reads the mask back from the printer.
    stopPage5();
    goOnAfterDone(printer().getPosDone(), DoneTask::kPos, 1);
  } else {
    actionWizardButtonEx(button, step);
  }
}

void PosPages::pushReturn() {
  // Return goes to the background choice, the first page.
  selectPage(0, false);
}

}  // namespace qvr::mainte
