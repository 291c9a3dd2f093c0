// The wizard window shell: the host view and the buttons Close, Back, Next
// and Finish. Which button a mask enables is the application's button
// policy; applyButtonMask is the maintenance utility's.
#pragma once

#include "apps/wizard/frame/controls.h"

namespace qvr::wizard {

class WizardWindow {
 public:
  virtual ~WizardWindow() = default;
  virtual HostView& hostView() = 0;
  // `button` is one ButtonBit.
  virtual void setButtonEnabled(int button, bool enabled) = 0;
  virtual bool isButtonEnabled(int button) const = 0;
  virtual void setButtonVisible(int button, bool visible) = 0;
  virtual bool isButtonVisible(int button) const = 0;
};

// Enables each of the four buttons whose bit `mask` has and disables the
// others; all four stay visible.
void applyButtonMask(WizardWindow& window, int mask);

}  // namespace qvr::wizard
