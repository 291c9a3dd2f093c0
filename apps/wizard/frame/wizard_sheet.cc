#include "apps/wizard/frame/wizard_sheet.h"

#include <string>
#include <utility>

#include "apps/wizard/frame/localisation.h"

namespace qvr::wizard {

NSWizardSheet::NSWizardSheet(HostView& view, Callback callback, FrameServices services)
    : view_(view), callback_(std::move(callback)), services_(std::move(services)) {}

NSWizardSheet::~NSWizardSheet() {
  if (pages_ != nullptr) {
    view_.show(nullptr);
    pages_->setSheet(nullptr);
  }
}

void NSWizardSheet::runCallback(int n) {
  if (callback_) callback_(n);
}

void NSWizardSheet::setPages(std::shared_ptr<NSWizardPages> pages) {
  if (pages == pages_) return;
  if (pages_ != nullptr) {
    view_.show(nullptr);
    // The page set may be the one whose handler asked for the swap: it is
    // released here, but the frame's caller holds it until the handler ends.
    pages_.reset();
  }
  if (pages != nullptr) {
    pages->setSheet(this);
    PagesView& shown = pages->view();  // the first load runs viewDidLoad
    view_.show(&shown);
    pages_ = std::move(pages);
    pages_->viewWillAppear();
  }
  if (pages_ != nullptr) pages_->adjustWizardButton();
}

void NSWizardSheet::selectPage(int step, bool check) {
  std::shared_ptr<NSWizardPages> keep = pages_;
  if (keep != nullptr) keep->selectPage(step, check);
}

void NSWizardSheet::action(int button) {
  // Keeps the page set alive while it handles the press, even when it asks
  // the application to show another one.
  std::shared_ptr<NSWizardPages> keep = pages_;
  if (keep != nullptr) keep->actionWizardButton(button, keep->page());
}

void NSWizardSheet::actionBackButton() {
  action(kButtonBack);
}
void NSWizardSheet::actionNextButton() {
  action(kButtonNext);
}
void NSWizardSheet::actionFinishButton() {
  action(kButtonFinish);
}
void NSWizardSheet::actionCloseButton() {
  action(kButtonClose);
}

void NSWizardSheet::showAlert(int code) {
  std::string key = services_.alertKey ? services_.alertKey(code) : std::string();
  std::string message = key.empty() ? std::string() : localizedString(key);
  services_.alerts->showCritical(message, "Error code : " + std::to_string(code));
}

void NSWizardSheet::showAlertIf(int code) {
  if (code != 0) showAlert(code);
}

}  // namespace qvr::wizard
