/*
 * Binds UpdateWizard's step logic to the page set's view. Frame events arrive through the
 * NSWizardPages overrides; most handlers copy the file field and printer popup into the logic with
 * readControls, call the logic, and redraw with showState. The logic calls back through the
 * private WizardHost overrides for alerts, button masks, quitting, the file chooser and the
 * printer search, and each of these forwards to the sheet or its services. The logic starts and
 * the view is first drawn only after the base class's viewDidLoad has run.
 */
#include "apps/firmware/main_pages.h"

#include "apps/wizard/frame/localisation.h"
#include "apps/wizard/frame/wizard_sheet.h"

namespace qvr::firmup {

// For example, keys whose texts are A, B and C produce "A\n\nB\n\nC", so the label shows three
// paragraphs.
void setLocalizedText3(wizard::Control& control, std::string_view key1, std::string_view key2, std::string_view key3) {
  control.setText(wizard::localizedString(key1) + "\n\n" + wizard::localizedString(key2) + "\n\n" +
                  wizard::localizedString(key3));
}

MainPages::MainPages(UpdateSheet& sheet, wizard::ViewFactory view)
    : NSWizardPages(std::move(view)), wizard_(sheet, *this, qvrFirmwareStrings) {}

void MainPages::viewDidLoad() {
  NSWizardPages::viewDidLoad();
  wizard_.start();
  showState();
}

void MainPages::setLanguage() {
  wizard::setLocalizedText(control("label1A"), "IDS_FSEL_1");
  wizard::setLocalizedText(control("button1Browse"), "IDS_FSEL_FILE");
  wizard::setLocalizedText(control("label2B"), "IDS_FIRST_3");
  wizard::setLocalizedText(control("label2C"), "IDS_FIRST_4");
  setLocalizedText3(control("label2D"), "IDS_FIRST_5", "IDS_FIRST_6", "IDS_FIRST_8");
  wizard::setLocalizedText(control("label3A"), "IDS_PSEL_1");
  wizard::setLocalizedText(control("label3B"), "IDS_PSEL_2");
  wizard::setLocalizedText(control("label3C"), "IDS_PSEL_3");
  wizard::setLocalizedText(control("button3Search"), "IDS_BTN_RESCAN");
  wizard::setLocalizedText(control("label4A"), "IDS_1TIME_1");
  wizard::setLocalizedText(control("label4B"), "IDS_RESTART_MANUAL");
  wizard::setLocalizedText(control("label4C"), "IDS_NOTE_XP");
  wizard::setLocalizedText(control("label5A"), "IDS_FIRMUP3_1");
  wizard::setLocalizedText(control("label5B"), "IDS_FIRMUP3_2");
  wizard::setLocalizedText(control("label5C"), "IDS_FIRMUP3_3");
  wizard::setLocalizedText(control("label5D"), "IDS_FIRMUP3_4");
  wizard::setLocalizedText(control("check5Confirm"), "IDS_CHECK_DONE");
}

void MainPages::adjustWizardButton() {
  wizard_.adjustWizardButton();
}

void MainPages::actionWizardButton(int button, int step) {
  (void)step;  // the step logic knows its step
  // The controls are read first, so the button's action sees what the operator typed or chose even
  // if no control event reported it.
  readControls();
  wizard_.pressButton(button);
  showState();
}

void MainPages::controlAction(std::string_view outlet) {
  // The field and the popup only refresh the logic's copy; the two buttons also run their step
  // action.
  if (outlet == "text1File") {
    readControls();
  } else if (outlet == "button1Browse") {
    readControls();
    wizard_.push1Browse();
  } else if (outlet == "button3Search") {
    readControls();
    wizard_.push3Search();
  } else if (outlet == "popup3Printer") {
    readControls();
  } else if (outlet == "check5Confirm") {
    // The checkbox hands over its own state and skips readControls, since the field and popup did
    // not change.
    wizard_.push5Confirm(control("check5Confirm").isChecked());
  } else {
    // Unknown outlets return before showState, so they never redraw the view.
    return;
  }
  showState();
}

void MainPages::showAlert(int code) {
  sheet().showAlert(code);
}

void MainPages::reportButtons(int mask) {
  sheet().runCallback(mask);
}

void MainPages::quit() {
  sheet().services().quitter->quit();
}

std::string MainPages::chooseFile(const std::string& start) {
  // A cancelled chooser yields an empty path. The chooser is given the qzd extension.
  return sheet().services().files->chooseFile(start, {"qzd"}).value_or("");
}

std::vector<std::string> MainPages::searchPrinters(UpdateSheet& update) {
  const int held = sheet().services().modifiers->modifiers();
  // Shift and Control held during the search start demonstration mode.
  if ((held & wizard::kModifierShift) != 0 && (held & wizard::kModifierControl) != 0) update.setDemo();
  wizard::Control& popup = control("popup3Printer");
  // The popup is rebuilt from scratch. Items follow the map's order, sorted by queue name, and
  // carry 1 as their value for a network queue.
  popup.removeAllItems();
  std::vector<std::string> titles;
  for (const auto& [queue, network] : update.getPrinterList()) {
    popup.addItem(queue, network ? 1 : 0);
    titles.push_back(queue);
  }
  // The returned titles match the popup's items index for index, so a popup index names the same
  // queue in the logic.
  return titles;
}

void MainPages::readControls() {
  wizard_.setPackagePath(control("text1File").text());
  wizard_.selectPrinter(control("popup3Printer").selectedIndex());
}

void MainPages::showState() {
  view().selectStep(wizard_.step());
  // Only a path changed by the logic goes back into the field: setting the
  // field while the operator types would move the cursor to its end.
  wizard::Control& file = control("text1File");
  // Comparing first also means an unchanged path never touches the field at all.
  if (file.text() != wizard_.packagePath()) file.setText(wizard_.packagePath());
  control("label2A").setText(wizard_.packageVersionText());
  control("popup3Printer").setSelectedIndex(wizard_.selectedPrinter());
  control("label4List").setText(wizard_.partListText());
  control("label4Vers").setText(wizard_.partVersionsText());
  control("check5Confirm").setChecked(wizard_.confirmTicked());
  control("label6A").setText(wizard_.resultText());
}

}  // namespace qvr::firmup
