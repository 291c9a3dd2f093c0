/*
 * Drives the maintenance utility the way an operator does, through an AppDelegate wired to
 * recording doubles. The window records which buttons are enabled, the view factory keeps the main
 * page's view, and the services record alerts and queue deferred work. A walk starts the app,
 * offers and picks one printer on the main page, and enters the main pages. open() then selects a
 * task by its menu position and presses Next, and the other helpers find widgets by object name
 * under the shown page set's Qt view. Because button reports are deferred, mask() drains the queue
 * before it reads the window.
 */
#include "tests/apps/maintenance/pages/adjust/adjust_walk_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <algorithm>
#include <array>
#include <stdexcept>

#include "apps/wizard/frame/qt_pages_view.h"
#include "tests/support/qt_application.h"

namespace qvr::test {
namespace {

// The page-set ids of the main page's task list, in menu order.
constexpr std::array<int, 11> kMenuIds{-2, -3, -4, -5, -6, -7, -11, -12, -8, -9, -10};

}  // namespace

AdjustWalk::AdjustWalk(bool demo, uint32_t machineType, const std::string& printer) {
  ensureQtApplication();
  // The sheet's shared state is reset so that masks from an earlier walk do not carry over.
  mainte::NSWizardSheet::resetStateForTest();
  app_ =
      std::make_unique<mainte::AppDelegate>(window_, services_.services(), wizard::RecordingView::factory(1, &main_));
  app_->sheet().setDemoMode(demo);
  app_->applicationDidFinishLaunching();
  // Work deferred during launch runs before the printer is chosen.
  services_.queue.runPending();
  // The printer is chosen once, as on a first visit of the main page, so
  // that masks a test sets before opening a task belong to it.
  choosePrinter(printer, machineType);
  app_->pushNext();
  app_->setWizardPages(wizard::kMainPagesId);
}

AdjustWalk::~AdjustWalk() {
  // The delegate is destroyed first, then the shared state is reset for the next walk.
  app_.reset();
  mainte::NSWizardSheet::resetStateForTest();
}

void AdjustWalk::choosePrinter(const std::string& name, uint32_t machineType) {
  // The printer pop-up lives on the main page, so a shown task is left first.
  if (!onMainPage()) app_->setWizardPages(wizard::kMainPagesId);
  wizard::Control& popup = main_->control("popupPrinter");
  popup.removeAllItems();
  popup.addItem(name, machineType);
  popup.setSelectedIndex(0);
}

bool AdjustWalk::onMainPage() {
  return app_->sheet().pages() == app_->mainPages();
}

void AdjustWalk::open(int pagesId) {
  if (!onMainPage()) app_->setWizardPages(wizard::kMainPagesId);
  // The menu index is the position of pagesId in kMenuIds.
  const auto* it = std::find(kMenuIds.begin(), kMenuIds.end(), pagesId);
  app_->mainPages()->selectMenuIndex(static_cast<int>(it - kMenuIds.begin()));
  app_->pushNext();
  // If Next leaves the main page shown, the task did not open and the walk stops with an
  // exception.
  if (onMainPage()) throw std::runtime_error("task " + std::to_string(pagesId) + " was not shown");
}

QWidget* AdjustWalk::root() {
  return static_cast<wizard::QtPagesView&>(pages().view()).widget();
}

void AdjustWalk::click(const std::string& outlet) {
  auto* button = root()->findChild<QAbstractButton*>(QString::fromStdString(outlet));
  if (button == nullptr) throw std::runtime_error("no button " + outlet);
  button->click();
}

QLineEdit* AdjustWalk::field(const std::string& outlet) {
  // Returns null when the shown page set has no line edit of that object name.
  return root()->findChild<QLineEdit*>(QString::fromStdString(outlet));
}

QWidget* AdjustWalk::widget(const std::string& outlet) {
  return root()->findChild<QWidget*>(QString::fromStdString(outlet));
}

void AdjustWalk::choose(const std::string& popup, int index) {
  auto* combo = root()->findChild<QComboBox*>(QString::fromStdString(popup));
  if (combo == nullptr) throw std::runtime_error("no pop-up " + popup);
  combo->setCurrentIndex(index);
  // What the pop-up reports when the operator picks an item.
  emit combo->activated(index);
}

void AdjustWalk::type(const std::string& outlet, const std::string& text) {
  QLineEdit* edit = field(outlet);
  // Selecting everything first makes the typed text replace the old contents; with no text, one
  // Backspace erases the selection.
  edit->selectAll();
  if (text.empty()) {
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(edit, &erase);
    return;
  }
  // Key events carrying the characters, so that any width can be typed.
  for (QChar ch : QString::fromStdString(text)) {
    // Key_unknown with the character as the event text lets the field insert characters that no
    // key code names, such as full-width ones.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(edit, &press);
  }
}

int AdjustWalk::mask() {
  // Button reports are deferred, so running the queue first brings the window's mask up to date.
  services_.queue.runPending();
  return window_.enabledMask();
}

std::vector<int> AdjustWalk::alertCodes() const {
  std::vector<int> codes;
  for (const auto& alert : services_.alerts.shown) {
    // The code is the integer after the first ':' of the informative text; with no ':', find gives
    // npos and npos + 1 wraps to 0, so the whole text is parsed.
    codes.push_back(std::stoi(alert.informative.substr(alert.informative.find(':') + 1)));
  }
  return codes;
}

}  // namespace qvr::test
