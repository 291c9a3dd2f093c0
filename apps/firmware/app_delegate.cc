/*
 * Connects the updater's single page set to the wizard frame. Launching installs the updater's
 * string table, builds the sheet with wizardCallback as its callback, and shows the main pages.
 * The sheet reports negative page-set ids, which are applied at once, and non-negative button
 * masks, which are applied later from the services' queue. applyUpdaterButtons turns a mask into
 * the visible and enabled states of the window's buttons. pressWindowButton maps a pressed button
 * back to the sheet's matching action.
 */
#include "apps/firmware/app_delegate.h"

#include "apps/firmware/main_pages.h"
#include "apps/firmware/message_keys.h"
#include "apps/wizard/frame/localisation.h"
#include "apps/wizard/frame/wizard_pages.h"

namespace qvr::firmup {

void applyUpdaterButtons(wizard::WizardWindow& window, int mask) {
  window.setButtonEnabled(wizard::kButtonClose, (mask & wizard::kButtonClose) != 0);
  window.setButtonEnabled(wizard::kButtonBack, (mask & wizard::kButtonBack) != 0);
  // Finish and Next share one place. For example, mask 9 (Close and Finish) shows Finish, enables
  // Close and disables Back; mask 6 shows Next with Back and Next enabled and Close disabled.
  const bool finish = (mask & wizard::kButtonFinish) != 0;
  window.setButtonVisible(wizard::kButtonFinish, finish);
  window.setButtonVisible(wizard::kButtonNext, !finish);
  // While Next is hidden its enabled state is left as it was.
  if (!finish) window.setButtonEnabled(wizard::kButtonNext, (mask & wizard::kButtonNext) != 0);
}

AppDelegate::AppDelegate(wizard::WizardWindow& window, wizard::FrameServices services, PrinterAccess& printers,
                         wizard::ViewFactory mainView)
    : window_(window), services_(std::move(services)), mainView_(std::move(mainView)), update_(printers) {
  // The alert names its code by the updater's own keys.
  services_.alertKey = [](int code) { return std::string(getErrorString(code)); };
}

void AppDelegate::applicationDidFinishLaunching() {
  wizard::useStringTable(&qvrFirmwareStrings);
  sheet_ = std::make_unique<wizard::NSWizardSheet>(
      window_.hostView(), [this](int n) { wizardCallback(n); }, services_);
  setWizardPages(wizard::kMainPagesId);
}

void AppDelegate::wizardCallback(int n) {
  if (n < 0) {
    setWizardPages(n);
    return;
  }
  setWizardButton(0);
  // Page sets often report twice in a row; the masks apply in order, so the
  // last report wins. A mask still queued when the delegate is gone is dropped.
  services_.queue->post([this, alive = std::weak_ptr<const bool>(alive_), n] {
    // The weak pointer only observes alive_, so a queued lambda never keeps the flag alive after
    // the delegate is destroyed.
    if (!alive.expired()) setWizardButton(n);
  });
}

void AppDelegate::setWizardPages(int id) {
  if (id == wizard::kMainPagesId) {
    // Each call builds a fresh MainPages over the same update_, so the update state outlives a
    // rebuilt page set.
    sheet_->setPages(std::make_shared<MainPages>(update_, mainView_));
  } else {
    sheet_->setPages(nullptr);
  }
}

void AppDelegate::setWizardButton(int mask) {
  applyUpdaterButtons(window_, mask);
}

// Any value other than the four single button bits, including a combined mask, does nothing.
void pressWindowButton(AppDelegate& delegate, int button) {
  switch (button) {
    case wizard::kButtonClose:
      delegate.pushClose();
      return;
    case wizard::kButtonBack:
      delegate.pushBack();
      return;
    case wizard::kButtonNext:
      delegate.pushNext();
      return;
    case wizard::kButtonFinish:
      delegate.pushFinish();
      return;
    default:
      return;
  }
}

}  // namespace qvr::firmup
