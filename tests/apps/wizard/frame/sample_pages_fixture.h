// A sample page set of one, two or three steps that stands in for the task
// page sets in the frame's and the main page's tests, and shows the pattern
// a page set follows:
//  - the logic is a plain NSWizardPages subclass; its controls are reached by
//    outlet name through control(), so it runs on a RecordingView in unit
//    tests and on a QtPagesView in the window;
//  - start and stop handlers sit in a StepTable by step (a step without a
//    handler does nothing / answers true);
//  - a task page set reports its buttons through the Ex pair and hands the
//    presses it does not handle itself to actionWizardButtonEx;
//  - operator changes arrive in controlAction by outlet name;
//  - the Qt binding is a ViewFactory building the widgets in code.
#pragma once

#include <string>
#include <vector>

#include "apps/wizard/frame/wizard_pages.h"

namespace qvr::test {

class SamplePages : public wizard::NSWizardPages {
 public:
  // `steps` is 1, 2 or 3; `ex` picks the task page sets' Ex pair over the
  // base pair.
  SamplePages(wizard::ViewFactory view, bool ex);

  void setLanguage() override;
  void startPage(int step) override { kSteps.runStart(*this, step); }
  bool stopPage(int step) override;
  void adjustWizardButton() override;
  void actionWizardButton(int button, int step) override;
  void controlAction(std::string_view outlet) override;

  // What ran, in order: "start1", "stop0", "action:check0Finish", ...
  std::vector<std::string> log;
  // The answer of each stop handler.
  bool stopAnswer = true;

 private:
  void startPage1();
  void startPage2();
  bool stopPage0();

  bool ex_;
  static const wizard::StepTable<SamplePages, 3> kSteps;
};

// The Qt view of a sample page set of `steps` steps: "tab" with one page per
// step, "label0Title" and "check0Finish" on step 0, "image1" and
// "popup1Number" on step 1.
wizard::ViewFactory sampleQtView(int steps);

}  // namespace qvr::test
