/*
 * Runs the time step shared by the schedule page sets. bindTimeStep sets the observing flag and
 * starts the one-second clock label. textDidChange, and controlAction through it, normalise a time
 * field once four characters are typed; editText2 normalises a field on Return. Back from the time
 * step calls unbindTimeStep before the shared button handling. Each path rewrites a field only
 * when normalising changed its text, and raises an alert only for a nonzero code.
 */
#include "apps/maintenance/pages/settings/schedule_pages.h"

#include "apps/maintenance/pages/settings/time_of_day.h"
#include "apps/wizard/frame/localisation.h"

namespace qvr::mainte {
namespace {

// Normalises the field and answers the code to alert (0 for none): a text
// that is no time is only cleared.
int normaliseField(wizard::Control& field) {
  std::string text = field.text();
  const std::string before = text;
  const int r = normalizeTimeString(text);
  // The field is set only when normalising changed the text, so an empty text or one already in
  // "HH:MM" form is not touched.
  if (text != before) field.setText(text);
  return r == kCodeNotATime ? 0 : r;
}

}  // namespace

void StepClock::start(wizard::Clock& clock, wizard::Control& label) {
  // The lambda captures the clock and the label by reference, so both must outlive the timer;
  // calling show once fills the label at once instead of a second later.
  auto show = [&clock, &label] { label.setText(wizard::dateText(clock.now(), "HH:mm")); };
  show();
  timer_ = clock.every(1.0, show);
}

uint32_t clockSeconds(const wizard::Clock& clock) {
  return static_cast<uint32_t>(clock.now());
}

void SchedulePages::viewDidLoad() {
  TaskPages::viewDidLoad();
  control("matrix1Schedule").setSelectedIndex(kScheduleOn);
}

void SchedulePages::textDidChange(std::string_view outlet) {
  if (!observing_ || !isTimeField(outlet)) return;
  wizard::Control& field = control(outlet);
  // Partial typing such as "93" is left alone, "0930" becomes "09:30", and "2500" is cleared with
  // the -222 alert because hour 25 is out of range.
  if (!isCompleteTyping(field.text())) return;
  if (const int r = normaliseField(field); r != 0) sheet().showAlert(r);
}

void SchedulePages::editText2(std::string_view outlet) {
  if (page() != timeStep_ || !isTimeField(outlet)) return;
  if (const int r = normaliseField(control(outlet)); r != 0) sheet().showAlert(r);
}

void SchedulePages::controlAction(std::string_view outlet) {
  textDidChange(outlet);
}

void SchedulePages::actionWizardButton(int button, int step) {
  // The time step is unbound before actionWizardButtonEx runs, so the clock and the observers are
  // off before the page changes.
  if (button == wizard::kButtonBack && step == timeStep_) unbindTimeStep();
  actionWizardButtonEx(button, step);
}

void SchedulePages::bindTimeStep() {
  observing_ = true;
  clock_.start(*sheet().services().clock, control("text2Time"));
}

void SchedulePages::unbindTimeStep() {
  observing_ = false;
  clock_.stop();
}

bool SchedulePages::passed(int code) {
  sheet().showAlertIf(code);
  return code == 0;
}

}  // namespace qvr::mainte
