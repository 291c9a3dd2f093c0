/*
 * Builds the wizard window's widgets and adapts them to WizardWindow. QtHostView lays out one
 * pages widget at a time inside the host widget. QtWizardWindow puts the host above a row of four
 * buttons and routes each button's clicked signal to the press handler with its ButtonBit.
 * button() maps a bit to its QPushButton and is the only lookup behind the enabled and visible
 * accessors, so unknown bits are ignored on set and read as false on get.
 */
#include "apps/wizard/frame/qt_wizard_window.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "apps/wizard/frame/qt_pages_view.h"
#include "apps/wizard/frame/wizard_pages.h"

namespace qvr::wizard {

// The layout goes on host with no margins, so the shown pages widget fills it.
QtHostView::QtHostView(QWidget* host) : host_(host), layout_(new QVBoxLayout(host)) {
  layout_->setContentsMargins(0, 0, 0, 0);
}

void QtHostView::show(PagesView* view) {
  // The old widget is detached, not deleted here, so the next show can take a different page set's
  // widget.
  if (shown_ != nullptr) {
    layout_->removeWidget(shown_);
    shown_->hide();
    shown_->setParent(nullptr);
    shown_ = nullptr;
  }
  // Only a QtPagesView with a live widget is shown; any other view, or null, leaves the host
  // empty.
  auto* pages = dynamic_cast<QtPagesView*>(view);
  if (pages == nullptr || pages->widget() == nullptr) return;
  shown_ = pages->widget();
  layout_->addWidget(shown_);
  shown_->show();
}

QtWizardWindow::QtWizardWindow(QWidget* parent)
    : QWidget(parent),
      host_(new QWidget(this)),
      close_(new QPushButton(this)),
      back_(new QPushButton(this)),
      next_(new QPushButton(this)),
      finish_(new QPushButton(this)) {
  // Fixed object names let findChild reach each widget by name.
  host_.widget()->setObjectName(QStringLiteral("view"));
  close_->setObjectName(QStringLiteral("btnClose"));
  back_->setObjectName(QStringLiteral("btnBack"));
  next_->setObjectName(QStringLiteral("btnNext"));
  finish_->setObjectName(QStringLiteral("btnFinish"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(close_);
  // The stretch keeps Close at the left and pushes the other three buttons to the right.
  buttons->addStretch(1);
  buttons->addWidget(back_);
  buttons->addWidget(next_);
  buttons->addWidget(finish_);
  auto* layout = new QVBoxLayout(this);
  // Stretch factor 1 gives the host all extra height; the button row keeps its own size.
  layout->addWidget(host_.widget(), 1);
  layout->addLayout(buttons);
  for (int bit : {kButtonClose, kButtonBack, kButtonNext, kButtonFinish}) {
    // Each lambda captures its own bit, and press_ is read at click time. A handler set after
    // construction therefore still receives presses, and with none set clicks are ignored.
    connect(button(bit), &QPushButton::clicked, this, [this, bit] {
      if (press_) press_(bit);
    });
  }
}

QPushButton* QtWizardWindow::button(int button) const {
  switch (button) {
    case kButtonClose:
      return close_;
    case kButtonBack:
      return back_;
    case kButtonNext:
      return next_;
    case kButtonFinish:
      return finish_;
    default:
      return nullptr;
  }
}

void QtWizardWindow::setButtonEnabled(int bit, bool enabled) {
  // Only the single values 1, 2, 4 and 8 match. A combined mask such as 3 is ignored.
  if (auto* b = button(bit)) b->setEnabled(enabled);
}

bool QtWizardWindow::isButtonEnabled(int bit) const {
  auto* b = button(bit);
  return b != nullptr && b->isEnabled();
}

void QtWizardWindow::setButtonVisible(int bit, bool visible) {
  if (auto* b = button(bit)) b->setVisible(visible);
}

bool QtWizardWindow::isButtonVisible(int bit) const {
  auto* b = button(bit);
  // isHidden reads the button's own flag, so a button set visible counts as visible even while the
  // window is hidden.
  return b != nullptr && !b->isHidden();
}

void QtWizardWindow::setButtonTitles(const QString& close, const QString& back, const QString& next,
                                     const QString& finish) {
  close_->setText(close);
  back_->setText(back);
  next_->setText(next);
  finish_->setText(finish);
}

}  // namespace qvr::wizard
