// The local time task (page-set id -8): shows the computer's time and sets
// the printer clock to it, then a closing message.
#pragma once

#include "apps/maintenance/frame/wizard_pages.h"
#include "apps/maintenance/pages/settings/schedule_pages.h"
#include "apps/maintenance/wrapper/wizard_sheet.h"

namespace qvr::mainte {

inline constexpr int kTimePagesId = -8;

class TimePages : public wizard::NSWizardPages {
 public:
  explicit TimePages(wizard::ViewFactory view) : NSWizardPages(std::move(view)) {}

  int pageMax() override { return 1; }
  void setLanguage() override;
  void startPage(int step) override;
  bool stopPage(int step) override;
  void adjustWizardButton() override { adjustWizardButtonEx(); }
  void actionWizardButton(int button, int step) override;

  bool isClockRunning() const { return clock_.running(); }

 private:
  StepClock clock_;
  NSWizardSheet printer_;
};

}  // namespace qvr::mainte
