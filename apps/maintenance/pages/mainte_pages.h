// The base of the maintenance utility's page sets: the frame's page base
// with the joined sheet, and TaskPages, the base of the task page sets
// (buttons and navigation through the Ex pair unless a page set overrides
// them for its own steps).
#pragma once

#include <string_view>
#include <utility>

#include "apps/maintenance/pages/wizard_sheet.h"
#include "apps/wizard/frame/wizard_pages.h"

namespace qvr::mainte {

class MaintePages : public wizard::NSWizardPages {
 public:
  explicit MaintePages(wizard::ViewFactory view = {}) : NSWizardPages(std::move(view)) {}
  // Returns the maintenance sheet the page set is in; throws
  // std::logic_error outside one.
  WizardSheet& sheet() const;
};

class TaskPages : public MaintePages {
 public:
  explicit TaskPages(wizard::ViewFactory view = {}) : MaintePages(std::move(view)) {}
  // Mask 7 on every step; page sets with own rules override and call
  // adjustWizardButtonEx for the other steps.
  void adjustWizardButton() override { adjustWizardButtonEx(); }
  // Page sets with own navigation override and hand the rest to
  // actionWizardButtonEx.
  void actionWizardButton(int button, int step) override { actionWizardButtonEx(button, step); }
};

}  // namespace qvr::mainte
