// The small outside facilities of the wizard frame, each behind an interface
// so that page-set logic runs in tests without blocking: the error alert,
// quitting, the keyboard modifiers of the event being handled, the file and
// folder chooser, the clock with its repeating timers, and the main-thread
// queue that defers button masks. qt_services.h holds the Qt forms,
// recording_doubles.h the recording test doubles.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvr::wizard {

// A critical alert as a sheet on the wizard window; returns at once, the
// operator dismisses it later.
class AlertSink {
 public:
  virtual ~AlertSink() = default;
  virtual void showCritical(const std::string& message, const std::string& informative) = 0;
};

// Ends the application after the current event.
class Quitter {
 public:
  virtual ~Quitter() = default;
  virtual void quit() = 0;
};

// Keyboard modifiers held during the event being handled.
enum Modifier : int { kModifierShift = 1, kModifierControl = 2 };

class ModifierState {
 public:
  virtual ~ModifierState() = default;
  // Returns a combination of Modifier bits.
  virtual int modifiers() const = 0;
};

// Open panels. Each returns the chosen path, nothing when the operator
// cancelled.
class FileChooser {
 public:
  virtual ~FileChooser() = default;
  // One existing file (no folders, no multiple choice) whose extension is
  // one of `extensions` (without the dot; empty allows any), starting at the
  // folder of `start`.
  virtual std::optional<std::string> chooseFile(const std::string& start,
                                                const std::vector<std::string>& extensions) = 0;
  // One existing folder, starting at `start`.
  virtual std::optional<std::string> chooseFolder(const std::string& start) = 0;
};

// A repeating timer; destroying it stops it.
class Timer {
 public:
  virtual ~Timer() = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Returns the current time, seconds since 1970.
  virtual std::time_t now() const = 0;
  // Calls `tick` every `seconds` on the main thread until the returned timer
  // is destroyed (the caller owns it).
  virtual std::unique_ptr<Timer> every(double seconds, std::function<void()> tick) = 0;
};

// Runs work on the main thread after the current event; work posted earlier
// runs earlier.
class MainThreadQueue {
 public:
  virtual ~MainThreadQueue() = default;
  virtual void post(std::function<void()> work) = 0;
};

// Returns the IDS_ key of an error code's alert text, empty when the code has
// none. Each application chooses its own table.
using AlertKeyFunction = std::function<std::string(int code)>;

// What the frame and its page sets reach through the sheet. Every pointer is
// set; the owner outlives the sheet.
struct FrameServices {
  AlertSink* alerts = nullptr;
  Quitter* quitter = nullptr;
  ModifierState* modifiers = nullptr;
  FileChooser* files = nullptr;
  Clock* clock = nullptr;
  MainThreadQueue* queue = nullptr;
  AlertKeyFunction alertKey;
};

}  // namespace qvr::wizard
