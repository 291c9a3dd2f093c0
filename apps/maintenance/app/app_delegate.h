// The maintenance utility's application delegate: owns the sheet and the one
// main page set, shows page sets by id and applies the button masks that
// page sets report, one main-thread hop later so the last report wins.
#pragma once

#include <functional>
#include <memory>

#include "apps/maintenance/app/main_pages.h"
#include "apps/maintenance/app/page_set_table.h"
#include "apps/maintenance/pages/wizard_sheet.h"
#include "apps/wizard/frame/wizard_window.h"

namespace qvr::mainte {

class AppDelegate {
 public:
  using FactoryLookup = std::function<PageSetFactory(int id)>;

  // The window and the services outlive the delegate. `mainView` makes the
  // main page's view; `factories` gives the task page sets by id.
  AppDelegate(wizard::WizardWindow& window, wizard::FrameServices services, wizard::ViewFactory mainView,
              FactoryLookup factories = pageSetFactory);
  ~AppDelegate();

  // Creates the main page set and shows it.
  void applicationDidFinishLaunching();
  // A page-set id (below 0) is shown at once; a button mask turns every
  // button off at once and is applied after the current event.
  void wizardCallback(int n);
  void setWizardPages(int id);
  void setWizardButton(int mask);
  // The wizard buttons' actions.
  void pushClose() { sheet_.actionCloseButton(); }
  void pushBack() { sheet_.actionBackButton(); }
  void pushNext() { sheet_.actionNextButton(); }
  void pushFinish() { sheet_.actionFinishButton(); }

  WizardSheet& sheet() { return sheet_; }
  MainPages* mainPages() const { return mainPages_.get(); }

 private:
  wizard::WizardWindow& window_;
  wizard::ViewFactory mainView_;
  FactoryLookup factories_;
  // Deferred masks check it, so none runs after the delegate has gone.
  std::shared_ptr<AppDelegate*> alive_;
  WizardSheet sheet_;
  std::shared_ptr<MainPages> mainPages_;
};

}  // namespace qvr::mainte
