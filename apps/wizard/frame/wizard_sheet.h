// The frame half of the wizard sheet: puts one page set at a time into the
// host view, passes the wizard buttons to it, and reports button masks and
// page-set ids to the application through its callback. Each application
// joins its own printer operations to it (the maintenance utility's sheet is
// apps/maintenance/pages/wizard_sheet.h).
#pragma once

#include <functional>
#include <memory>

#include "apps/wizard/frame/controls.h"
#include "apps/wizard/frame/services.h"
#include "apps/wizard/frame/wizard_pages.h"

namespace qvr::wizard {

class NSWizardSheet {
 public:
  // Called with a page-set id (below 0) or a button mask (0 and above).
  using Callback = std::function<void(int)>;

  // Keeps the host view (the caller's, it outlives the sheet), a copy of the
  // callback and the services.
  NSWizardSheet(HostView& view, Callback callback, FrameServices services);
  virtual ~NSWizardSheet();
  NSWizardSheet(const NSWizardSheet&) = delete;
  NSWizardSheet& operator=(const NSWizardSheet&) = delete;

  // Calls the callback with n; nothing without one.
  void runCallback(int n);
  // Shows page set `pages` (null empties the host view); nothing when it is
  // the one shown. A page set shown again keeps its view and state.
  void setPages(std::shared_ptr<NSWizardPages> pages);
  // The page set shown, null when none is.
  NSWizardPages* pages() const { return pages_.get(); }
  // Forwards to the current page set.
  void selectPage(int step, bool check);
  // Pass the button (2, 4, 8, 1) and the current step to the page set.
  void actionBackButton();
  void actionNextButton();
  void actionFinishButton();
  void actionCloseButton();
  // Shows the error alert of `code`: the text of its key (empty without one)
  // and "Error code : <code>".
  void showAlert(int code);
  // showAlert when the code is not 0.
  void showAlertIf(int code);

  const FrameServices& services() const { return services_; }

 private:
  void action(int button);

  HostView& view_;
  Callback callback_;
  FrameServices services_;
  std::shared_ptr<NSWizardPages> pages_;
};

}  // namespace qvr::wizard
