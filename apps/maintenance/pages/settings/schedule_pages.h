// What the two schedule page sets and the local-time page set share: the
// one-second clock label of a step, and the time fields of a schedule step
// with their live normaliser (on typing) and their confirm action (Return).
#pragma once

#include <memory>
#include <string_view>

#include "apps/maintenance/pages/mainte_pages.h"
#include "apps/wizard/frame/services.h"

namespace qvr::mainte {

// A label showing the local time as "HH:mm", refreshed every second while
// running. Starting again replaces the timer, so a step entered twice keeps
// one timer.
class StepClock {
 public:
  void start(wizard::Clock& clock, wizard::Control& label);
  void stop() { timer_.reset(); }
  bool running() const { return timer_ != nullptr; }

 private:
  std::unique_ptr<wizard::Timer> timer_;
};

// Returns the current time as the printer clock takes it: seconds since
// 1970 in 32 bits.
uint32_t clockSeconds(const wizard::Clock& clock);

// The rows of a schedule set's first step ("matrix1Schedule").
inline constexpr int kScheduleOn = 0;
inline constexpr int kScheduleOff = 1;

// A page set whose step `timeStep` edits times of day in fields that
// isTimeField names. The clock label is "text2Time".
class SchedulePages : public TaskPages {
 public:
  explicit SchedulePages(int timeStep, wizard::ViewFactory view) : TaskPages(std::move(view)), timeStep_(timeStep) {}

  // Live normaliser (the operator typed or pasted into a field): a text of
  // exactly 4 characters without colon is normalised at once; out of range
  // raises the -222 alert. Only while the step observes its fields.
  void textDidChange(std::string_view outlet);
  // The operator confirmed a field with Return: normalise it, -222 alerts.
  void editText2(std::string_view outlet);
  // Whether the step's clock and text observers are live (tests).
  bool isObserving() const { return observing_; }
  bool isClockRunning() const { return clock_.running(); }

  // Step 1 starts with switch-on ("matrix1Schedule" row 0) chosen: Next
  // acts on the choice, and switch-off resets the printer's schedule at
  // once, so it is never preselected.
  void viewDidLoad() override;
  void controlAction(std::string_view outlet) override;
  void actionWizardButton(int button, int step) override;

 protected:
  virtual bool isTimeField(std::string_view outlet) const = 0;
  // Entering the time step: observe the fields, show and run the clock.
  void bindTimeStep();
  // Leaving it (forward after the schedule went out, with Back, or when
  // the page set goes away): release the clock and the observers.
  void unbindTimeStep();
  // Shows a code's alert when it is not 0; returns whether it was 0.
  bool passed(int code);

 private:
  int timeStep_;
  bool observing_ = false;
  StepClock clock_;
};

}  // namespace qvr::mainte
