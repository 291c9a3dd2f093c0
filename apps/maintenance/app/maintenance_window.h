// The maintenance utility's window: the wizard window with its Qt services,
// the AppDelegate and the remote control, joined as the program runs them.
#pragma once

#include <memory>

#include "apps/maintenance/app/app_delegate.h"
#include "apps/maintenance/app/remote_control.h"
#include "apps/wizard/frame/qt_services.h"
#include "apps/wizard/frame/qt_wizard_window.h"

namespace qvr::mainte {

class MaintenanceWindow {
 public:
  // `services` replaces the Qt services where given (tests); `factories`
  // gives the task page sets.
  explicit MaintenanceWindow(AppDelegate::FactoryLookup factories = pageSetFactory,
                             const wizard::FrameServices* services = nullptr);
  ~MaintenanceWindow();

  // Shows the window with the main page and starts the remote control.
  void launch();
  wizard::QtWizardWindow& window() { return *window_; }
  AppDelegate& delegate() { return *delegate_; }
  // Null until launch, or without a session bus.
  RemoteControl* remote() const { return remote_.get(); }

 private:
  std::unique_ptr<wizard::QtWizardWindow> window_;
  wizard::MessageBoxAlerts alerts_;
  wizard::ApplicationQuitter quitter_;
  wizard::KeyboardModifiers modifiers_;
  wizard::DialogFileChooser files_;
  wizard::SystemClock clock_;
  wizard::QueuedMainThread queue_;
  std::unique_ptr<AppDelegate> delegate_;
  std::unique_ptr<RemoteControl> remote_;
};

}  // namespace qvr::mainte
