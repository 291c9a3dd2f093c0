#include "apps/maintenance/pages/settings/circ_pages.h"

#include <string>

#include "apps/maintenance/frame/localisation.h"

namespace qvr::mainte {

using wizard::setLocalizedText;

namespace {
constexpr int kRowOff = 1;
}  // namespace

CircPages::CircPages(wizard::ViewFactory view) : SchedulePages(1, std::move(view)) {}

CircPages::~CircPages() {
  unbindTimeStep();
}

std::string CircPages::timeOutlet(int i) {
  return "text2Sche" + std::to_string(i + 1);
}

bool CircPages::isTimeField(std::string_view outlet) const {
  return outlet.size() == 10 && outlet.substr(0, 9) == "text2Sche" && outlet[9] >= '1' && outlet[9] <= '8';
}

void CircPages::setLanguage() {
  setLocalizedText(control("label1Step"), "IDS_STEP1");
  setLocalizedText(control("label1Title"), "IDS_CIRCULATION_SCHEDULE1_1");
  setLocalizedText(control("label1Message"), "IDS_CIRCULATION_SCHEDULE1_2");
  setLocalizedText(control("radio1Schedule1"), "IDS_RADIO_CIRCULATION_SCHEDULE1_ENABLE");
  setLocalizedText(control("radio1Schedule2"), "IDS_RADIO_CIRCULATION_SCHEDULE1_DISABLE");
  setLocalizedText(control("label2Step"), "IDS_STEP2");
  setLocalizedText(control("label2Title"), "IDS_CIRCULATION_SCHEDULE2_1");
  setLocalizedText(control("label2Note"), "IDS_CIRCULATION_SCHEDULE2_5");
  setLocalizedText(control("label2Message"), "IDS_CIRCULATION_SCHEDULE2_4");
  setLocalizedText(control("label2Time"), "IDS_CIRCULATION_SCHEDULE2_2");
  setLocalizedText(control("label2Sche"), "IDS_CIRCULATION_SCHEDULE2_3");
  setLocalizedText(control("label3Title"), "IDS_RADIO_CIRCULATION_SCHEDULE");
}

void CircPages::startPage(int step) {
  switch (step) {
    case 0:
      return startPage1();
    case 1:
      return startPage2();
    case 2:
      return startPage3();
    default:
      return;
  }
}

bool CircPages::stopPage(int step) {
  switch (step) {
    case 0:
      return stopPage1();
    case 1:
      return stopPage2();
    default:
      return true;
  }
}

void CircPages::actionWizardButton(int button, int step) {
  if (switchedOff() && button == wizard::kButtonNext && step == 0) return selectPage(2, true);
  // Step 1 is entered anew and reads the schedule again.
  if (switchedOff() && button == wizard::kButtonBack && step == 2) return selectPage(0, true);
  SchedulePages::actionWizardButton(button, step);
}

bool CircPages::switchedOff() {
  return control("matrix1Schedule").selectedIndex() == kRowOff;
}

CircTable CircPages::readFields() {
  CircTable fields;
  for (int i = 0; i < kCircFields; ++i) fields.text[i] = control(timeOutlet(i)).text();
  // The long cells are one radio matrix: at most one is on.
  const int row = control("matrix2Long").selectedIndex();
  if (row >= 0 && row < kCircFields) fields.isLong[row] = true;
  return fields;
}

void CircPages::showFields(const CircTable& fields) {
  int row = -1;
  for (int i = kCircFields - 1; i >= 0; --i) {
    control(timeOutlet(i)).setText(fields.text[i]);
    if (fields.isLong[i]) row = i;
  }
  control("matrix2Long").setSelectedIndex(row);
}

void CircPages::startPage1() {
  // On failure the fields show what the arrays hold.
  count_ = 0;
  sheet().getCirculationSchedule(count_, table_, long_);
  CircTable fields;
  setTimeTable(fields, count_, table_, long_);
  showFields(fields);
}

bool CircPages::stopPage1() {
  if (!switchedOff()) return true;
  return passed(sheet().resetCirculationSchedule());
}

void CircPages::startPage2() {
  bindTimeStep();
}

bool CircPages::stopPage2() {
  CircTable fields = readFields();
  const int checked = checkTimetable(fields);
  showFields(fields);
  if (!passed(checked)) return false;
  // The printer clock is set just before a new schedule is written.
  if (!passed(sheet().setLocalTime(clockSeconds(*sheet().services().clock)))) return false;
  count_ = getTimeTable(fields, table_, long_);
  if (!passed(sheet().setCirculationSchedule(count_, table_, long_))) return false;
  unbindTimeStep();
  return true;
}

void CircPages::startPage3() {
  const bool off = switchedOff();
  setLocalizedText(control("label3Step"), off ? "IDS_STEP2" : "IDS_STEP3");
  setLocalizedText(control("label3Message"),
                   off ? "IDS_CIRCULATION_SCHEDULE1_MESSAGEBOX" : "IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX2");
}

}  // namespace qvr::mainte
