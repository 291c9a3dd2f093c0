/*
 * Runs the circulation schedule page set over three steps. Step 0 reads the schedule through the
 * sheet and shows it in the time fields and the long-cell matrix; choosing off resets the schedule
 * and skips to the last step. Step 1 checks the fields, sets the printer clock and writes the
 * schedule. Step 2's texts depend on which path was taken. count_, table_ and long_ carry the
 * schedule between the read, the fields and the write.
 */
#include "apps/maintenance/pages/settings/circ_pages.h"

#include <string>

#include "apps/maintenance/pages/settings/page_texts.h"
#include "apps/wizard/frame/localisation.h"

namespace qvr::mainte {

using wizard::setLocalizedText;

namespace {

// The fixed texts of the steps.
constexpr OutletText kTexts[] = {
    {"label1Step", "IDS_STEP1"},
    {"label1Title", "IDS_CIRCULATION_SCHEDULE1_1"},
    {"label1Message", "IDS_CIRCULATION_SCHEDULE1_2"},
    {"radio1Schedule1", "IDS_RADIO_CIRCULATION_SCHEDULE1_ENABLE"},
    {"radio1Schedule2", "IDS_RADIO_CIRCULATION_SCHEDULE1_DISABLE"},
    {"label2Step", "IDS_STEP2"},
    {"label2Title", "IDS_CIRCULATION_SCHEDULE2_1"},
    {"label2Note", "IDS_CIRCULATION_SCHEDULE2_5"},
    {"label2Message", "IDS_CIRCULATION_SCHEDULE2_4"},
    {"label2Time", "IDS_CIRCULATION_SCHEDULE2_2"},
    {"label2Sche", "IDS_CIRCULATION_SCHEDULE2_3"},
    {"label3Title", "IDS_RADIO_CIRCULATION_SCHEDULE"},
};

}  // namespace

// Step indices 0–2 map to startPage1–3; the last step has no stop.
const wizard::StepTable<CircPages, 3> CircPages::kSteps{
    {&CircPages::startPage1, &CircPages::startPage2, &CircPages::startPage3},
    {&CircPages::stopPage1, &CircPages::stopPage2, nullptr}};

CircPages::CircPages(wizard::ViewFactory view) : SchedulePages(1, std::move(view)) {}

CircPages::~CircPages() {
  // Binding ends even when the page set goes away on step 1, which binds it.
  unbindTimeStep();
}

std::string CircPages::timeOutlet(int i) {
  // Field i is numbered from 1, so i = 0 gives "text2Sche1".
  return "text2Sche" + std::to_string(i + 1);
}

bool CircPages::isTimeField(std::string_view outlet) const {
  // Exactly ten characters, with the prefix and a digit 1 to 8: "text2Sche8" passes, while
  // "text2Sche9" and "text2Sche10" fail.
  return outlet.size() == 10 && outlet.substr(0, 9) == "text2Sche" && outlet[9] >= '1' && outlet[9] <= '8';
}

void CircPages::setLanguage() {
  setLocalizedTexts(*this, kTexts);
}

void CircPages::actionWizardButton(int button, int step) {
  // With the schedule off, Next on step 0 goes straight to the last step, past the time fields.
  if (switchedOff() && button == wizard::kButtonNext && step == 0) return selectPage(2, true);
  // Step 1 is entered anew and reads the schedule again.
  if (switchedOff() && button == wizard::kButtonBack && step == 2) return selectPage(0, true);
  SchedulePages::actionWizardButton(button, step);
}

bool CircPages::switchedOff() {
  return control("matrix1Schedule").selectedIndex() == kScheduleOff;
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
  // The loop runs from last to first, so `row` ends at the lowest long cell, or -1 when none is
  // set.
  for (int i = kCircFields - 1; i >= 0; --i) {
    control(timeOutlet(i)).setText(fields.text[i]);
    if (fields.isLong[i]) row = i;
  }
  control("matrix2Long").setSelectedIndex(row);
}

void CircPages::startPage1() {
  // On failure the fields show what the arrays hold.
  count_ = 0;
  // count_ is zeroed first, so a failed read does not keep an earlier count.
  sheet().getCirculationSchedule(count_, table_, long_);
  CircTable fields;
  setTimeTable(fields, count_, table_, long_);
  showFields(fields);
}

bool CircPages::stopPage1() {
  // Choosing on sends nothing here; off resets the schedule, and a failure holds the page.
  if (!switchedOff()) return true;
  return passed(sheet().resetCirculationSchedule());
}

void CircPages::startPage2() {
  bindTimeStep();
}

bool CircPages::stopPage2() {
  CircTable fields = readFields();
  const int checked = checkTimetable(fields);
  // The fields are shown again before the check is judged, so they are redisplayed even when it
  // fails.
  showFields(fields);
  if (!passed(checked)) return false;
  // The printer clock is set just before a new schedule is written.
  if (!passed(sheet().setLocalTime(clockSeconds(*sheet().services().clock)))) return false;
  // The schedule is written only after both the check and the clock succeed; any failure keeps the
  // step bound and holds the page.
  count_ = getTimeTable(fields, table_, long_);
  if (!passed(sheet().setCirculationSchedule(count_, table_, long_))) return false;
  unbindTimeStep();
  return true;
}

void CircPages::startPage3() {
  const bool off = switchedOff();
  // On the off path step 1 is skipped, so the last page is numbered as step 2.
  setLocalizedText(control("label3Step"), off ? "IDS_STEP2" : "IDS_STEP3");
  setLocalizedText(control("label3Message"),
                   off ? "IDS_CIRCULATION_SCHEDULE1_MESSAGEBOX" : "IDS_CIRCULATION_SCHEDULE2_MESSAGEBOX2");
}

}  // namespace qvr::mainte
