// A wizard window for one settings page set, offscreen: the frame's sheet
// with recording alerts, a manual clock and a scripted folder chooser, and
// the button masks and page-set ids the page set reports.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "apps/maintenance/pages/wizard_sheet.h"
#include "apps/wizard/frame/qt_wizard_window.h"
#include "apps/wizard/frame/recording_doubles.h"

namespace qvr::test {

class PagesWindow {
 public:
  // The clock starts at `now` in a UTC time zone.
  explicit PagesWindow(std::time_t now = 1797284759);  // 2026-12-14 21:45:59
  ~PagesWindow();

  void show(std::shared_ptr<wizard::NSWizardPages> pages);
  wizard::NSWizardPages& pages() { return *sheet_->pages(); }
  int step() { return pages().page(); }

  template <class W>
  W* find(const char* outlet) {
    return window_.hostWidget()->findChild<W*>(outlet);
  }
  std::string text(const char* outlet);
  // Types into a field as the operator would (textEdited fires per key).
  void type(const char* outlet, const char* keys);
  // Empties a field and types `keys`.
  void retype(const char* outlet, const char* keys);
  // Presses Return in a field.
  void confirm(const char* outlet);
  void click(const char* outlet);

  void next() { sheet_->actionNextButton(); }
  void back() { sheet_->actionBackButton(); }
  // The last button mask reported, -100 before any.
  int mask() const;
  // Page-set ids reported (negative callbacks).
  const std::vector<int>& ids() const { return ids_; }
  // The alerts shown so far, as "message|informative".
  std::vector<std::string> alerts() const;
  void clearAlerts() { services_.alerts.shown.clear(); }

  wizard::RecordingServices& services() { return services_; }

 private:
  wizard::RecordingServices services_;
  wizard::QtWizardWindow window_;
  std::unique_ptr<mainte::WizardSheet> sheet_;
  std::vector<int> masks_;
  std::vector<int> ids_;
};

// Switches demonstration mode on (or off) for the process.
void demoMode(bool on);

}  // namespace qvr::test
