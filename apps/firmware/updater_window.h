// The updater's window as the program shows it: the wizard window with the
// updater's texts, the frame's Qt services and the delegate over them.
#pragma once

#include "apps/firmware/app_delegate.h"
#include "apps/wizard/frame/qt_services.h"
#include "apps/wizard/frame/qt_wizard_window.h"

namespace qvr::firmup {

class UpdaterWindow {
 public:
  // Builds the window and shows the update wizard's first step in it (the
  // window itself is shown by the caller). `printers` outlives the window.
  explicit UpdaterWindow(PrinterAccess& printers);
  UpdaterWindow(const UpdaterWindow&) = delete;
  UpdaterWindow& operator=(const UpdaterWindow&) = delete;

  wizard::QtWizardWindow& window() { return window_; }
  AppDelegate& delegate() { return delegate_; }

 private:
  wizard::QtWizardWindow window_;
  wizard::MessageBoxAlerts alerts_{&window_};
  wizard::ApplicationQuitter quitter_;
  wizard::KeyboardModifiers modifiers_;
  wizard::DialogFileChooser files_{&window_};
  wizard::SystemClock clock_;
  wizard::QueuedMainThread queue_;
  AppDelegate delegate_;
};

}  // namespace qvr::firmup
