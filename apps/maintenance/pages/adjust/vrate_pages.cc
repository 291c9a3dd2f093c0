/*
 * Runs a three-page wizard: choose a head row, enter that head's serial number and V-rating, then
 * a closing page. V-ratings are read from the printer once per page set and cached in vrate_, one
 * slot per row, to preselect the pop-up. Step 1's Next is handled in actionWizardButton, which
 * writes the serial and then the V-rating, sets the row's done bit and passes the mask on.
 * step2next_ and observing_ together gate the Next button on step 1 until an edit, or in demo
 * mode.
 */
#include "apps/maintenance/pages/adjust/vrate_pages.h"

#include "apps/maintenance/pages/adjust/head_rows.h"
#include "apps/wizard/frame/localisation.h"

namespace qvr::mainte {
namespace {

std::vector<std::string> vrateItems() {
  std::vector<std::string> items;
  // Item i shows vrateOfItem(i), so a pop-up index and a V-rating convert back and forth through
  // vrateOfItem and itemOfVRate.
  for (int i = 0; i < kVRateItems; ++i) items.push_back(std::to_string(vrateOfItem(i)));
  return items;
}

std::vector<std::string_view> views(std::span<const std::string_view> list) {
  return {list.begin(), list.end()};
}

constexpr PatternSteps kPattern{};

// The page sets' own check: a serial number not of the row's format.
constexpr int kSerialRefused = -223;

}  // namespace

const PagesLayout& VRatePages::layout() {
  static const PagesLayout kLayout{
      {
          {label("label1Step", "IDS_STEP1"), label("label1Title", "IDS_VRATING1_1"),
           label("label1Message", "IDS_VRATING1_2"),
           matrix("matrix1Head", views(kRadio1Cells), views(kHeadRowKeys), views(kLabel1Indicators))},
          {label("label2Step", "IDS_STEP2"), label("label2Title", "IDS_VRATING2_1"),
           label("label2Message", "IDS_VRATING2_2"), label("label2Select", "IDS_VRATING2_6"), label("label2Head"),
           label("label2Number", "IDS_VRATING2_5"), textField("text2Number"), label("label2VRate", "IDS_VRATING2_3"),
           popup("popup2VRate", vrateItems())},
          {label("label3Step", "IDS_STEP3"), label("label3Title", "IDS_RADIO_VRATING"),
           label("label3Message", "IDS_VRATING_TO_MAIN")},
      },
      {}};
  return kLayout;
}

VRatePages::VRatePages(wizard::ViewFactory view) : AdjustPages(layout(), kPattern, std::move(view)) {}

void VRatePages::viewDidLoad() {
  AdjustPages::viewDidLoad();
  setVisible();
  // Resetting to -1 makes the first Next of this load read the printer.
  vrate_.fill(-1);
}

void VRatePages::setVisible() {
  offerHeads(kRadio1Cells, kLabel1Indicators, offeredHeadRows(isMachineSpecial()));
}

void VRatePages::startPage1() {
  showHeadChoice("matrix1Head", kLabel1Indicators,
                 chooseFirstRowNotDone(printer().getVRateDone(), 6, kSpecialHeadRows, isMachineSpecial()));
}

bool VRatePages::stopPage1() {
  // The printer is read once per page set, at the first Next.
  if (vrate_[0] != -1) return true;
  // Failed reads leave vrate_[0] at -1, so the next Next tries again.
  std::array<std::uint32_t, 6> read{};
  const int code = printer().getVRate(read[0], read[1], read[2], read[3], read[4], read[5]);
  if (code != 0) {
    showAlertIf(code);
    return false;
  }
  // Each unsigned value is cast to int32 into its row's slot.
  for (std::size_t row = 0; row < read.size(); ++row) vrate_[row] = static_cast<std::int32_t>(read[row]);
  return true;
}

void VRatePages::startPage2() {
  const int row = control("matrix1Head").selectedIndex();
  const bool demo = printer().getDemoMode();
  // In demo mode Next is enabled at once; otherwise it waits for an edit.
  step2next_ = demo;
  if (row >= 0 && row < 6) wizard::setLocalizedText(control("label2Head"), kHeadRowKeys[row]);
  std::string serial;
  // Demo mode prefills a serial: rows 2 and 3 get one sample and the other rows another. Outside
  // demo mode the field starts empty.
  if (demo) serial = (row == 2 || row == 3) ? "6WA1234" : "6CA1234";
  control("text2Number").setText(serial);
  // A row outside 0–5 selects -1, so no item is shown.
  control("popup2VRate").setSelectedIndex(row >= 0 && row < 6 ? itemOfVRate(vrate_[row]) : -1);
  // Edits start counting only now, after the fields have been filled.
  bindTextDidChange();
}

bool VRatePages::hasVRateItem() {
  return control("popup2VRate").selectedIndex() >= 0;
}

bool VRatePages::stopPage2() {
  // Next stays off without an item; nothing is sent, not even the serial.
  if (!hasVRateItem()) return false;
  unbindTextDidChange();
  const int row = control("matrix1Head").selectedIndex();
  // The serial is normalised and then checked against the chosen row's format before anything is
  // written. A negative row is refused too.
  const std::string serial = normaliseSerialNumber(control("text2Number").text());
  if (row < 0 || !isSerialNumberOfRow(serial, row)) {
    showAlert(kSerialRefused);
    if (selectWholeText_) selectWholeText_();
    return false;
  }
  // The serial goes first; a failure returns before the V-rating is written.
  int code = printer().setHeadNo(serial, row);
  if (code != 0) {
    showAlert(code);
    return false;
  }
  const int vrate = vrateOfItem(control("popup2VRate").selectedIndex());
  vrate_[row] = vrate;
  code = printer().setVRate(static_cast<std::uint32_t>(vrate), row);
  if (code != 0) {
    showAlert(code);
    return false;
  }
  // The row is marked done only after both writes succeed.
  printer().setVRateDone(withBit(printer().getVRateDone(), row));
  return true;
}

void VRatePages::adjustWizardButton() {
  // On the entry page, Next stays withheld until an edit, or demo mode, and a chosen item; only
  // Close and Back are offered.
  if (page() == 1 && (!step2next_ || !hasVRateItem())) {
    sheet().runCallback(wizard::kButtonClose | wizard::kButtonBack);
  } else {
    adjustWizardButtonEx();
  }
}

void VRatePages::actionWizardButton(int button, int step) {
  if (button == wizard::kButtonNext && step == 1) {
    // kSteps has no stop for step 1, so stopPage2 runs here, and a refusal stays on the page.
    if (!stopPage2()) return;
    goOnAfterDone(printer().getVRateDone(), DoneTask::kVRate, 0);
    return;
  }
  actionWizardButtonEx(button, step);
}

void VRatePages::textDidChange() {
  // Only the first edit counts; after that, step2next_ stays set for the visit.
  if (!observing_ || step2next_) return;
  step2next_ = true;
  adjustWizardButton();
}

void VRatePages::controlAction(std::string_view outlet) {
  // Other outlets keep the base behaviour.
  if (outlet != "popup2VRate") return AdjustPages::controlAction(outlet);
  if (!observing_) return;
  step2next_ = true;
  adjustWizardButton();
}

}  // namespace qvr::mainte
