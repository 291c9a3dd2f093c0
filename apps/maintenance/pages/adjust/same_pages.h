// The same-heads alignment task (page-set id -5): for the colour, white and
// (with special ink) special heads in turn, a test print after an optional
// reset, then one alignment value for that head type.
#pragma once

#include "apps/maintenance/pages/adjust/adjust_pattern.h"

namespace qvr::mainte {

class SamePages : public AdjustPages {
 public:
  static const PagesLayout& layout();

  explicit SamePages(wizard::ViewFactory view);

  void viewDidLoad() override;
  void setVisible();
  // The texts and pictures of head `head`.
  void setLanguageType(int head);
  void startPage(int step) override { kSteps.runStart(*this, step); }
  bool stopPage(int step) override { return kSteps.runStop(*this, step); }
  void actionWizardButton(int button, int step) override;
  void pushReturn() override;

 private:
  void startPage1();
  bool stopPage1();
  void startPage2();
  bool stopPage2();
  void startPage4();
  bool stopPage4();
  void startPage6();
  bool stopPage6();
  int head() { return control("matrix1Head").selectedIndex(); }

  static constexpr wizard::StepTable<SamePages, 8> kSteps{
      {nullptr, &SamePages::startPage1, &SamePages::startPage2, nullptr, &SamePages::startPage4, nullptr,
       &SamePages::startPage6, nullptr},
      {nullptr, &SamePages::stopPage1, &SamePages::stopPage2, nullptr, &SamePages::stopPage4, nullptr, nullptr,
       nullptr}};
};

}  // namespace qvr::mainte
