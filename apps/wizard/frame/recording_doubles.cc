/*
 * Implements the recording doubles' behaviour beyond stored fields. RecordingControl keeps its
 * selection consistent with its items. RecordingView creates controls on first lookup and forwards
 * operate() to the action handler. ScriptedFileChooser pops answers in order. ManualClock keeps
 * its timers in a shared list that advance() walks once per second, and ManualQueue drains posted
 * work. RecordingWindow reads its buttons from a map in which a button never set is disabled but
 * visible.
 */
#include "apps/wizard/frame/recording_doubles.h"

#include <algorithm>

namespace qvr::wizard {

void RecordingControl::setSelectedIndex(int index) {
  // A pop-up button keeps its choice for an index it lacks; -1 clears the
  // choice of either kind; a matrix takes any row.
  if (!items_.empty() && (index < -1 || index >= itemCount())) return;
  selected_ = index;
}

void RecordingControl::removeAllItems() {
  items_.clear();
  selected_ = -1;
}

void RecordingControl::addItem(const std::string& title, int64_t value) {
  items_.emplace_back(title, value);
  // The first item added to an unselected control becomes selected, also after removeAllItems;
  // later items keep the choice.
  if (selected_ < 0) selected_ = 0;
}

std::string RecordingControl::itemTitle(int index) const {
  // An index outside the items gives an empty title here and 0 from itemValue.
  return index >= 0 && index < itemCount() ? items_[index].first : std::string();
}

int64_t RecordingControl::itemValue(int index) const {
  return index >= 0 && index < itemCount() ? items_[index].second : 0;
}

ViewFactory RecordingView::factory(int steps, RecordingView** made) {
  // The lambda copies `made`, so the pointer must stay valid until the factory runs. Each call
  // overwrites *made with the newest view.
  return [steps, made]() {
    auto view = std::make_unique<RecordingView>(steps);
    if (made != nullptr) *made = view.get();
    return view;
  };
}

RecordingControl& RecordingView::at(std::string_view outlet) {
  auto it = controls_.find(outlet);
  // A missing outlet gets a fresh default control, so at() never fails, and hasControl reports
  // true for that outlet afterwards.
  if (it == controls_.end()) it = controls_.emplace(std::string(outlet), std::make_unique<RecordingControl>()).first;
  return *it->second;
}

bool RecordingView::hasControl(std::string_view outlet) const {
  return controls_.find(outlet) != controls_.end();
}

void RecordingView::selectStep(int step) {
  // Steps outside the table are ignored: with 3 steps, both 3 and -1 leave the step as it is.
  if (step >= 0 && step < steps_) step_ = step;
}

void RecordingView::operate(std::string_view outlet) {
  ActionHandler handler = handler_;  // the action may release this view
  if (handler) handler(outlet);
}

std::optional<std::string> ScriptedFileChooser::chooseFile(const std::string& start,
                                                           const std::vector<std::string>& extensions) {
  requests.push_back({false, start, extensions});
  return nextAnswer();
}

std::optional<std::string> ScriptedFileChooser::chooseFolder(const std::string& start) {
  requests.push_back({true, start, {}});
  return nextAnswer();
}

std::optional<std::string> ScriptedFileChooser::nextAnswer() {
  // The request is already recorded, so an empty script still shows what was asked, and it answers
  // as a cancel.
  if (answers.empty()) return std::nullopt;
  auto answer = answers.front();
  answers.pop_front();
  return answer;
}

struct ManualClock::Entry {
  double period;
  double due;
  std::function<void()> tick;
  bool running = true;
};

class ManualClock::ManualTimer : public Timer {
 public:
  explicit ManualTimer(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
  // Destroying the handle only marks the entry stopped; advance() removes it from the list later.
  ~ManualTimer() override { entry_->running = false; }

 private:
  std::shared_ptr<Entry> entry_;
};

std::unique_ptr<Timer> ManualClock::every(double seconds, std::function<void()> tick) {
  // The first tick is due one period after now: at now 10 with period 2, the first tick is due at
  // 12.
  auto entry = std::make_shared<Entry>(Entry{seconds, static_cast<double>(now_) + seconds, std::move(tick)});
  timers_->push_back(entry);
  return std::make_unique<ManualTimer>(entry);
}

void ManualClock::advance(int seconds) {
  for (int i = 0; i < seconds; ++i) {
    ++now_;
    // A tick may stop or start timers: walk a copy, skip stopped ones.
    auto timers = *timers_;
    for (auto& entry : timers) {
      // A period shorter than a second fires several times per second: period 0.5 due at 10.5
      // fires twice at now 11, leaving due at 11.5. A period of zero or less never fires, so this
      // loop cannot spin.
      while (entry->running && entry->period > 0 && entry->due <= static_cast<double>(now_)) {
        entry->due += entry->period;
        auto tick = entry->tick;
        tick();
      }
    }
    // Stopped entries are pruned after each second, including those stopped by a tick.
    std::erase_if(*timers_, [](const auto& entry) { return !entry->running; });
  }
}

int ManualClock::running() const {
  return static_cast<int>(std::count_if(timers_->begin(), timers_->end(), [](const auto& e) { return e->running; }));
}

int ManualQueue::runPending() {
  int ran = 0;
  while (!pending_.empty()) {
    // Work is popped before it runs, so work it posts lands at the back and also runs in this
    // call.
    auto work = std::move(pending_.front());
    pending_.pop_front();
    work();
    ++ran;
  }
  return ran;
}

bool RecordingWindow::isButtonEnabled(int button) const {
  auto it = buttons_.find(button);
  // A button never set reads as disabled.
  return it != buttons_.end() && it->second.first;
}

bool RecordingWindow::isButtonVisible(int button) const {
  auto it = buttons_.find(button);
  // A button never set reads as visible.
  return it == buttons_.end() || it->second.second;
}

int RecordingWindow::enabledMask() const {
  int mask = 0;
  for (const auto& [button, state] : buttons_) {
    // The keys are ButtonBit values, so OR-ing them builds the mask: Close and Next enabled give
    // 1|4 = 5.
    if (state.first) mask |= button;
  }
  return mask;
}

}  // namespace qvr::wizard
