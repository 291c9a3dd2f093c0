/*
 * Adapts a Qt widget tree to the page-set view. Each outlet is an object found by name under the
 * root and wrapped once, either in a QtControl that picks its behaviour by casting to the Qt class
 * or in an AbsentControl when no object has that name. Steps are the pages of a QStackedWidget
 * named tab. Operator actions reach the page logic through signal connections that share one
 * handler slot held weakly, so reports stop once the view is destroyed. The view hands its root to
 * the event loop for deletion.
 */
#include "apps/wizard/frame/qt_pages_view.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextEdit>

namespace qvr::wizard {
namespace {

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

// One Qt control behind the Control interface; the kind is found once.
class QtControl : public Control {
 public:
  // Keeps only a guarded pointer; once the object is destroyed, every cast yields null and each
  // call does nothing.
  explicit QtControl(QObject* object) : object_(object) {}

  // The casts are tried in order, so the first matching kind wins; a button group or any other
  // object that is not a widget reads as empty text.
  std::string text() const override {
    if (auto* label = as<QLabel>()) return label->text().toStdString();
    if (auto* edit = as<QLineEdit>()) return edit->text().toStdString();
    if (auto* edit = as<QTextEdit>()) return edit->toPlainText().toStdString();
    if (auto* button = as<QAbstractButton>()) return button->text().toStdString();
    if (auto* dialog = as<QDialog>()) return dialog->windowTitle().toStdString();
    return {};
  }
  void setText(const std::string& text) override {
    if (auto* label = as<QLabel>()) {
      label->setText(qs(text));
    } else if (auto* edit = as<QLineEdit>()) {
      edit->setText(qs(text));
    } else if (auto* edit = as<QTextEdit>()) {
      edit->setPlainText(qs(text));
    } else if (auto* button = as<QAbstractButton>()) {
      button->setText(qs(text));
    } else if (auto* dialog = as<QDialog>()) {
      dialog->setWindowTitle(qs(text));
    }
  }
  // A button group is not a widget: it reads as enabled when any of its buttons is, and setting it
  // reaches every button.
  bool isEnabled() const override {
    if (auto* widget = as<QWidget>()) return widget->isEnabled();
    if (auto* group = as<QButtonGroup>()) {
      for (auto* button : group->buttons()) {
        if (button->isEnabled()) return true;
      }
    }
    return false;
  }
  void setEnabled(bool enabled) override {
    if (auto* widget = as<QWidget>()) widget->setEnabled(enabled);
    if (auto* group = as<QButtonGroup>()) {
      for (auto* button : group->buttons()) button->setEnabled(enabled);
    }
  }
  bool isVisible() const override {
    // isHidden rather than isVisible, so a control on a page not shown now still reads as visible
    // unless it was hidden itself; a button group always reads as visible.
    if (auto* widget = as<QWidget>()) return !widget->isHidden();
    return true;
  }
  void setVisible(bool visible) override {
    auto* widget = as<QWidget>();
    if (widget == nullptr) return;
    // open() returns at once, so the page logic goes on while the panel shows; hiding closes it.
    if (auto* dialog = as<QDialog>()) {
      // An example panel: a window-modal sheet that the call does not wait for.
      if (visible) {
        dialog->setWindowModality(Qt::WindowModal);
        dialog->open();
      } else {
        dialog->close();
      }
      return;
    }
    // A hidden control keeps its place, as a transparent one would.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    widget->setVisible(visible);
  }
  bool isChecked() const override {
    if (auto* button = as<QAbstractButton>()) return button->isChecked();
    return false;
  }
  void setChecked(bool checked) override {
    auto* button = as<QAbstractButton>();
    if (button == nullptr) return;
    QButtonGroup* group = button->group();
    // Turning exclusivity off for a moment lets the radio go off, leaving none checked, and then
    // restores it.
    if (!checked && group != nullptr && group->exclusive()) {
      // An exclusive group refuses to turn its last radio off.
      group->setExclusive(false);
      button->setChecked(false);
      group->setExclusive(true);
      return;
    }
    button->setChecked(checked);
  }
  int selectedIndex() const override {
    // The row is the button's id in the group; Qt gives negative ids to buttons added without one,
    // and these also read as none.
    if (auto* group = as<QButtonGroup>()) return group->checkedId() < 0 ? -1 : group->checkedId();
    if (auto* combo = as<QComboBox>()) return combo->currentIndex();
    return -1;
  }
  void setSelectedIndex(int index) override {
    if (auto* group = as<QButtonGroup>()) {
      // An index that names a button checks it; an index below 0 clears the checked radio and
      // keeps the group's exclusivity as it was; any other index changes nothing.
      if (QAbstractButton* button = group->button(index)) {
        button->setChecked(true);
      } else if (index < 0 && group->checkedButton() != nullptr) {
        bool exclusive = group->exclusive();
        group->setExclusive(false);
        group->checkedButton()->setChecked(false);
        group->setExclusive(exclusive);
      }
    } else if (auto* combo = as<QComboBox>()) {
      // -1 leaves no item chosen; an index the pop-up lacks changes nothing.
      if (index >= -1 && index < combo->count()) combo->setCurrentIndex(index);
    }
  }
  int itemCount() const override {
    if (auto* combo = as<QComboBox>()) return combo->count();
    return 0;
  }
  void removeAllItems() override {
    if (auto* combo = as<QComboBox>()) combo->clear();
  }
  void addItem(const std::string& title, int64_t value) override {
    // The number rides as the item's data and is read back by itemValue; an index out of range
    // reads as an empty title or 0.
    if (auto* combo = as<QComboBox>()) combo->addItem(qs(title), QVariant::fromValue<qint64>(value));
  }
  std::string itemTitle(int index) const override {
    if (auto* combo = as<QComboBox>(); combo != nullptr && index >= 0 && index < combo->count()) {
      return combo->itemText(index).toStdString();
    }
    return {};
  }
  int64_t itemValue(int index) const override {
    if (auto* combo = as<QComboBox>(); combo != nullptr && index >= 0 && index < combo->count()) {
      return combo->itemData(index).toLongLong();
    }
    return 0;
  }
  void setImage(const std::string& name) override {
    // An empty or missing picture gives a null pixmap, which clears what was shown.
    if (auto* label = as<QLabel>()) label->setPixmap(bundleImage(name));
    if (auto* button = as<QAbstractButton>()) button->setIcon(QIcon(bundleImage(name)));
  }
  void scrollTo(ScrollEnd end) override {
    if (auto* area = as<QScrollArea>()) {
      QScrollBar* bar = area->verticalScrollBar();
      bar->setValue(end == ScrollEnd::kTop ? bar->minimum() : bar->maximum());
    }
  }

 private:
  template <class T>
  T* as() const {
    return qobject_cast<T*>(object_.data());
  }

  QPointer<QObject> object_;
};

// Stands in for an outlet the view lacks.
class AbsentControl : public Control {
 public:
  // Reads as disabled, hidden and empty, and ignores every change.
  std::string text() const override { return {}; }
  void setText(const std::string&) override {}
  bool isEnabled() const override { return false; }
  void setEnabled(bool) override {}
  bool isVisible() const override { return false; }
  void setVisible(bool) override {}
  bool isChecked() const override { return false; }
  void setChecked(bool) override {}
  int selectedIndex() const override { return -1; }
  void setSelectedIndex(int) override {}
  int itemCount() const override { return 0; }
  void removeAllItems() override {}
  void addItem(const std::string&, int64_t) override {}
  std::string itemTitle(int) const override { return {}; }
  int64_t itemValue(int) const override { return 0; }
  void setImage(const std::string&) override {}
  void scrollTo(ScrollEnd) override {}
};

// The root itself may be the outlet; otherwise the first object of that name anywhere below it is
// found, widget or not (a button group, for instance).
QObject* findOutlet(QWidget* root, std::string_view outlet) {
  if (root == nullptr) return nullptr;
  QString name = QString::fromUtf8(outlet.data(), static_cast<qsizetype>(outlet.size()));
  if (root->objectName() == name) return root;
  return root->findChild<QObject*>(name);
}

}  // namespace

QPixmap bundleImage(const std::string& name) {
  QPixmap picture;
  // Pictures come from the Qt resource prefix :/images/; an empty name skips the load, and a name
  // with no resource leaves the pixmap null.
  if (!name.empty()) picture.load(QStringLiteral(":/images/") + qs(name));
  return picture;
}

// The handler slot is shared so that the connections can hold it weakly; a root without a stacked
// widget named tab gives a view with the single step 0.
QtPagesView::QtPagesView(QWidget* root) : root_(root), handler_(std::make_shared<ActionHandler>()) {
  if (root != nullptr) tab_ = root->findChild<QStackedWidget*>(QStringLiteral("tab"));
}

QtPagesView::~QtPagesView() {
  // The view may go while one of its controls is still emitting the signal
  // that released the page set: the widgets go after that event.
  *handler_ = nullptr;
  if (root_ != nullptr) {
    // Unparenting and deleteLater put off the tree's deletion to the event loop, so the emitting
    // control outlives its signal.
    root_->hide();
    root_->setParent(nullptr);
    root_->deleteLater();
  }
}

Control& QtPagesView::control(std::string_view outlet) {
  // Wrappers are made once per name and cached, so the returned reference lasts as long as the
  // view, and a missing name warns only once.
  auto it = controls_.find(outlet);
  if (it != controls_.end()) return *it->second;
  QObject* object = findOutlet(root_, outlet);
  std::unique_ptr<Control> control;
  if (object != nullptr) {
    control = std::make_unique<QtControl>(object);
  } else {
    qWarning("page set view has no control named %.*s", static_cast<int>(outlet.size()), outlet.data());
    control = std::make_unique<AbsentControl>();
  }
  return *controls_.emplace(std::string(outlet), std::move(control)).first->second;
}

bool QtPagesView::hasControl(std::string_view outlet) const {
  return findOutlet(root_, outlet) != nullptr;
}

int QtPagesView::stepCount() const {
  return tab_ != nullptr ? tab_->count() : 1;
}

int QtPagesView::step() const {
  return tab_ != nullptr ? tab_->currentIndex() : 0;
}

void QtPagesView::selectStep(int step) {
  if (tab_ != nullptr && step >= 0 && step < tab_->count()) tab_->setCurrentIndex(step);
}

void QtPagesView::setActionHandler(ActionHandler handler) {
  // Signals are connected only when the slot held no handler; a later call just swaps the handler
  // that the existing connections run.
  bool first = !*handler_;
  *handler_ = std::move(handler);
  if (!first || root_ == nullptr) return;
  std::weak_ptr<ActionHandler> weak = handler_;
  auto report = [weak](const QString& outlet) {
    // Holds the handler while it runs: it may release this view.
    if (auto handler = weak.lock(); handler != nullptr && *handler) {
      // The copy survives if the handler replaces or clears itself while running; after the view
      // is gone, lock fails and nothing runs.
      ActionHandler run = *handler;
      run(outlet.toStdString());
    }
  };
  // Radios in a named group report through the group only.
  for (auto* group : root_->findChildren<QButtonGroup*>()) {
    if (group->objectName().isEmpty()) continue;
    QObject::connect(group, &QButtonGroup::idClicked, group, [report, group](int) { report(group->objectName()); });
  }
  for (auto* button : root_->findChildren<QAbstractButton*>()) {
    if (button->objectName().isEmpty()) continue;
    // Buttons in an unnamed group still report under their own names.
    if (button->group() != nullptr && !button->group()->objectName().isEmpty()) continue;
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [report, button](bool) { report(button->objectName()); });
  }
  for (auto* combo : root_->findChildren<QComboBox*>()) {
    if (combo->objectName().isEmpty()) continue;
    // activated and textEdited fire only on the operator's changes, not on setCurrentIndex or
    // setText, and setChecked sends no clicked, so changes made through Control never run the
    // handler.
    QObject::connect(combo, &QComboBox::activated, combo, [report, combo](int) { report(combo->objectName()); });
  }
  for (auto* edit : root_->findChildren<QLineEdit*>()) {
    if (edit->objectName().isEmpty()) continue;
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [report, edit](const QString&) { report(edit->objectName()); });
  }
}

}  // namespace qvr::wizard
