// The updater's application delegate: the sheet, the one page set it shows
// and the updater's button policy on the window's four buttons.
#pragma once

#include <memory>

#include "apps/firmware/update_sheet.h"
#include "apps/wizard/frame/controls.h"
#include "apps/wizard/frame/services.h"
#include "apps/wizard/frame/wizard_sheet.h"
#include "apps/wizard/frame/wizard_window.h"

namespace qvr::firmup {

// Applies a button mask the updater's way: Close by bit 1, Back by bit 2;
// with bit 8 Finish is shown in place of Next, otherwise Next is shown and
// enabled by bit 4. Finish's own enabled state is never changed.
void applyUpdaterButtons(wizard::WizardWindow& window, int mask);

class AppDelegate {
 public:
  // The window, the services, the printers and the page set's view maker
  // outlive the delegate.
  AppDelegate(wizard::WizardWindow& window, wizard::FrameServices services, PrinterAccess& printers,
              wizard::ViewFactory mainView);

  // Makes the sheet and shows the update wizard.
  void applicationDidFinishLaunching();
  // A page-set id (below 0) at once; a button mask after the current event,
  // with every button off meanwhile.
  void wizardCallback(int n);
  // -1 shows a new update wizard; any other id empties the host view.
  void setWizardPages(int id);
  void setWizardButton(int mask);

  void pushClose() { sheet_->actionCloseButton(); }
  void pushBack() { sheet_->actionBackButton(); }
  void pushNext() { sheet_->actionNextButton(); }
  void pushFinish() { sheet_->actionFinishButton(); }

  wizard::NSWizardSheet& sheet() { return *sheet_; }
  UpdateSheet& updateSheet() { return update_; }

 private:
  wizard::WizardWindow& window_;
  wizard::FrameServices services_;
  wizard::ViewFactory mainView_;
  UpdateSheet update_;
  std::unique_ptr<wizard::NSWizardSheet> sheet_;
  // Expires with the delegate, so deferred button masks can tell.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// Runs the push action of the window button `button` (a ButtonBit).
void pressWindowButton(AppDelegate& delegate, int button);

}  // namespace qvr::firmup
