/*
 * Builds a maintenance wizard sheet over recording services and host, with the program's shared
 * sheet state reset before and after each walk so no walk sees another's leftovers. The sheet
 * reports through a single callback: negative numbers are taken as page-set ids and the rest as
 * button masks. open() builds a page set from the factory table and hands it to the sheet;
 * controls are then reached through the page set's Qt view by outlet name. Alert codes are read
 * back from the informative texts the recording alerts keep.
 */
#include "tests/apps/maintenance/adjust/adjust_walk_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "apps/maintenance/app/page_sets.h"
#include "apps/maintenance/frame/qt_pages_view.h"
#include "tests/support/qt_application.h"

namespace qvr::test {

AdjustWalk::AdjustWalk(bool demo, uint32_t machineType)
    : sheet_(
          host_, [this](int n) { (n < 0 ? pagesId_ : mask_) = n; }, services_.services()) {
  ensureQtApplication();
  mainte::NSWizardSheet::resetStateForTest();
  sheet_.setDemoMode(demo);
  sheet_.setMachineType(machineType);
}

AdjustWalk::~AdjustWalk() {
  // The pages are detached before the shared state is reset again.
  sheet_.setPages(nullptr);
  mainte::NSWizardSheet::resetStateForTest();
}

void AdjustWalk::open(int pagesId) {
  pages_ = mainte::pageSetFactory(pagesId)({});
  // Cleared so pagesIdReported() shows only ids reported by this page set.
  pagesId_ = 0;
  sheet_.setPages(pages_);
}

QWidget* AdjustWalk::root() {
  // Depends on the page set's view being a QtPagesView, whose widget holds the outlets.
  return static_cast<wizard::QtPagesView&>(pages_->view()).widget();
}

void AdjustWalk::click(const std::string& outlet) {
  auto* button = root()->findChild<QAbstractButton*>(QString::fromStdString(outlet));
  // A missing outlet throws with its name instead of leaving the test to dereference null.
  if (button == nullptr) throw std::runtime_error("no button " + outlet);
  button->click();
}

QLineEdit* AdjustWalk::field(const std::string& outlet) {
  return root()->findChild<QLineEdit*>(QString::fromStdString(outlet));
}

void AdjustWalk::type(const std::string& outlet, const std::string& text) {
  QLineEdit* edit = field(outlet);
  // Selecting everything first makes typed characters replace the old text; with empty text a
  // Backspace deletes the selection.
  edit->selectAll();
  if (text.empty()) {
    QTest::keyClick(edit, Qt::Key_Backspace);
  } else {
    // Key events carrying the characters, so that any width can be typed.
    for (QChar ch : QString::fromStdString(text)) {
      // Each event carries its character as text with Key_unknown, so characters without a key
      // code can be typed.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(edit, &press);
    }
  }
}

std::vector<int> AdjustWalk::alertCodes() const {
  std::vector<int> codes;
  for (const auto& alert : services_.alerts.shown) {
    // Example: "Error code : -211" leaves " -211" after the colon, and stoi skips the space to
    // give -211; a text without a colon is parsed whole, since npos + 1 wraps to 0.
    codes.push_back(std::stoi(alert.informative.substr(alert.informative.find(':') + 1)));
  }
  return codes;
}

}  // namespace qvr::test
