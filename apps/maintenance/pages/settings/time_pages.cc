#include "apps/maintenance/pages/settings/time_pages.h"

#include "apps/maintenance/pages/settings/page_texts.h"
#include "apps/wizard/frame/localisation.h"

namespace qvr::mainte {

namespace {

// The fixed texts of the steps.
constexpr OutletText kTexts[] = {
    {"label1Step", "IDS_STEP1"},
    {"label1Title", "IDS_LOCAL_TIME_SETTING1_1"},
    {"label1Time", "IDS_CIRCULATION_SCHEDULE2_2"},
    {"label1Note", "IDS_LOCAL_TIME_SETTING1_4"},
    {"label1Message", "IDS_LOCAL_TIME_SETTING1_3"},
    {"label2Step", "IDS_STEP2"},
    {"label2Title", "IDS_RADIO_LOCAL_TIME_SETTING"},
    {"label2Message", "IDS_LOCAL_TIME_SETTING1_MESSAGEBOX"},
};

}  // namespace

void TimePages::setLanguage() {
  setLocalizedTexts(*this, kTexts);
}

void TimePages::startPage(int step) {
  if (step == 0) clock_.start(*sheet().services().clock, control("text1Time"));
}

bool TimePages::stopPage(int step) {
  if (step != 0) return true;
  const int r = sheet().setLocalTime(clockSeconds(*sheet().services().clock));
  if (r != 0) {
    // The clock keeps running; the operator may try again.
    sheet().showAlert(r);
    return false;
  }
  clock_.stop();
  return true;
}

void TimePages::actionWizardButton(int button, int step) {
  // Back leaves the task from step 1: its clock has nothing left to show.
  if (button == wizard::kButtonBack && step == 0) clock_.stop();
  actionWizardButtonEx(button, step);
}

}  // namespace qvr::mainte
