// The local time task (page-set id -8): shows the computer's time and sets
// the printer clock to it, then a closing message.
#pragma once

#include "apps/maintenance/pages/mainte_pages.h"
#include "apps/maintenance/pages/settings/schedule_pages.h"

namespace qvr::mainte {

class TimePages : public TaskPages {
 public:
  explicit TimePages(wizard::ViewFactory view) : TaskPages(std::move(view)) {}

  int pageMax() override { return 1; }
  void setLanguage() override;
  void startPage(int step) override;
  bool stopPage(int step) override;
  void actionWizardButton(int button, int step) override;

  bool isClockRunning() const { return clock_.running(); }

 private:
  StepClock clock_;
};

}  // namespace qvr::mainte
