// The ink circulation schedule task (page-set id -9): switch the schedule
// on or off, edit six to eight times with one long run, then a closing
// message.
#pragma once

#include <array>
#include <cstdint>

#include "apps/maintenance/pages/settings/schedule_pages.h"
#include "apps/maintenance/pages/settings/timetable.h"

namespace qvr::mainte {

class CircPages : public SchedulePages {
 public:
  explicit CircPages(wizard::ViewFactory view);
  ~CircPages() override;

  int pageMax() override { return 2; }
  void setLanguage() override;
  void startPage(int step) override { kSteps.runStart(*this, step); }
  bool stopPage(int step) override { return kSteps.runStop(*this, step); }
  void actionWizardButton(int button, int step) override;

  // The outlet of field i (0..7); its long cell is row i of "matrix2Long".
  static std::string timeOutlet(int i);

 protected:
  bool isTimeField(std::string_view outlet) const override;

 private:
  bool switchedOff();
  CircTable readFields();
  void showFields(const CircTable& fields);

  void startPage1();
  bool stopPage1();
  void startPage2();
  bool stopPage2();
  void startPage3();

  static const wizard::StepTable<CircPages, 3> kSteps;

  uint32_t count_ = 0;
  std::array<uint32_t, kCircFields> table_{};
  std::array<bool, kCircFields> long_{};
};

}  // namespace qvr::mainte
