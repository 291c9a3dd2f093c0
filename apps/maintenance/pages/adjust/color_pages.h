// The colour balance task (page-set id -3): for the colour pair and, with
// special ink, the special pair, a test print after an optional reset, then
// one value that moves head A up and head B down by the same amount.
#pragma once

#include "apps/maintenance/pages/adjust/adjust_pattern.h"

namespace qvr::mainte {

class ColorPages : public AdjustPages {
 public:
  static const PagesLayout& layout();

  explicit ColorPages(wizard::ViewFactory view);

  void viewDidLoad() override;
  void setVisible();
  void startPage(int step) override { kSteps.runStart(*this, step); }
  bool stopPage(int step) override { return kSteps.runStop(*this, step); }
  void actionWizardButton(int button, int step) override;
  void pushReturn() override;

 private:
  void startPage8();
  void startPage2();
  bool stopPage2();
  void startPage3();
  void startPage4();
  bool stopPage4();
  void startPage6();
  bool stopPage6();
  int head() { return control("matrix8Head").selectedIndex(); }

  static constexpr wizard::StepTable<ColorPages, 8> kSteps{
      {nullptr, &ColorPages::startPage8, &ColorPages::startPage2, &ColorPages::startPage3, &ColorPages::startPage4,
       nullptr, &ColorPages::startPage6, nullptr},
      {nullptr, nullptr, &ColorPages::stopPage2, nullptr, &ColorPages::stopPage4, nullptr, nullptr, nullptr}};
};

}  // namespace qvr::mainte
