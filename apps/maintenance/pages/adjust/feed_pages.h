// The platen feed and belt pitch task (page-set id -6): the carriage
// round-trip correction with its verdict, then the belt pitch and print head
// length correction. No head choice and no done mask.
#pragma once

#include "apps/maintenance/pages/adjust/adjust_pattern.h"

namespace qvr::mainte {

class FeedPages : public AdjustPages {
 public:
  static const PagesLayout& layout();

  explicit FeedPages(wizard::ViewFactory view);

  void viewDidLoad() override;
  int pageMax() override { return 9; }
  void startPage(int step) override { kSteps.runStart(*this, step); }
  bool stopPage(int step) override { return kSteps.runStop(*this, step); }
  void actionWizardButton(int button, int step) override;
  void pushReturn() override;

 private:
  bool stopPage2();
  void startPage4();
  bool stopPage4();
  void startPage6();
  bool stopPage7();
  bool stopPage9();

  // Steps 0 and 8 have start handlers that do nothing.
  static constexpr wizard::StepTable<FeedPages, 10> kSteps{
      {nullptr, nullptr, nullptr, &FeedPages::startPage4, nullptr, &FeedPages::startPage6, nullptr, nullptr, nullptr,
       nullptr},
      {nullptr, &FeedPages::stopPage2, nullptr, &FeedPages::stopPage4, nullptr, nullptr, &FeedPages::stopPage7, nullptr,
       &FeedPages::stopPage9, nullptr}};
};

}  // namespace qvr::mainte
