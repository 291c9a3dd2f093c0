/*
 * Implements the page base: lazy loading of the view, step movement and the two button rules.
 * view() builds the view once through the factory, wires its actions to controlAction and runs
 * viewDidLoad. Every step query goes through view(), so the first such query also loads the view.
 * The base rule reports masks from baseButtonMask and moves one step on Back or Next. The task
 * rule keeps Close, Back and Next enabled and returns to the main page set at either end through
 * runCallback.
 */
#include "apps/wizard/frame/wizard_pages.h"

#include <stdexcept>
#include <utility>

#include "apps/wizard/frame/wizard_sheet.h"

namespace qvr::wizard {

// With no tab items, step 0 also counts as last and gives 9.
int baseButtonMask(int step, int stepCount) {
  // The "+ 4" turns Next (4) into Finish (8) on the last step.
  return 5 + (step > 0 ? 2 : 0) + (step >= stepCount - 1 ? 4 : 0);
}

NSWizardPages::NSWizardPages(ViewFactory view) : factory_(std::move(view)) {}

NSWizardPages::~NSWizardPages() = default;

void NSWizardPages::setViewFactory(ViewFactory view) {
  // Once the view exists a new factory could never take effect, so the change is refused.
  if (view_ != nullptr) throw std::logic_error("the page set's view is already loaded");
  factory_ = std::move(view);
}

PagesView& NSWizardPages::view() {
  if (view_ == nullptr) {
    if (!factory_) throw std::logic_error("the page set has no view factory");
    view_ = factory_();
    view_->setActionHandler([this](std::string_view outlet) {
      // An action may make the application show another page set, which
      // releases this one: it stays alive until the action ends.
      std::shared_ptr<NSWizardPages> keep = weak_from_this().lock();
      controlAction(outlet);
    });
    // view_ is already set here, so calls to view() from setLanguage or a start handler reach this
    // view instead of loading again.
    viewDidLoad();
  }
  return *view_;
}

NSWizardSheet& NSWizardPages::sheet() const {
  if (sheet_ == nullptr) throw std::logic_error("the page set is not in a wizard sheet");
  return *sheet_;
}

int NSWizardPages::page() {
  return view().step();
}

int NSWizardPages::pageCount() {
  return view().stepCount();
}

int NSWizardPages::pageMax() {
  return pageCount() - 1;
}

void NSWizardPages::selectPage(int step, bool check) {
  // page() is read again after selectStep, so the start handler runs for whichever step the view
  // really selected.
  if (check && !stopPage(page())) return;
  view().selectStep(step);
  if (check) startPage(page());
  adjustWizardButton();
}

void NSWizardPages::viewDidLoad() {
  setLanguage();
  startPage(page());
}

void NSWizardPages::startPage(int step) {
  (void)step;
}

bool NSWizardPages::stopPage(int step) {
  (void)step;
  return true;
}

void NSWizardPages::adjustWizardButton() {
  // Needs a sheet; without one, sheet() throws std::logic_error.
  sheet().runCallback(baseButtonMask(page(), pageCount()));
}

void NSWizardPages::actionWizardButton(int button, int step) {
  (void)step;
  switch (button) {
    case kButtonClose:
      sheet().services().quitter->quit();
      break;
    case kButtonBack:
      view().selectStep(page() - 1);
      adjustWizardButton();
      break;
    case kButtonNext:
      // A false answer leaves the step and the buttons as they were.
      if (!stopPage(page())) return;
      view().selectStep(page() + 1);
      startPage(page());
      adjustWizardButton();
      break;
    case kButtonFinish:
      // Finish only checks the step; what follows is the page set's own.
      stopPage(page());
      break;
    default:
      break;
  }
}

void NSWizardPages::adjustWizardButtonEx() {
  // 1|2|4 = 7; Finish is never enabled by this rule.
  sheet().runCallback(kButtonClose | kButtonBack | kButtonNext);
}

void NSWizardPages::actionWizardButtonEx(int button, int step) {
  switch (button) {
    case kButtonClose:
      sheet().services().quitter->quit();
      break;
    case kButtonBack:
      // Uses the given step, not page().
      if (step <= 0) {
        sheet().runCallback(kMainPagesId);
      } else {
        // Going back skips both stopPage and startPage, because check is false.
        selectPage(step - 1, false);
      }
      break;
    case kButtonNext:
      // With 3 tab items, Next on step 0 or 1 moves on with checks. On step 2 it asks stopPage,
      // and only a true answer returns to the main page set.
      if (step < pageMax()) {
        selectPage(step + 1, true);
      } else if (stopPage(step)) {
        sheet().runCallback(kMainPagesId);
      }
      break;
    case kButtonFinish:
      // Checks the view's current step, not the given one.
      if (stopPage(page())) sheet().runCallback(kMainPagesId);
      break;
    default:
      break;
  }
}

}  // namespace qvr::wizard
