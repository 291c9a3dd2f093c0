/*
 * Runs the maintenance utility's main page. It has a printer popup filled from the sheet's list
 * and a menu of task radios described by kMainTasks, and it reports its buttons through the
 * sheet's callback. Next stores the chosen printer in the sheet, resetting the done state when the
 * printer changes, and hands the chosen task's page-set id to the callback. While the page is
 * shown, remote notifications can choose the printer and the task. Every change ends in
 * adjustWizardButton, which disables the IP task for network printers.
 */
#include "apps/maintenance/app/main_pages.h"

#include "apps/maintenance/app/remote_request.h"
#include "apps/maintenance/pages/page_sets.h"
#include "apps/wizard/frame/localisation.h"
#include "apps/wizard/printer/printer_list.h"

namespace qvr::mainte {

// A task's menu index is its place in this table, so kIpTask (6) must stay on the radioIp entry.
const std::array<MainTask, kTaskCount> kMainTasks = {{
    {"radioVRate", "IDS_RADIO_VRATING", "labelVRate", "IDS_MAIN_8", kVRatePagesId},
    {"radioColor", "IDS_RADIO_COLOR", "labelColor", "IDS_MAIN_14", kColorPagesId},
    {"radioFire", "IDS_RADIO_FIRE", "labelFire", "IDS_MAIN_4", kFirePagesId},
    {"radioSame", "IDS_RADIO_SAME", "labelSame", "IDS_MAIN_13", kSamePagesId},
    {"radioFeed", "IDS_RADIO_IMPACT", "labelFeed", "IDS_MAIN_9", kFeedPagesId},
    {"radioPos", "IDS_RADIO_POS", "labelPos", "IDS_MAIN_5", kPosPagesId},
    {"radioIp", "IDS_RADIO_IP", "labelIp", "IDS_MAIN_6", kIpPagesId},
    {"radioLog", "IDS_RADIO_LOG", "labelLog", "IDS_MAIN_7", kLogPagesId},
    {"radioTime", "IDS_RADIO_LOCAL_TIME_SETTING", "labelTime", "IDS_MAIN_11", kTimePagesId},
    {"radioCirc", "IDS_RADIO_CIRCULATION_SCHEDULE", "labelCirc", "IDS_MAIN_12", kCircPagesId},
    {"radioHumid", "IDS_RADIO_HUMID", "labelHumid", "IDS_MAIN_10", kHumidPagesId},
}};

MainPages::MainPages(wizard::ViewFactory view) : MaintePages(std::move(view)) {}

void MainPages::viewDidLoad() {
  MaintePages::viewDidLoad();
  selectMenuIndex(0);
}

void MainPages::setLanguage() {
  wizard::setLocalizedText(control("labelConnect"), "IDS_MAIN_1");
  wizard::setLocalizedText(control("labelSelect"), "IDS_MAIN_2");
  wizard::setLocalizedText(control("buttonSearch"), "IDS_BTN_RESEARCH");
  wizard::setLocalizedText(control("labelMenu"), "IDS_MAIN_3");
  for (const auto& task : kMainTasks) {
    wizard::setLocalizedText(control(task.radio), task.radioKey);
    wizard::setLocalizedText(control(task.label), task.labelKey);
  }
}

void MainPages::viewWillAppear() {
  pushSearch();
  // The IP and log tasks sit at the lower end of the list.
  control("viewMenu").scrollTo(getWizPage() < kHumidPagesId ? wizard::ScrollEnd::kBottom : wizard::ScrollEnd::kTop);
}

void MainPages::pushSearch() {
  int held = sheet().services().modifiers->modifiers();
  // Demonstration mode needs both keys held, and this method never turns it off.
  if ((held & wizard::kModifierShift) != 0 && (held & wizard::kModifierControl) != 0) sheet().setDemoMode(true);
  wizard::Control& popup = control("popupPrinter");
  std::string remembered = popup.itemTitle(popup.selectedIndex());
  wizard::PrinterList printers = sheet().getPrinterList();
  popup.removeAllItems();
  for (const auto& [name, type] : printers) popup.addItem(name, type);
  // If the remembered printer is no longer listed, the first printer is chosen. An empty list
  // chooses none here.
  int index = remembered.empty() ? -1 : wizard::indexOfItem(popup, remembered);
  if (popup.itemCount() > 0) popup.setSelectedIndex(index >= 0 ? index : 0);
  adjustWizardButton();
}

int MainPages::getWizPage() {
  // The first checked radio in table order wins.
  for (const auto& task : kMainTasks) {
    if (control(task.radio).isChecked()) return task.pageSetId;
  }
  return 0;
}

void MainPages::selectMenuIndex(int index) {
  if (index < 0 || index >= kTaskCount) return;
  // Radios of a matrix exclude each other; the recording view's do not.
  for (int i = 0; i < kTaskCount; ++i) control(kMainTasks[i].radio).setChecked(i == index);
}

void MainPages::adjustWizardButton() {
  wizard::Control& popup = control("popupPrinter");
  int selected = popup.selectedIndex();
  // With no selection the type reads as 0, which counts as a local printer.
  auto type = selected >= 0 ? static_cast<uint32_t>(popup.itemValue(selected)) : 0u;
  bool network = (type & wizard::kTypeNetwork) != 0;
  control(kMainTasks[kIpTask].radio).setEnabled(!network);
  control(kMainTasks[kIpTask].label).setEnabled(!network);
  // A network printer can't keep the IP task, so the choice falls back to task 0.
  if (network && getWizPage() == kIpPagesId) selectMenuIndex(0);
  sheet().runCallback(selected >= 0 ? wizard::kButtonClose | wizard::kButtonNext : wizard::kButtonClose);
}

void MainPages::actionWizardButton(int button, int step) {
  if (button != wizard::kButtonNext) {
    MaintePages::actionWizardButton(button, step);
    return;
  }
  wizard::Control& popup = control("popupPrinter");
  int selected = popup.selectedIndex();
  if (selected >= 0) {
    std::string title = popup.itemTitle(selected);
    // Choosing the same printer again keeps its done masks and machine type.
    if (sheet().getPrinter() != title) {
      // Done masks belong to one printer.
      sheet().setPrinter(title);
      sheet().setMachineType(static_cast<uint32_t>(popup.itemValue(selected)));
      sheet().resetAllDone();
    }
  }
  sheet().runCallback(getWizPage());
}

void MainPages::controlAction(std::string_view outlet) {
  if (outlet == "buttonSearch") {
    pushSearch();
  } else if (outlet == "popupPrinter") {
    adjustWizardButton();
  } else {
    for (const auto& task : kMainTasks) {
      if (outlet == task.radio) adjustWizardButton();
    }
  }
}

bool MainPages::isShown() const {
  return hasSheet() && isViewLoaded() && sheet().pages() == this;
}

bool MainPages::notified(std::string_view object) {
  // An echo is never answered, while any other object is answered even when the page is off screen
  // and nothing is applied.
  if (object == kRemoteEcho) return false;
  if (!isShown()) return true;
  bool applied = false;
  for (const auto& [key, value] : remoteItems(object)) {
    if (key == "printer") {
      // The virtual printer is listed only in demonstration mode, so the list is rebuilt before
      // its name is looked up. A name that isn't listed leaves the selection as it is.
      if (value == kVirtualPrinter) {
        sheet().setDemoMode(true);
        pushSearch();
      }
      wizard::Control& popup = control("popupPrinter");
      int index = wizard::indexOfItem(popup, value);
      if (index >= 0) popup.setSelectedIndex(index);
      adjustWizardButton();
    } else if (key == "menu") {
      // A menu value outside 0 to 10 is ignored.
      int index = leadingInteger(value);
      if (index >= 0 && index < kTaskCount) {
        selectMenuIndex(index);
        applied = true;
      }
    }
  }
  // A task chosen from outside obeys the IP rule like the operator's choice.
  if (applied) adjustWizardButton();
  return true;
}

}  // namespace qvr::mainte
