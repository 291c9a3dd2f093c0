// The firing adjustment task (page-set id -4): per head row a reset and test
// print, then one firing correction for that head.
#pragma once

#include "apps/maintenance/pages/adjust/adjust_pattern.h"

namespace qvr::mainte {

class FirePages : public AdjustPages {
 public:
  static const PagesLayout& layout();

  explicit FirePages(wizard::ViewFactory view);

  void viewDidLoad() override;
  void setVisible();
  // The texts and pictures of head row `row`.
  void setLanguageType(int row);
  void startPage(int step) override { kSteps.runStart(*this, step); }
  bool stopPage(int step) override { return kSteps.runStop(*this, step); }
  void actionWizardButton(int button, int step) override;
  void pushReturn() override;

 private:
  void startPage1();
  bool stopPage1();
  bool stopPage2();
  void startPage4();
  bool stopPage4();
  void startPage6();
  bool stopPage6();
  int row() { return control("matrix1Head").selectedIndex(); }

  // The confirmation step's handlers do nothing.
  static constexpr wizard::StepTable<FirePages, 8> kSteps{
      {nullptr, &FirePages::startPage1, nullptr, nullptr, &FirePages::startPage4, nullptr, &FirePages::startPage6,
       nullptr},
      {nullptr, &FirePages::stopPage1, &FirePages::stopPage2, nullptr, &FirePages::stopPage4, nullptr, nullptr,
       nullptr}};
};

}  // namespace qvr::mainte
