/*
 * Each call sets all four buttons, so nothing from an earlier mask survives; bits other than the
 * four are ignored.
 */
#include "apps/wizard/frame/wizard_window.h"

#include "apps/wizard/frame/wizard_pages.h"

namespace qvr::wizard {

void applyButtonMask(WizardWindow& window, int mask) {
  for (int button : {kButtonClose, kButtonBack, kButtonNext, kButtonFinish}) {
    window.setButtonEnabled(button, (mask & button) != 0);
    window.setButtonVisible(button, true);
  }
}

}  // namespace qvr::wizard
