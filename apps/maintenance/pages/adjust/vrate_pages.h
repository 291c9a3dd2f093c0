// The head serial number and V-rating task (page-set id -2): per head row the
// operator types the head's serial number and picks its V-rating, and both
// are written to the printer; the task completes once every head row of the
// machine is done.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "apps/maintenance/pages/adjust/adjust_pattern.h"

namespace qvr::mainte {

class VRatePages : public AdjustPages {
 public:
  static const PagesLayout& layout();

  explicit VRatePages(wizard::ViewFactory view);

  void viewDidLoad() override;
  void setVisible();
  void startPage(int step) override { kSteps.runStart(*this, step); }
  bool stopPage(int step) override { return kSteps.runStop(*this, step); }
  void adjustWizardButton() override;
  void actionWizardButton(int button, int step) override;
  void pushReturn() override {}
  void textDidChange() override;
  // The operator picked a V-rating: it counts as an edit of the step.
  void controlAction(std::string_view outlet) override;

  // Selects the serial number field's whole text with the focus in it; the
  // Qt binding sets it (the control interface has no selection).
  void setSelectWholeText(std::function<void()> select) { selectWholeText_ = std::move(select); }

  // The V-rating known for each head row, -1 until read from the printer.
  const std::array<std::int32_t, 6>& vrates() const { return vrate_; }

 private:
  void startPage1();
  bool stopPage1();
  void startPage2();
  bool stopPage2();
  // Whether the V-rating pop-up shows an item: a V-rating that no item
  // shows must not be written.
  bool hasVRateItem();
  void bindTextDidChange() { observing_ = true; }
  void unbindTextDidChange() { observing_ = false; }

  static constexpr wizard::StepTable<VRatePages, 3> kSteps{{&VRatePages::startPage1, &VRatePages::startPage2, nullptr},
                                                           {&VRatePages::stopPage1, nullptr, nullptr}};

  std::array<std::int32_t, 6> vrate_{-1, -1, -1, -1, -1, -1};
  bool step2next_ = false;
  bool observing_ = false;
  std::function<void()> selectWholeText_;
};

}  // namespace qvr::mainte
