// The Qt forms of the frame's services (services.h).
#pragma once

#include <QPointer>
#include <QWidget>

#include "apps/wizard/frame/services.h"

namespace qvr::wizard {

// A critical QMessageBox, window-modal on `window`, opened without waiting.
class MessageBoxAlerts : public AlertSink {
 public:
  explicit MessageBoxAlerts(QWidget* window) : window_(window) {}
  void showCritical(const std::string& message, const std::string& informative) override;

 private:
  QPointer<QWidget> window_;
};

// Quits the application's event loop.
class ApplicationQuitter : public Quitter {
 public:
  void quit() override;
};

// QGuiApplication::keyboardModifiers(): the state of the event being handled.
class KeyboardModifiers : public ModifierState {
 public:
  int modifiers() const override;
};

// QFileDialog open panels on `window`.
class DialogFileChooser : public FileChooser {
 public:
  explicit DialogFileChooser(QWidget* window) : window_(window) {}
  std::optional<std::string> chooseFile(const std::string& start, const std::vector<std::string>& extensions) override;
  std::optional<std::string> chooseFolder(const std::string& start) override;

 private:
  QPointer<QWidget> window_;
};

// The system clock with QTimer timers.
class SystemClock : public Clock {
 public:
  std::time_t now() const override;
  std::unique_ptr<Timer> every(double seconds, std::function<void()> tick) override;
};

// Queued invocations on the application object: run in posting order after
// the current event.
class QueuedMainThread : public MainThreadQueue {
 public:
  void post(std::function<void()> work) override;
};

}  // namespace qvr::wizard
