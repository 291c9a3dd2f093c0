/*
 * Switches the window's page sets by id and applies the button masks that page sets report through
 * the sheet's callback. A mask is applied on the main-thread queue after the current event. A
 * shared pointer to the delegate, which is cleared in the destructor, lets a late post see that
 * the delegate has gone.
 */
#include "apps/maintenance/app/app_delegate.h"

#include <utility>

namespace qvr::mainte {

AppDelegate::AppDelegate(wizard::WizardWindow& window, wizard::FrameServices services, wizard::ViewFactory mainView,
                         FactoryLookup factories)
    : window_(window),
      mainView_(std::move(mainView)),
      factories_(std::move(factories)),
      alive_(std::make_shared<AppDelegate*>(this)),
      sheet_(
          window.hostView(), [this](int n) { wizardCallback(n); }, std::move(services)) {}

AppDelegate::~AppDelegate() {
  *alive_ = nullptr;
  sheet_.setPages(nullptr);
}

void AppDelegate::applicationDidFinishLaunching() {
  mainPages_ = std::make_shared<MainPages>(mainView_);
  setWizardPages(wizard::kMainPagesId);
}

void AppDelegate::wizardCallback(int n) {
  if (n < 0) {
    setWizardPages(n);
    return;
  }
  // All buttons go off at once, so nothing can be pressed before the deferred mask lands.
  setWizardButton(0);
  std::weak_ptr<AppDelegate*> alive = alive_;
  sheet_.services().queue->post([alive, n] {
    if (auto self = alive.lock(); self != nullptr && *self != nullptr) (*self)->setWizardButton(n);
  });
}

void AppDelegate::setWizardPages(int id) {
  if (id == wizard::kMainPagesId) {
    sheet_.setPages(mainPages_);
    return;
  }
  PageSetContext context;
  if (id == kIpPagesId) {
    // The IP page set needs the printer's assign value. If reading it fails, an alert is shown and
    // the current page set stays.
    uint8_t assign = 0;
    int code = sheet_.getAssign(assign);
    if (code != 0) {
      sheet_.showAlert(code);
      return;
    }
    context.assign = assign;
  }
  // A missing lookup, or no factory for the id, leaves the sheet with no pages.
  PageSetFactory factory = factories_ ? factories_(id) : PageSetFactory();
  sheet_.setPages(factory ? factory(context) : nullptr);
}

void AppDelegate::setWizardButton(int mask) {
  wizard::applyButtonMask(window_, mask);
}

}  // namespace qvr::mainte
