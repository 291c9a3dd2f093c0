// Qt widgets behind the core's control interfaces.
#include "dialog/qt/widget_layout.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "dialog/core/advanced_setting.h"
#include "dialog/core/panel_layouts.h"
#include "dialog/core/text_numbers.h"

namespace qvr::dialog {
namespace {

QString qText(const std::string& text) {
  // Decodes as UTF-8 with the explicit length, so the whole std::string is taken.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string stdText(const QString& text) {
  return text.toStdString();
}

// The one colour dialog all colour wells share, non-modal.
QPointer<QColorDialog>& sharedColourDialog() {
  // One for the process; QPointer turns null if the dialog is ever deleted, so callers test it
  // before use.
  static QPointer<QColorDialog> dialog;
  return dialog;
}

// What every widget control shares: the widget, its outlet, the panel's
// action and its own enabled and hidden state (a child of a panel not yet
// shown reports itself hidden, which is not what the rules set).
template <typename Base, typename W>
class QtControl : public Base {
 public:
  QtControl(W* widget, std::string outlet) : widget_(widget), outlet_(std::move(outlet)) {
    // The widget's object name is the outlet, which QtLayout::make uses to find the widget again.
    widget->setObjectName(qText(outlet_));
  }
  const std::string& outlet() const override { return outlet_; }
  bool isEnabled() const override { return enabled_; }
  void setEnabled(bool enabled) override {
    enabled_ = enabled;
    // widget_ is a QPointer and turns null once the layout's root widget is deleted; the state is
    // still kept here.
    if (widget_) widget_->setEnabled(enabled);
  }
  bool isHidden() const override { return hidden_; }
  void setHidden(bool hidden) override {
    hidden_ = hidden;
    if (widget_) widget_->setVisible(!hidden);
  }
  // The pointer is to the layout's single Action, so a later WidgetLayout::setAction reaches
  // controls made before it.
  void setAction(const WidgetLayout::Action* action) { action_ = action; }

 protected:
  void act() {
    // Nothing runs until an action is set and non-empty.
    if (action_ && *action_) (*action_)(this);
  }
  QPointer<W> widget_;

 private:
  std::string outlet_;
  const WidgetLayout::Action* action_ = nullptr;
  bool enabled_ = true;
  bool hidden_ = false;
};

class QtMatrix : public QtControl<MatrixControl, QWidget> {
 public:
  QtMatrix(const ControlSpec& spec, QWidget* parent) : QtControl(new QWidget(parent), std::string(spec.outlet)) {
    auto* grid = new QGridLayout(widget_);
    grid->setContentsMargins(0, 0, 0, 0);
    group_ = new QButtonGroup(widget_);
    group_->setExclusive(true);
    for (std::size_t i = 0; i < spec.cellTags.size(); ++i) {
      auto* cell = new QRadioButton(widget_);
      const int index = static_cast<int>(i);
      // Two resolution cells share a tag: the id is the cell's position.
      cell->setObjectName(qText(std::string(spec.outlet) + "Cell" + std::to_string(index)));
      cell->setProperty("tag", spec.cellTags[i]);
      group_->addButton(cell, index);
      // Cells fill rows left to right: with 3 columns, cell 4 sits at row 1, column 1.
      grid->addWidget(cell, index / spec.columns, index % spec.columns);
    }
    // The first cell starts checked, so selectedCell names a cell whenever there are cells.
    if (!spec.cellTags.empty()) group_->button(0)->setChecked(true);
    // idClicked comes only from clicks, so selectCell's setChecked runs no action.
    QObject::connect(group_, &QButtonGroup::idClicked, [this](int) { act(); });
  }
  int cellCount() const override { return static_cast<int>(group_->buttons().size()); }
  // A cell outside the group gives -1.
  int cellTag(int cell) const override { return button(cell) ? button(cell)->property("tag").toInt() : -1; }
  std::string cellTitle(int cell) const override { return button(cell) ? stdText(button(cell)->text()) : ""; }
  void setCellTitle(int cell, const std::string& title) override {
    if (button(cell)) button(cell)->setText(qText(title));
  }
  std::optional<std::string> cellKeyword(int cell) const override {
    if (!button(cell)) return std::nullopt;
    const QVariant keyword = button(cell)->property("keyword");
    // A keyword never set, or cleared by setCellKeyword(nullopt), reads as nullopt.
    if (!keyword.isValid()) return std::nullopt;
    return stdText(keyword.toString());
  }
  void setCellKeyword(int cell, std::optional<std::string> keyword) override {
    if (!button(cell)) return;
    button(cell)->setProperty("keyword", keyword ? QVariant(qText(*keyword)) : QVariant());
  }
  bool isCellEnabled(int cell) const override { return button(cell) && button(cell)->isEnabled(); }
  void setCellEnabled(int cell, bool enabled) override {
    if (button(cell)) button(cell)->setEnabled(enabled);
  }
  // -1 when no cell is checked.
  int selectedCell() const override { return group_->checkedId(); }
  void selectCell(int cell) override {
    if (button(cell)) button(cell)->setChecked(true);
  }

 private:
  QAbstractButton* button(int cell) const { return group_->button(cell); }
  QButtonGroup* group_;
};

class QtPopUp : public QtControl<PopUpMenuControl, QComboBox> {
 public:
  QtPopUp(const ControlSpec& spec, QWidget* parent) : QtControl(new QComboBox(parent), std::string(spec.outlet)) {
    // activated comes only from the user, so selectItem runs no action.
    QObject::connect(widget_, &QComboBox::activated, [this](int) { act(); });
  }
  void removeAllItems() override { widget_->clear(); }
  void addItem(const std::string& title, const std::string& keyword) override {
    widget_->addItem(qText(title), qText(keyword));
  }
  int itemCount() const override { return widget_->count(); }
  std::string itemTitle(int item) const override { return stdText(widget_->itemText(item)); }
  // The keyword is the item's data, set by addItem.
  std::string itemKeyword(int item) const override { return stdText(widget_->itemData(item).toString()); }
  int selectedItem() const override { return widget_->currentIndex(); }
  void selectItem(int item) override { widget_->setCurrentIndex(item); }
};

class QtCheckBox : public QtControl<ButtonControl, QCheckBox> {
 public:
  QtCheckBox(const ControlSpec& spec, QWidget* parent) : QtControl(new QCheckBox(parent), std::string(spec.outlet)) {
    // clicked, unlike toggled, is not emitted by setOn, so only the user's click runs the action.
    QObject::connect(widget_, &QCheckBox::clicked, [this](bool) { act(); });
  }
  std::string title() const override { return stdText(widget_->text()); }
  void setTitle(const std::string& title) override { widget_->setText(qText(title)); }
  bool isOn() const override { return widget_->isChecked(); }
  void setOn(bool on) override { widget_->setChecked(on); }
};

// A slider on an integer scale of its steps; effectContent holds the value.
class QtSlider : public QtControl<SliderControl, QSlider> {
 public:
  // Positions run 0..steps and value is minimum + position * step: minimum 0, maximum 1 and step
  // 0.1 give positions 0 to 10, and position 3 is 0.3.
  QtSlider(const ControlSpec& spec, QWidget* parent, EffectContent& content)
      : QtControl(new QSlider(Qt::Horizontal, parent), std::string(spec.outlet)),
        content_(content),
        key_(spec.binding),
        minimum_(spec.minimum),
        maximum_(spec.maximum),
        step_(spec.step),
        ticks_(spec.tickMarks) {
    widget_->setTickPosition(QSlider::TicksBelow);
    applyRange();
    QObject::connect(widget_, &QSlider::valueChanged, [this](int position) {
      // The content is updated before the action runs, so the action sees the new value.
      content_.setValue(key_, minimum_ + position * step_);
      act();
    });
    // Changes to this slider's key in effectContent, from anywhere, move the slider.
    content.observe([this](const std::string& key) {
      if (key == key_) show();
    });
  }
  double minValue() const override { return minimum_; }
  void setMinValue(double value) override {
    minimum_ = value;
    applyRange();
  }
  double maxValue() const override { return maximum_; }
  void setMaxValue(double value) override {
    maximum_ = value;
    applyRange();
  }
  int tickMarks() const override { return ticks_; }
  void setTickMarks(int count) override {
    ticks_ = count;
    applyRange();
  }
  double value() const override { return minimum_ + widget_->value() * step_; }

 private:
  void applyRange() {
    if (!widget_) return;
    const QSignalBlocker quiet(widget_);
    // The step count is rounded and never negative: minimum -2, maximum 2 and step 0.5 give 8; a
    // maximum below the minimum gives 0.
    const int steps = std::max(0, static_cast<int>(std::lround((maximum_ - minimum_) / step_)));
    widget_->setRange(0, steps);
    // ticks counts marks with both ends: 5 marks on 8 steps give an interval of 2; 0 or 1 mark set
    // the interval to the whole range.
    widget_->setTickInterval(ticks_ > 1 ? std::max(1, steps / (ticks_ - 1)) : steps);
    // A new range can leave the old position pointing at another value, so the slider is set again
    // from the content.
    show();
  }
  // Shows the value of effectContent without running the action.
  void show() {
    if (!widget_) return;
    const EffectValue* v = content_.value(key_);
    // A missing or non-number value shows at the minimum.
    const double shown = v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : minimum_;
    const QSignalBlocker quiet(widget_);
    // A non-finite value shows at position 0; positions past the range are clamped by QSlider.
    widget_->setValue(static_cast<int>(std::lround((std::isfinite(shown) ? shown - minimum_ : 0) / step_)));
  }
  EffectContent& content_;
  std::string key_;
  double minimum_;
  double maximum_;
  double step_;
  int ticks_;
};

QColor qColour(const Colour& c) {
  // Components are held to 0..1, the range fromRgbF takes.
  return QColor::fromRgbF(static_cast<float>(std::clamp(c.red, 0.0, 1.0)),
                          static_cast<float>(std::clamp(c.green, 0.0, 1.0)),
                          static_cast<float>(std::clamp(c.blue, 0.0, 1.0)));
}

// A swatch button; a click opens the shared colour dialog on its colour.
class QtColourWell : public QtControl<ColourWellControl, QPushButton> {
 public:
  QtColourWell(const ControlSpec& spec, QWidget* parent, EffectContent& content)
      : QtControl(new QPushButton(parent), std::string(spec.outlet)), content_(content), key_(spec.binding) {
    widget_->setFixedSize(48, 24);
    paint();
    QObject::connect(widget_, &QPushButton::clicked, [this] { openDialog(); });
    content.observe([this](const std::string& key) {
      if (key == key_) paint();
    });
  }
  Colour colour() const override {
    const EffectValue* v = content_.value(key_);
    // A missing or non-colour value gives a default Colour.
    return v && std::holds_alternative<Colour>(*v) ? std::get<Colour>(*v) : Colour{};
  }

 private:
  void paint() {
    // name() gives the #rrggbb form the style sheet takes.
    if (widget_) widget_->setStyleSheet("background-color: " + qColour(colour()).name() + ";");
  }
  void openDialog() {
    QPointer<QColorDialog>& dialog = sharedColourDialog();
    if (!dialog) {
      // Made with no parent, so it outlives any window; with delete-on-close off, closing only
      // hides it and the same dialog is shown again next time.
      dialog = new QColorDialog();
      dialog->setAttribute(Qt::WA_DeleteOnClose, false);
      dialog->setObjectName("sharedColourPanel");
    }
    // Every earlier receiver of the colour signal is dropped, so only the well opened last takes
    // the colours chosen.
    QObject::disconnect(dialog, &QColorDialog::currentColorChanged, nullptr, nullptr);
    dialog->setCurrentColor(qColour(colour()));
    // widget_ as context ends the connection when the button is deleted.
    QObject::connect(dialog, &QColorDialog::currentColorChanged, widget_, [this](const QColor& chosen) {
      content_.setValue(key_, Colour{chosen.redF(), chosen.greenF(), chosen.blueF()});
      act();
    });
    dialog->show();
    dialog->raise();
  }
  EffectContent& content_;
  std::string key_;
};

// A label in plain text: PPD texts are never read as markup. Bound labels
// show their key's value.
class QtTextField : public QtControl<TextFieldControl, QLabel> {
 public:
  QtTextField(const ControlSpec& spec, QWidget* parent, EffectContent& content)
      : QtControl(new QLabel(parent), std::string(spec.outlet)), content_(content), key_(spec.binding) {
    widget_->setTextFormat(Qt::PlainText);
    // Only bound fields follow effectContent; an unbound one is a plain label.
    if (!key_.empty()) {
      widget_->setMinimumWidth(48);
      content.observe([this](const std::string& key) {
        if (key == key_) show();
      });
    }
  }
  std::string text() const override { return stdText(widget_->text()); }
  void setText(const std::string& text) override {
    // An unbound field sets its label; a bound one stores the text in effectContent under its key
    // and shows it when the content reports that key.
    if (key_.empty()) {
      widget_->setText(qText(text));
    } else {
      content_.setValue(key_, text);
    }
  }

 private:
  void show() {
    if (!widget_) return;
    const EffectValue* v = content_.value(key_);
    std::string text;
    // A number shows in %g form, a string as it is; any other kind shows empty.
    if (v && std::holds_alternative<double>(*v)) text = formatGeneral(std::get<double>(*v));
    if (v && std::holds_alternative<std::string>(*v)) text = std::get<std::string>(*v);
    widget_->setText(qText(text));
  }
  EffectContent& content_;
  std::string key_;
};

class QtLayout : public WidgetLayout {
 public:
  explicit QtLayout(const PanelDescription& description) : root_(new QWidget()) {
    root_->setObjectName(qText(std::string(description.name)));
    auto* grid = new QGridLayout(root_);
    // Starting at row -1 and column 3 makes the first control open row 0.
    int row = -1;
    int column = 3;
    for (const ControlSpec& spec : description.controls) {
      const bool label = spec.kind == ControlKind::kTextField && spec.binding.empty();
      const bool check = spec.kind == ControlKind::kButton;
      // An unbound label or a check box opens a row at column 0; other controls open one only once
      // column 3 is reached, starting at column 1, and a bound text field sits at column 2 or
      // later, so a label, a slider and a bound field fill columns 0, 1 and 2 of one row.
      if (label || check || column >= 3) {
        ++row;
        column = 0;
      }
      QWidget* widget = add(spec);
      if (spec.kind == ControlKind::kTextField && !spec.binding.empty()) column = std::max(column, 2);
      if (!label && !check && column == 0) column = 1;
      grid->addWidget(widget, row, column);
      ++column;
    }
    // The empty row below the last one and column 1 take the spare space, so the controls stay at
    // the top and the middle column widens.
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(1, 1);
  }
  ~QtLayout() override {
    // The widget goes with the panel, also from a window that shows it: its
    // signals call into this layout's controls.
    delete root_;
  }
  Control* control(std::string_view outlet) const override {
    const auto it = controls_.find(outlet);
    return it == controls_.end() ? nullptr : it->second.get();
  }
  EffectContent& effectContent() override { return content_; }
  void endEditing() override {}
  QWidget* widget() const override { return root_; }
  // Stored once in action_, which every control points to.
  void setAction(Action action) override { action_ = std::move(action); }

 private:
  template <typename C, typename... Args>
  QWidget* make(const ControlSpec& spec, Args&... args) {
    // Extra arguments are passed on by reference: the layout's one EffectContent.
    auto control = std::make_unique<C>(spec, root_, args...);
    control->setAction(&action_);
    // The widget is found under the outlet name the control gave it, to be placed in the grid.
    QWidget* widget = root_->findChild<QWidget*>(qText(std::string(spec.outlet)));
    controls_.emplace(std::string(spec.outlet), std::move(control));
    return widget;
  }
  QWidget* add(const ControlSpec& spec) {
    switch (spec.kind) {
      case ControlKind::kMatrix:
        return make<QtMatrix>(spec);
      case ControlKind::kPopUpMenu:
        return make<QtPopUp>(spec);
      case ControlKind::kButton:
        return make<QtCheckBox>(spec);
      case ControlKind::kSlider:
        return make<QtSlider>(spec, content_);
      case ControlKind::kColourWell:
        return make<QtColourWell>(spec, content_);
      case ControlKind::kTextField:
        return make<QtTextField>(spec, content_);
    }
    return nullptr;
  }
  QPointer<QWidget> root_;
  EffectContent content_;
  Action action_;
  // std::less<> lets control look up a string_view without building a string.
  std::map<std::string, std::unique_ptr<Control>, std::less<>> controls_;
};

}  // namespace

std::unique_ptr<Layout> WidgetLayoutLoader::loadLayout(std::string_view name) {
  const PanelDescription* description = panelDescription(name);
  // An unknown panel name gives null.
  if (!description) return nullptr;
  return std::make_unique<QtLayout>(*description);
}

QWidget* bindPanelWidget(PDEBaseView& panel) {
  auto* layout = dynamic_cast<WidgetLayout*>(panel.panelView());
  // Only widget layouts have a widget; for any other the result is null and the window adds no
  // tab.
  if (!layout) return nullptr;
  auto* advanced = dynamic_cast<QVAdvancedSetting*>(&panel);
  layout->setAction([&panel, advanced](Control* control) {
    // In the advanced panel the minimum-white matrix goes to selectMinWhite; every other control
    // reports a change to the panel.
    if (advanced && control->outlet() == "matrixMinWhite") {
      advanced->selectMinWhite(control);
    } else {
      panel.PPDOptionKeyValueDidChange(control);
    }
  });
  return layout->widget();
}

void MessageBoxAlertSink::showAlert(const std::string& title, const std::string& message) {
  QMessageBox box(QMessageBox::Warning, qText(title), qText(message), QMessageBox::Ok, parent_);
  // Plain text keeps a message with < or & from being read as markup.
  box.setTextFormat(Qt::PlainText);
  // exec blocks until the alert is dismissed.
  box.exec();
}

std::optional<bool> SettingsAlertFlagStore::flag(std::string_view key) const {
  const QSettings settings("com.vantor.qvr7m.pde", "com.vantor.qvr7m.pde");
  const QVariant value = settings.value(qText(std::string(key)));
  // A key never stored gives nullopt, so the caller can tell it from false.
  if (!value.isValid()) return std::nullopt;
  return value.toBool();
}

void SettingsAlertFlagStore::setFlag(const std::string& key, bool value) {
  QSettings settings("com.vantor.qvr7m.pde", "com.vantor.qvr7m.pde");
  // The flag is written under the same names flag reads, so it outlasts the process.
  settings.setValue(qText(key), value);
}

void closeSharedColourPanel() {
  // Does nothing when no well has opened the dialog; close only hides it.
  if (QPointer<QColorDialog>& dialog = sharedColourDialog()) dialog->close();
}

PdeServices widgetServices(AlertSink& alerts) {
  // One loader and one flag store serve every call.
  static WidgetLayoutLoader layouts;
  static SettingsAlertFlagStore flags;
  PdeServices services = standardServices(layouts, alerts);
  // Flags kept by QSettings replace the in-memory store of standardServices, and the colour panel
  // becomes closable.
  services.alertFlags = &flags;
  services.closeColourPanel = closeSharedColourPanel;
  return services;
}

}  // namespace qvr::dialog
