/*
 * Implements PagesWindow. Building one first switches the process to UTC and makes the Qt
 * application, then builds the window and a maintenance WizardSheet on its host view, using the
 * recording services and a manual clock. The sheet's report callback puts negative numbers into
 * the page-set ids and all others into the button masks. Helpers find named child widgets and
 * drive them with QTest key and click events, and alerts are read back from the recording
 * services.
 */
#include "pages_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <cstdlib>
#include <ctime>

#include "apps/maintenance/sheet/wizard_sheet.h"
#include "apps/wizard/printer/printer_wrapper.h"
#include "tests/support/qt_application.h"

namespace qvr::test {

namespace {
// The clock labels show local time: tests run in UTC.
bool useUtc() {
  setenv("TZ", "UTC", 1);
  tzset();
  ensureQtApplication();
  return true;
}
}  // namespace

// The comma expression runs useUtc before window_ is built, because members are built in
// declaration order and the window needs the Qt application to exist.
PagesWindow::PagesWindow(std::time_t now) : window_((useUtc(), nullptr)) {
  services_.clock = wizard::ManualClock(now);
  sheet_ = std::make_unique<mainte::WizardSheet>(
      window_.hostView(),
      [this](int n) {
        if (n < 0) {
          ids_.push_back(n);
        } else {
          masks_.push_back(n);
        }
      },
      services_.services());
  window_.show();
}

PagesWindow::~PagesWindow() {
  // Resetting the sheet in the body, before any member is destroyed, keeps masks_ and ids_ alive
  // for as long as the sheet's callback can still write to them.
  sheet_.reset();
}

void PagesWindow::show(std::shared_ptr<wizard::NSWizardPages> pages) {
  sheet_->setPages(std::move(pages));
}

std::string PagesWindow::text(const char* outlet) {
  if (auto* edit = find<QLineEdit>(outlet)) return edit->text().toStdString();
  if (auto* label = find<QLabel>(outlet)) return label->text().toStdString();
  // A missing widget yields a text naming the outlet, so a failed comparison shows which one was
  // absent.
  return "<no " + std::string(outlet) + ">";
}

void PagesWindow::type(const char* outlet, const char* keys) {
  QTest::keyClicks(find<QLineEdit>(outlet), keys);
}

void PagesWindow::retype(const char* outlet, const char* keys) {
  QLineEdit* field = find<QLineEdit>(outlet);
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, keys);
}

void PagesWindow::confirm(const char* outlet) {
  QTest::keyClick(find<QLineEdit>(outlet), Qt::Key_Return);
}

void PagesWindow::click(const char* outlet) {
  find<QAbstractButton>(outlet)->click();
}

int PagesWindow::mask() const {
  return masks_.empty() ? -100 : masks_.back();
}

std::vector<std::string> PagesWindow::alerts() const {
  std::vector<std::string> out;
  for (const auto& a : services_.alerts.shown) out.push_back(a.message + "|" + a.informative);
  return out;
}

void demoMode(bool on) {
  mainte::NSWizardSheet::resetStateForTest();
  // The reset clears earlier sheet state before the mode is set, so the outcome does not depend on
  // earlier tests in the process.
  mainte::NSWizardSheet().setDemoMode(on);
}

}  // namespace qvr::test
