/*
 * Builds the updater's window, giving it the updater's strings, title, size and button captions.
 * Button presses go to the delegate, which is then started.
 */
#include "apps/firmware/updater_window.h"

#include "apps/firmware/main_pages_view.h"
#include "apps/firmware/update_steps.h"
#include "apps/wizard/frame/localisation.h"

namespace qvr::firmup {
namespace {

QString text(const char* key) {
  return QString::fromStdString(wizard::localizedString(key));
}

}  // namespace

UpdaterWindow::UpdaterWindow(PrinterAccess& printers)
    : delegate_(window_, {&alerts_, &quitter_, &modifiers_, &files_, &clock_, &queue_, {}}, printers, mainPagesView()) {
  // The strings table is installed before the texts below are looked up, and the delegate starts
  // only once the window is set up.
  wizard::useStringTable(&qvrFirmwareStrings);
  window_.setObjectName("window");
  window_.setWindowTitle(text("IDS_APP_NAME"));
  window_.resize(620, 420);
  window_.setButtonTitles(text("IDS_BTN_CLOSE"), text("IDS_BTN_BACK"), text("IDS_BTN_NEXT"), text("IDS_BTN_FINISH"));
  window_.setPressHandler([this](int button) { pressWindowButton(delegate_, button); });
  delegate_.applicationDidFinishLaunching();
}

}  // namespace qvr::firmup
