// The maintenance utility's wizard sheet: the frame half (frame/) joined to
// the printer half (wrapper/). Page sets reach both through
// MaintePages::sheet(): sheet().showAlertIf(sheet().adjustColor(0, 2)).
#pragma once

#include <utility>

#include "apps/maintenance/sheet/wizard_sheet.h"
#include "apps/wizard/frame/wizard_sheet.h"

namespace qvr::mainte {

class WizardSheet : public wizard::NSWizardSheet, public NSWizardSheet {
 public:
  // The host view, the callback and the services as for the frame half; the
  // alert's keys come from getErrMsg.
  WizardSheet(wizard::HostView& view, Callback callback, wizard::FrameServices services)
      : wizard::NSWizardSheet(view, std::move(callback), withMessageKeys(std::move(services))) {}

  // Returns `services` with the maintenance utility's alert keys (getErrMsg).
  static wizard::FrameServices withMessageKeys(wizard::FrameServices services);
};

}  // namespace qvr::mainte
