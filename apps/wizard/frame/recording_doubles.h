// In-memory forms of the frame's interfaces for tests: they keep what was
// set and record what was asked, so page-set logic runs without widgets and
// nothing blocks. Page-set tests build a RecordingView for their page set and
// a RecordingServices bundle for the sheet.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/wizard/frame/controls.h"
#include "apps/wizard/frame/services.h"
#include "apps/wizard/frame/wizard_window.h"

namespace qvr::wizard {

// A control that keeps every value it is given. Tests read and set the
// fields directly to stand in for the operator.
class RecordingControl : public Control {
 public:
  std::string text_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
  int selected_ = -1;
  std::vector<std::pair<std::string, int64_t>> items_;
  std::string image_;  // name of the picture last set
  std::optional<ScrollEnd> scrolled_;

  std::string text() const override { return text_; }
  void setText(const std::string& text) override { text_ = text; }
  bool isEnabled() const override { return enabled_; }
  void setEnabled(bool enabled) override { enabled_ = enabled; }
  bool isVisible() const override { return visible_; }
  void setVisible(bool visible) override { visible_ = visible; }
  bool isChecked() const override { return checked_; }
  void setChecked(bool checked) override { checked_ = checked; }
  int selectedIndex() const override { return selected_; }
  void setSelectedIndex(int index) override;
  int itemCount() const override { return static_cast<int>(items_.size()); }
  void removeAllItems() override;
  void addItem(const std::string& title, int64_t value) override;
  std::string itemTitle(int index) const override;
  int64_t itemValue(int index) const override;
  void setImage(const std::string& name) override { image_ = name; }
  void scrollTo(ScrollEnd end) override { scrolled_ = end; }
};

// A page set's view with `steps` tab items whose controls appear on first
// use. operate() stands in for the operator: it runs the action handler as
// a click, choice or edit would.
class RecordingView : public PagesView {
 public:
  explicit RecordingView(int steps) : steps_(steps) {}
  // Returns a factory making RecordingViews of `steps` steps; each view made
  // is also stored in *made (when given) so the test can reach it.
  static ViewFactory factory(int steps, RecordingView** made = nullptr);

  RecordingControl& at(std::string_view outlet);
  Control& control(std::string_view outlet) override { return at(outlet); }
  bool hasControl(std::string_view outlet) const override;
  int stepCount() const override { return steps_; }
  int step() const override { return step_; }
  void selectStep(int step) override;
  void setActionHandler(ActionHandler handler) override { handler_ = std::move(handler); }
  // Runs the action handler for `outlet`.
  void operate(std::string_view outlet);

 private:
  int steps_;
  int step_ = 0;
  std::map<std::string, std::unique_ptr<RecordingControl>, std::less<>> controls_;
  ActionHandler handler_;
};

// Host view that remembers what it shows and how often it changed.
class RecordingHost : public HostView {
 public:
  PagesView* shown = nullptr;
  int changes = 0;
  void show(PagesView* view) override {
    shown = view;
    ++changes;
  }
};

struct RecordedAlert {
  std::string message;
  std::string informative;
};

class RecordingAlerts : public AlertSink {
 public:
  std::vector<RecordedAlert> shown;
  void showCritical(const std::string& message, const std::string& informative) override {
    shown.push_back({message, informative});
  }
};

class RecordingQuitter : public Quitter {
 public:
  int quits = 0;
  void quit() override { ++quits; }
};

class FixedModifiers : public ModifierState {
 public:
  int held = 0;  // Modifier bits
  int modifiers() const override { return held; }
};

// Answers the open panels from scripted answers in order (nothing when the
// script is empty, as a cancel) and records each request.
class ScriptedFileChooser : public FileChooser {
 public:
  struct Request {
    bool folder;
    std::string start;
    std::vector<std::string> extensions;
  };
  std::deque<std::optional<std::string>> answers;
  std::vector<Request> requests;
  std::optional<std::string> chooseFile(const std::string& start, const std::vector<std::string>& extensions) override;
  std::optional<std::string> chooseFolder(const std::string& start) override;

 private:
  std::optional<std::string> nextAnswer();
};

// A clock that moves only when told; advance() fires due timers in order.
class ManualClock : public Clock {
 public:
  explicit ManualClock(std::time_t start = 0) : now_(start) {}
  std::time_t now() const override { return now_; }
  std::unique_ptr<Timer> every(double seconds, std::function<void()> tick) override;
  // Moves the clock on by whole seconds, firing each running timer once per
  // elapsed period.
  void advance(int seconds);
  // Returns the number of running timers.
  int running() const;

 private:
  struct Entry;
  class ManualTimer;
  std::time_t now_;
  std::shared_ptr<std::vector<std::shared_ptr<Entry>>> timers_ =
      std::make_shared<std::vector<std::shared_ptr<Entry>>>();
};

// Keeps posted work until the test runs it.
class ManualQueue : public MainThreadQueue {
 public:
  void post(std::function<void()> work) override { pending_.push_back(std::move(work)); }
  // Runs the pending work in order, also work posted meanwhile; returns how
  // much ran.
  int runPending();
  std::size_t pending() const { return pending_.size(); }

 private:
  std::deque<std::function<void()>> pending_;
};

// A window whose buttons are plain flags; its host view records.
class RecordingWindow : public WizardWindow {
 public:
  RecordingHost host;
  HostView& hostView() override { return host; }
  void setButtonEnabled(int button, bool enabled) override { buttons_[button].first = enabled; }
  bool isButtonEnabled(int button) const override;
  void setButtonVisible(int button, bool visible) override { buttons_[button].second = visible; }
  bool isButtonVisible(int button) const override;
  // Returns the mask of the enabled buttons.
  int enabledMask() const;

 private:
  std::map<int, std::pair<bool, bool>> buttons_;
};

// Every recording service in one bundle; services() points at them.
struct RecordingServices {
  RecordingAlerts alerts;
  RecordingQuitter quitter;
  FixedModifiers modifiers;
  ScriptedFileChooser files;
  ManualClock clock;
  ManualQueue queue;
  // The alert key of every code; empty gives an empty message.
  AlertKeyFunction alertKey = [](int) { return std::string(); };

  FrameServices services() {
    return FrameServices{
        &alerts, &quitter, &modifiers, &files, &clock, &queue, [this](int code) { return alertKey(code); }};
  }
};

}  // namespace qvr::wizard
