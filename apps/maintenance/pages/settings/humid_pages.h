// The weekly humidify schedule task (page-set id -10): switch the schedule
// on or off, edit the week, choose the extension level, then a closing
// message.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "apps/maintenance/pages/settings/schedule_pages.h"
#include "apps/maintenance/pages/settings/timetable.h"

namespace qvr::mainte {

class HumidPages : public SchedulePages {
 public:
  explicit HumidPages(wizard::ViewFactory view);
  ~HumidPages() override;

  int pageMax() override { return 3; }
  void setLanguage() override;
  void startPage(int step) override { kSteps.runStart(*this, step); }
  bool stopPage(int step) override { return kSteps.runStop(*this, step); }
  void adjustWizardButton() override;
  void actionWizardButton(int button, int step) override;
  void controlAction(std::string_view outlet) override;

  bool isCheckedAnyDays();
  // The operator switched day d (1..7) on or off.
  void pushDay2(int day);

  // Outlets of day d (1..7).
  static std::string dayOutlet(int day) { return "check2Day" + std::to_string(day); }
  static std::string startOutlet(int day) { return "text2Start" + std::to_string(day); }
  static std::string stopOutlet(int day) { return "text2Stop" + std::to_string(day); }

 protected:
  bool isTimeField(std::string_view outlet) const override;

 private:
  bool switchedOff();
  HumidTable readFields();
  void showFields(const HumidTable& fields);

  void startPage1();
  bool stopPage1();
  void startPage2();
  bool stopPage2();
  void startPage3();
  bool stopPage3();

  static const wizard::StepTable<HumidPages, 4> kSteps;

  uint32_t count_ = 0;
  std::array<uint32_t, kWeekdays> start_{};
  std::array<uint32_t, kWeekdays> stop_{};
  // 0 until read: no level is then chosen.
  uint8_t extension_ = 0;
};

}  // namespace qvr::mainte
