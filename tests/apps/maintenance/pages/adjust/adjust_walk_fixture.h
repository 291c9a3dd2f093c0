// The maintenance utility with its window's buttons as flags, for walks
// through the adjustment page sets: tasks are chosen on the main page and
// entered with its Next, as the operator does; buttons are pressed through
// the AppDelegate; controls are clicked on the page sets' Qt views; the
// buttons are read after the deferred button reports have run.
#pragma once

#include <QAbstractButton>
#include <QLineEdit>
#include <memory>
#include <string>
#include <vector>

#include "apps/maintenance/app/app_delegate.h"
#include "apps/wizard/frame/recording_doubles.h"

namespace qvr::test {

// Type masks of a machine with special ink (the virtual printer's) and
// without (the model bit missing).
inline constexpr uint32_t kSpecialMachine = 0x40000100;
inline constexpr uint32_t kPlainMachine = 0x40000000;

class AdjustWalk {
 public:
  // Starts the utility with demonstration mode as given and the main page
  // offering one printer of that name and type mask, already chosen.
  AdjustWalk(bool demo, uint32_t machineType, const std::string& printer = "Virtual Printer");
  ~AdjustWalk();

  // Returns to the main page (when a task is shown), chooses task `pagesId`
  // and presses Next: a new page set from the page-set table.
  void open(int pagesId);
  // The operator picks another printer on the main page.
  void choosePrinter(const std::string& name, uint32_t machineType);
  bool onMainPage();

  wizard::NSWizardPages& pages() { return *app_->sheet().pages(); }
  wizard::Control& control(const std::string& outlet) { return pages().control(outlet); }
  int step() { return pages().page(); }
  void next() { app_->pushNext(); }
  void back() { app_->pushBack(); }
  // Clicks a button, check box or radio cell as the operator would.
  void click(const std::string& outlet);
  // The operator types `text` into a field, replacing what it holds.
  void type(const std::string& field, const std::string& text);
  QLineEdit* field(const std::string& outlet);
  // The widget of any outlet of the shown page set, null when it has none.
  QWidget* widget(const std::string& outlet);
  // The operator picks item `index` of a pop-up.
  void choose(const std::string& popup, int index);

  // The enabled buttons, once the deferred reports have run.
  int mask();
  // Codes of the alerts shown, from their informative texts.
  std::vector<int> alertCodes() const;
  void clearAlerts() { services_.alerts.shown.clear(); }

  // The sheet's printer operations and state.
  mainte::WizardSheet& printer() { return app_->sheet(); }

 private:
  QWidget* root();

  wizard::RecordingServices services_;
  wizard::RecordingWindow window_;
  wizard::RecordingView* main_ = nullptr;
  std::unique_ptr<mainte::AppDelegate> app_;
};

}  // namespace qvr::test
