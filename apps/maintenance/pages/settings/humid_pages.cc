/*
 * Runs the four steps of the weekly humidify schedule: step 0 reads the on/off choice, step 1
 * edits a start and stop time for each checked weekday, step 2 picks one of three extension
 * levels, and step 3 closes. The step table dispatches start and stop handlers by step index. The
 * schedule read in startPage1 is kept in count_, start_ and stop_ and is written back from
 * stopPage2. extension_ is read when step 0 or step 1 is left and is written in stopPage3. With
 * the schedule off, navigation skips step 1 in both directions and the later step labels are
 * renumbered.
 */
#include "apps/maintenance/pages/settings/humid_pages.h"

#include "apps/maintenance/pages/settings/page_texts.h"
#include "apps/wizard/frame/localisation.h"

namespace qvr::mainte {

using wizard::setLocalizedText;

namespace {

// The fixed texts of the steps.
constexpr OutletText kTexts[] = {
    {"label1Step", "IDS_STEP1"},
    {"label1Title", "IDS_HUMID1_1"},
    {"label1Message", "IDS_HUMID1_2"},
    {"radio1Schedule1", "IDS_RADIO_HUMID1_ENABLE"},
    {"radio1Schedule2", "IDS_RADIO_HUMID1_DISABLE"},
    {"label2Step", "IDS_STEP2"},
    {"label2Title", "IDS_HUMID2_1"},
    {"label2Time", "IDS_CIRCULATION_SCHEDULE2_2"},
    {"label2Weekday", "IDS_HUMID2_3"},
    {"label2Start", "IDS_HUMID2_4"},
    {"label2End", "IDS_HUMID2_5"},
    {"label2Message", "IDS_HUMID2_6"},
    {"label2Note", "IDS_HUMID2_7"},
    // The week starts on Sunday, the printer's weekday 0.
    {"check2Day1", "IDS_CHECK_HUMID2_7"},
    {"check2Day2", "IDS_CHECK_HUMID2_1"},
    {"check2Day3", "IDS_CHECK_HUMID2_2"},
    {"check2Day4", "IDS_CHECK_HUMID2_3"},
    {"check2Day5", "IDS_CHECK_HUMID2_4"},
    {"check2Day6", "IDS_CHECK_HUMID2_5"},
    {"check2Day7", "IDS_CHECK_HUMID2_6"},
    {"label3Step", "IDS_STEP3"},
    {"label3Title", "IDS_HUMID3_1"},
    {"label3Message", "IDS_HUMID3_2"},
    {"label3Note", "IDS_NEXT"},
    {"radio3Extension1", "IDS_RADIO_HUMID3_1"},
    {"radio3Extension2", "IDS_RADIO_HUMID3_2"},
    {"radio3Extension3", "IDS_RADIO_HUMID3_3"},
    {"label4Step", "IDS_STEP4"},
    {"label4Title", "IDS_RADIO_HUMID"},
    {"label4Message", "IDS_HUMID_TO_MAIN"},
};

// The count of extension levels; startPage3 and the three matrix3Extension radios map level n to
// row n - 1.
constexpr int kLevels = 3;

// Returns the day 1..7 that ends an outlet such as "check2Day3", 0 for none.
int dayOf(std::string_view outlet, std::string_view prefix) {
  // The length check must match exactly. "check2Day3" against "check2Day" has 10 = 9 + 1
  // characters and gives 3, while "check2Day12" fails here and "check2Day8" fails the digit test,
  // so both give 0.
  if (outlet.size() != prefix.size() + 1 || outlet.substr(0, prefix.size()) != prefix) return 0;
  const char d = outlet.back();
  return d >= '1' && d <= '7' ? d - '0' : 0;
}

}  // namespace

// Indexed by step; step 3, the closing message, has neither a start nor a stop handler.
const wizard::StepTable<HumidPages, 4> HumidPages::kSteps{
    {&HumidPages::startPage1, &HumidPages::startPage2, &HumidPages::startPage3, nullptr},
    {&HumidPages::stopPage1, &HumidPages::stopPage2, &HumidPages::stopPage3, nullptr}};

HumidPages::HumidPages(wizard::ViewFactory view) : SchedulePages(1, std::move(view)) {}

HumidPages::~HumidPages() {
  // Pairs with bindTimeStep in startPage2 for the case where stopPage2 never succeeds before the
  // page set goes away.
  unbindTimeStep();
}

bool HumidPages::isTimeField(std::string_view outlet) const {
  // Only the fourteen week fields text2Start1..7 and text2Stop1..7 count as time fields; the day
  // checkboxes do not.
  return dayOf(outlet, "text2Start") != 0 || dayOf(outlet, "text2Stop") != 0;
}

void HumidPages::setLanguage() {
  setLocalizedTexts(*this, kTexts);
}

void HumidPages::adjustWizardButton() {
  // On the week step with no day checked, only Close and Back are passed to the callback instead
  // of the usual adjustment.
  if (page() == 1 && !isCheckedAnyDays()) return sheet().runCallback(wizard::kButtonClose | wizard::kButtonBack);
  adjustWizardButtonEx();
}

void HumidPages::actionWizardButton(int button, int step) {
  // With the schedule off the week step is skipped both ways.
  if (button == wizard::kButtonNext && step == 0) return selectPage(switchedOff() ? 2 : 1, true);
  // Back from the extension step returns to step 0 when the schedule is off, and to the week
  // otherwise.
  if (button == wizard::kButtonBack && step == 2) return selectPage(switchedOff() ? 0 : 1, false);
  SchedulePages::actionWizardButton(button, step);
}

void HumidPages::controlAction(std::string_view outlet) {
  // Day checkboxes are handled here; every other outlet, including the time fields, goes to the
  // base class.
  if (const int day = dayOf(outlet, "check2Day"); day != 0) return pushDay2(day);
  SchedulePages::controlAction(outlet);
}

bool HumidPages::isCheckedAnyDays() {
  for (int d = 1; d <= kWeekdays; ++d) {
    if (control(dayOutlet(d)).isChecked()) return true;
  }
  return false;
}

void HumidPages::pushDay2(int day) {
  // An out-of-range day changes no field but still readjusts the buttons.
  if (day >= 1 && day <= kWeekdays) {
    const bool on = control(dayOutlet(day)).isChecked();
    control(startOutlet(day)).setEnabled(on);
    control(stopOutlet(day)).setEnabled(on);
  }
  adjustWizardButton();
}

bool HumidPages::switchedOff() {
  return control("matrix1Schedule").selectedIndex() == kScheduleOff;
}

HumidTable HumidPages::readFields() {
  HumidTable fields;
  // The HumidTable arrays are 0-based while the outlets are 1-based, so index i is day i + 1.
  for (int i = 0; i < kWeekdays; ++i) {
    fields.checked[i] = control(dayOutlet(i + 1)).isChecked();
    fields.start[i] = control(startOutlet(i + 1)).text();
    fields.stop[i] = control(stopOutlet(i + 1)).text();
  }
  return fields;
}

void HumidPages::showFields(const HumidTable& fields) {
  for (int i = 0; i < kWeekdays; ++i) {
    control(dayOutlet(i + 1)).setChecked(fields.checked[i]);
    control(startOutlet(i + 1)).setText(fields.start[i]);
    control(stopOutlet(i + 1)).setText(fields.stop[i]);
  }
}

void HumidPages::startPage1() {
  // The result is ignored: on failure the week shows what the arrays hold.
  count_ = 0;
  sheet().getHumidifySchedule(count_, start_, stop_);
  // count_ was zeroed first, so a failed read leaves it 0; readFields picks up the current
  // controls before setTimeTable fills them from count_, start_ and stop_.
  HumidTable fields = readFields();
  setTimeTable(fields, count_, start_, stop_);
  showFields(fields);
  // Re-runs the day handler for each day so the time fields' enabled state follows the checkboxes
  // just shown, and the buttons are adjusted.
  for (int d = 1; d <= kWeekdays; ++d) pushDay2(d);
}

bool HumidPages::stopPage1() {
  // With the schedule on, nothing is sent here; the week is written when step 1 is left forward.
  if (!switchedOff()) return true;
  if (!passed(sheet().resetHumidifySchedule())) return false;
  // The extension level is read now because step 1, which would otherwise read it, is skipped.
  sheet().getHumidifyExtension(extension_);
  return true;
}

void HumidPages::startPage2() {
  bindTimeStep();
}

bool HumidPages::stopPage2() {
  HumidTable fields = readFields();
  const int checked = validateTimeTable(fields);
  // The fields are shown again before the result is checked, so whatever validateTimeTable left in
  // them stays visible even when the step is refused.
  showFields(fields);
  if (!passed(checked)) return false;
  // Both schedule sets set the printer clock before writing a schedule.
  if (!passed(sheet().setLocalTime(clockSeconds(*sheet().services().clock)))) return false;
  // getTimeTable fills start_ and stop_ and returns the count to send.
  count_ = getTimeTable(fields, start_, stop_);
  if (!passed(sheet().setHumidifySchedule(count_, start_, stop_))) return false;
  sheet().getHumidifyExtension(extension_);
  // The fields are unbound only after every write succeeded; a refusal keeps the step's binding
  // for another try.
  unbindTimeStep();
  return true;
}

void HumidPages::startPage3() {
  const bool off = switchedOff();
  // With step 1 skipped, the last two steps show as 2 and 3 instead of 3 and 4.
  setLocalizedText(control("label3Step"), off ? "IDS_STEP2" : "IDS_STEP3");
  setLocalizedText(control("label4Step"), off ? "IDS_STEP3" : "IDS_STEP4");
  // Level 0 (never read) chooses no row.
  control("matrix3Extension").setSelectedIndex(extension_ >= 1 && extension_ <= kLevels ? extension_ - 1 : -1);
}

bool HumidPages::stopPage3() {
  // With no level chosen this sends 0, which the printer refuses.
  extension_ = static_cast<uint8_t>(control("matrix3Extension").selectedIndex() + 1);
  // Level 2 read from the printer shows as row 1; choosing row 2 here sends level 3.
  return passed(sheet().setHumidifyExtension(extension_));
}

}  // namespace qvr::mainte
