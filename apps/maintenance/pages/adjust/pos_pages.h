// The print position task (page-set id -7): on a T-shirt or paper, the white
// heads are aligned with the colour heads and, with special ink, the special
// heads; the horizontal value is checked against the one the printer holds.
#pragma once

#include "apps/maintenance/pages/adjust/adjust_pattern.h"

namespace qvr::mainte {

class PosPages : public AdjustPages {
 public:
  static const PagesLayout& layout();

  explicit PosPages(wizard::ViewFactory view);

  void viewDidLoad() override;
  void setVisible();
  // The texts and pictures of the background (0 T-shirt, other paper).
  void setLanguageType(int background);
  void startPage(int step) override { kSteps.runStart(*this, step); }
  bool stopPage(int step) override { return kSteps.runStop(*this, step); }
  void actionWizardButton(int button, int step) override;
  void pushReturn() override;
  // This set's name for Readjust.
  void pushAdjust() { pushReadjust(); }

 private:
  bool stopPage0();
  void startPage7();
  void startPage1();
  bool stopPage1();
  void startPage2();
  void startPage3();
  bool stopPage3();
  void startPage5();
  bool stopPage5();
  int head() { return control("matrix7Head").selectedIndex(); }

  static constexpr wizard::StepTable<PosPages, 8> kSteps{
      {nullptr, &PosPages::startPage7, &PosPages::startPage1, &PosPages::startPage2, &PosPages::startPage3, nullptr,
       &PosPages::startPage5, nullptr},
      {&PosPages::stopPage0, nullptr, &PosPages::stopPage1, nullptr, &PosPages::stopPage3, nullptr, nullptr, nullptr}};
};

}  // namespace qvr::mainte
