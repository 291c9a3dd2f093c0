// The page base of both wizard applications: a page set is a subclass of
// NSWizardPages whose view holds a tab view without tabs, one tab item per
// step. The frame (NSWizardSheet) puts it into the window, passes button
// presses to it and receives the buttons it reports.
//
// How to write a page set (tests/apps/wizard/frame/sample_pages_fixture
// is a complete one with its Qt view):
//   class FooPages : public NSWizardPages {
//    public:
//     explicit FooPages(ViewFactory view) : NSWizardPages(std::move(view)) {}
//     void setLanguage() override { setLocalizedText(control("label0Title"), "IDS_FOO_1"); }
//     void startPage(int step) override { kSteps.runStart(*this, step); }
//     bool stopPage(int step) override { return kSteps.runStop(*this, step); }
//     void adjustWizardButton() override { adjustWizardButtonEx(); }  // task page sets
//     void actionWizardButton(int b, int s) override { actionWizardButtonEx(b, s); }
//     void controlAction(std::string_view outlet) override;  // operator changes by outlet
//    private:
//     void startPage2();
//     bool stopPage1();
//     static const StepTable<FooPages, 3> kSteps;
//   };
//   // in foo_pages.cc (a member definition may name private handlers):
//   const StepTable<FooPages, 3> FooPages::kSteps{{nullptr, nullptr, &FooPages::startPage2},
//                                                 {nullptr, &FooPages::stopPage1, nullptr}};
// The view comes from a ViewFactory: the Qt binding builds widgets
// (qt_pages_view.h), tests use RecordingView (recording_doubles.h). The
// frame sets the sheet before the view loads, so setLanguage and the first
// start handler may use sheet().
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "apps/wizard/frame/controls.h"

namespace qvr::wizard {

class NSWizardSheet;

// Button mask bits of runCallback and setWizardButton. 0 disables all.
enum ButtonBit : int { kButtonClose = 1, kButtonBack = 2, kButtonNext = 4, kButtonFinish = 8 };

// Page-set id of the main page set; every id below 0 names a page set.
inline constexpr int kMainPagesId = -1;

// Returns the base rule's mask for step `step` of `stepCount` tab items:
// 5 + (2 after the first step) + (4 on the last step), so 5 first, 7 in the
// middle, 11 last and 9 for a one-step page set.
int baseButtonMask(int step, int stepCount);

// A page set's start and stop handlers by step. A null entry is a step
// without handler; steps outside the table have none either.
template <class Pages, std::size_t Steps>
struct StepTable {
  using Start = void (Pages::*)();
  using Stop = bool (Pages::*)();
  std::array<Start, Steps> start{};
  std::array<Stop, Steps> stop{};

  // Runs the start handler of `step`; a step without one does nothing.
  void runStart(Pages& pages, int step) const {
    if (step >= 0 && static_cast<std::size_t>(step) < Steps && start[step] != nullptr) (pages.*start[step])();
  }
  // Returns the stop handler's answer; a step without one answers true.
  bool runStop(Pages& pages, int step) const {
    if (step >= 0 && static_cast<std::size_t>(step) < Steps && stop[step] != nullptr) return (pages.*stop[step])();
    return true;
  }
};

class NSWizardPages : public std::enable_shared_from_this<NSWizardPages> {
 public:
  explicit NSWizardPages(ViewFactory view = {});
  virtual ~NSWizardPages();
  NSWizardPages(const NSWizardPages&) = delete;
  NSWizardPages& operator=(const NSWizardPages&) = delete;

  // Sets how the view is made; only before it is loaded.
  void setViewFactory(ViewFactory view);
  bool isViewLoaded() const { return view_ != nullptr; }
  // Returns the view, loading it first: the first load runs viewDidLoad.
  PagesView& view();

  // The frame sets the sheet before the view loads; page sets use it for
  // runCallback, selectPage, showAlert and the services.
  void setSheet(NSWizardSheet* sheet) { sheet_ = sheet; }
  bool hasSheet() const { return sheet_ != nullptr; }
  // Returns the sheet; throws std::logic_error before the frame set one.
  NSWizardSheet& sheet() const;

  // Returns the control of the loaded view named `outlet`.
  Control& control(std::string_view outlet) { return view().control(outlet); }

  // The current step (the selected tab item) and the number of tab items.
  int page();
  int pageCount();
  // The last step; page sets with a fixed last step override it.
  virtual int pageMax();

  // With check: asks stopPage of the current step first and, on false,
  // changes nothing. Then selects step `step` and runs its start handler
  // (only with check). adjustWizardButton follows in both cases.
  void selectPage(int step, bool check);

  // Runs once, when the view is first loaded: setLanguage, then the start
  // handler of the current step. Page sets add their set-up after it.
  virtual void viewDidLoad();
  // Runs each time the frame shows the page set.
  virtual void viewWillAppear() {}
  // Sets every fixed text from its key.
  virtual void setLanguage() {}
  // Work done when step `step` is entered; nothing by default.
  virtual void startPage(int step);
  // Checks before step `step` is left forward; false keeps the step.
  virtual bool stopPage(int step);
  // Reports the enabled buttons with runCallback (the base rule).
  virtual void adjustWizardButton();
  // Handles a wizard button (a ButtonBit) pressed on step `step`.
  virtual void actionWizardButton(int button, int step);
  // The task page sets' pair: mask 7 on every step; Back on step 0 and
  // Next or Finish past the last step return to the main page set.
  void adjustWizardButtonEx();
  void actionWizardButtonEx(int button, int step);
  // A control was changed by the operator (PagesView::ActionHandler).
  virtual void controlAction(std::string_view outlet) { (void)outlet; }

 private:
  ViewFactory factory_;
  std::unique_ptr<PagesView> view_;
  NSWizardSheet* sheet_ = nullptr;
};

}  // namespace qvr::wizard
