/*
 * Builds the Qt views of the five settings page sets and the factory functions that create each
 * set with its view. ViewBuilder stacks one grid page per step in a QStackedWidget named "tab",
 * giving each widget the outlet name the page sets look up, so step n of a page set is index n of
 * the stack. The schedule views connect each time field's Return key to the page set through a
 * weak guard, and withView makes the page set own that guard so that presses after its destruction
 * are dropped. The log factory supplies the desktop and home folders, an event pump and a lookup
 * of the view's QProgressBar.
 */
#include "apps/maintenance/pages/settings/qt_settings_pages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <vector>

#include "apps/maintenance/pages/page_sets.h"
#include "apps/maintenance/pages/settings/circ_pages.h"
#include "apps/maintenance/pages/settings/humid_pages.h"
#include "apps/maintenance/pages/settings/ip_pages.h"
#include "apps/maintenance/pages/settings/log_pages.h"
#include "apps/maintenance/pages/settings/time_pages.h"
#include "apps/wizard/frame/qt_pages_view.h"

namespace qvr::mainte {
namespace {

// Wide enough for "HH:MM" and a few more typed characters.
constexpr int kTimeFieldWidth = 120;

// Object names carry the outlet names the page sets address controls by.
QString name(const std::string& outlet) {
  return QString::fromStdString(outlet);
}

// Builds a view: a root with the step stack "tab", one grid per step.
class ViewBuilder {
 public:
  // tab_ is parented to root_ and the layout has no margins, so the stack fills the whole root.
  ViewBuilder() : root_(new QWidget), tab_(new QStackedWidget(root_)) {
    tab_->setObjectName("tab");
    auto* layout = new QVBoxLayout(root_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tab_);
  }

  // Starts the next step; the controls added after it go onto it.
  void step() {
    // Each step's page is appended, so the order of step() calls fixes the step indexes.
    auto* page = new QWidget;
    grid_ = new QGridLayout(page);
    grid_->setAlignment(Qt::AlignTop);
    // Rows restart at 0 on each new page.
    row_ = 0;
    tab_->addWidget(page);
  }
  // The step's number and title and, when asked, its message.
  void heading(int n, bool message = true) {
    const std::string step = std::to_string(n);
    add<QLabel>("label" + step + "Step");
    // The title spans columns 0 to 2, the full width of the grid used by the steps.
    add<QLabel>("label" + step + "Title", 0, 3);
    if (message) add<QLabel>("label" + step + "Message", 0, 3);
  }
  template <class W>
  W* add(const std::string& outlet, int column = 0, int span = 1, bool newRow = true) {
    auto* widget = new W;
    widget->setObjectName(name(outlet));
    // Labels wrap, so long localised texts grow downwards instead of widening the page.
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setWordWrap(true);
    grid_->addWidget(widget, row_, column, 1, span);
    // With newRow false the next widget shares the row, as for a label beside its field.
    if (newRow) ++row_;
    return widget;
  }
  // A label and a field side by side.
  QLineEdit* labelled(const std::string& label, const std::string& field) {
    add<QLabel>(label, 0, 1, false);
    // The field takes columns 1 and 2, then the row advances.
    return add<QLineEdit>(field, 1, 2);
  }
  // A radio matrix of `rows` radios: ids are the rows.
  QButtonGroup* matrix(const std::string& outlet, const std::vector<std::string>& rows) {
    // The group is a QObject child of root_, so it lives as long as the view; its object name is
    // the matrix outlet.
    auto* group = new QButtonGroup(root_);
    group->setObjectName(name(outlet));
    // Each radio takes a full row and its id is its index, so for {"radio1Manual", "radio1Auto"}
    // the ids are 0 and 1.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) group->addButton(add<QRadioButton>(rows[r], 0, 3), r);
    return group;
  }
  QWidget* root() const { return root_; }
  QGridLayout* grid() const { return grid_; }
  int& row() { return row_; }

  std::unique_ptr<wizard::PagesView> finish() { return std::make_unique<wizard::QtPagesView>(root_); }

 private:
  QWidget* root_;
  QStackedWidget* tab_;
  QGridLayout* grid_ = nullptr;
  int row_ = 0;
};

// Confirming a time field with Return runs the page set's editText2. Only
// Return: leaving the field (for Next) must not raise an alert before the
// step's own check. The guard drops presses after the page set is gone.
void onReturn(QLineEdit* field, SchedulePages& pages, const std::shared_ptr<bool>& alive) {
  const std::string outlet = field->objectName().toStdString();
  // The outlet is copied at connect time while pages is held by reference; once the page set and
  // its alive flag are destroyed, the guard expires and presses are ignored.
  QObject::connect(field, &QLineEdit::returnPressed, field, [&pages, outlet, guard = std::weak_ptr<bool>(alive)] {
    if (!guard.expired()) pages.editText2(outlet);
  });
}

class QtProgressBar : public ProgressBar {
 public:
  // The bar belongs to the Qt view; this wrapper only forwards calls and never deletes it.
  explicit QtProgressBar(QProgressBar* bar) : bar_(bar) {}
  int value() const override { return bar_->value(); }
  void setValue(int value) override { bar_->setValue(value); }
  int minimum() const override { return bar_->minimum(); }
  int maximum() const override { return bar_->maximum(); }
  void setMaximum(int maximum) override { bar_->setMaximum(maximum); }

 private:
  QProgressBar* bar_;
};

std::unique_ptr<wizard::PagesView> ipView() {
  ViewBuilder b;
  b.step();
  // Step 0 has no message label, only the two method radios.
  b.heading(1, false);
  b.matrix("matrix1Select", {"radio1Manual", "radio1Auto"});
  b.step();
  b.heading(2);
  b.labelled("label2Address", "text2Address");
  b.labelled("label2Mask", "text2Mask");
  b.labelled("label2Gateway", "text2Gateway");
  b.step();
  b.heading(3);
  b.labelled("label3Hostname", "text3Hostname");
  b.add<QLabel>("label3Note", 0, 3);
  b.step();
  // Steps 1 and 2 both exist in the view, although a run shows only one of them.
  b.heading(4);
  return b.finish();
}

std::unique_ptr<wizard::PagesView> circView(CircPages& pages, const std::shared_ptr<bool>& alive) {
  ViewBuilder b;
  b.step();
  b.heading(1);
  b.matrix("matrix1Schedule", {"radio1Schedule1", "radio1Schedule2"});
  b.step();
  b.heading(2);
  b.add<QLabel>("label2Time", 0, 1, false);
  // text2Time is a label, so the current time is displayed, not edited.
  b.add<QLabel>("text2Time", 1);
  b.add<QLabel>("label2Sche", 0, 3);
  auto* longs = new QButtonGroup(b.root());
  longs->setObjectName("matrix2Long");
  // One row per field: field i in columns 0 to 1 and its long cell in column 2, with tag i on
  // both.
  for (int i = 0; i < kCircFields; ++i) {
    QLineEdit* field = b.add<QLineEdit>(CircPages::timeOutlet(i), 0, 2, false);
    field->setProperty("tag", i);
    field->setMaximumWidth(kTimeFieldWidth);
    onReturn(field, pages, alive);
    // Radio names count from 1 while group ids and tags count from 0, so field 0 pairs with
    // radio2Long1, id 0.
    auto* cell = b.add<QRadioButton>("radio2Long" + std::to_string(i + 1), 2);
    cell->setProperty("tag", i);
    longs->addButton(cell, i);
  }
  b.add<QLabel>("label2Note", 0, 3);
  b.step();
  b.heading(3);
  return b.finish();
}

std::unique_ptr<wizard::PagesView> humidView(HumidPages& pages, const std::shared_ptr<bool>& alive) {
  ViewBuilder b;
  b.step();
  b.heading(1);
  b.matrix("matrix1Schedule", {"radio1Schedule1", "radio1Schedule2"});
  b.step();
  // The week step has no message under its title; label2Message is placed below the week instead.
  b.heading(2, false);
  b.add<QLabel>("label2Time", 0, 1, false);
  b.add<QLabel>("text2Time", 1, 2);
  b.add<QLabel>("label2Weekday", 0, 1, false);
  b.add<QLabel>("label2Start", 1, 1, false);
  // Column headings for the checkbox, start and end columns, all on one row.
  b.add<QLabel>("label2End", 2);
  for (int d = 1; d <= kWeekdays; ++d) {
    // The checkbox carries its day 1..7 in the "day" property, and the two time fields carry it in
    // "tag".
    b.add<QCheckBox>(HumidPages::dayOutlet(d), 0, 1, false)->setProperty("day", d);
    QLineEdit* start = b.add<QLineEdit>(HumidPages::startOutlet(d), 1, 1, false);
    QLineEdit* stop = b.add<QLineEdit>(HumidPages::stopOutlet(d), 2);
    for (QLineEdit* field : {start, stop}) {
      field->setProperty("tag", d);
      field->setMaximumWidth(kTimeFieldWidth);
      onReturn(field, pages, alive);
    }
  }
  b.add<QLabel>("label2Message", 0, 3);
  b.add<QLabel>("label2Note", 0, 3);
  b.step();
  b.heading(3);
  // Three radios give rows 0..2 for extension levels 1..3.
  b.matrix("matrix3Extension", {"radio3Extension1", "radio3Extension2", "radio3Extension3"});
  b.add<QLabel>("label3Note", 0, 3);
  b.step();
  b.heading(4);
  return b.finish();
}

std::unique_ptr<wizard::PagesView> timeView() {
  ViewBuilder b;
  b.step();
  b.heading(1, false);
  b.add<QLabel>("label1Time", 0, 1, false);
  b.add<QLabel>("text1Time", 1, 2);
  b.add<QLabel>("label1Message", 0, 3);
  b.add<QLabel>("label1Note", 0, 3);
  b.step();
  b.heading(2);
  return b.finish();
}

std::unique_ptr<wizard::PagesView> logView() {
  ViewBuilder b;
  b.step();
  b.heading(1);
  b.add<QLineEdit>("text1File", 0, 2, false);
  b.add<QPushButton>("button1Browse", 2);
  b.step();
  b.heading(2);
  // This object name is what the log environment's progressBar lookup searches for.
  b.add<QProgressBar>("progress2Log", 0, 3);
  return b.finish();
}

// A page set whose view calls back into it: the view's Return actions hold
// a guard that dies with the page set.
template <class Pages, class View>
std::shared_ptr<wizard::NSWizardPages> withView(View view) {
  // Guarded adds the flag to the page set itself, so the flag dies exactly when the page set does.
  struct Guarded : Pages {
    using Pages::Pages;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  };
  // The page set is built with an empty factory because the view needs the finished object; the
  // real factory is installed right after.
  auto pages = std::make_shared<Guarded>(wizard::ViewFactory{});
  // A raw pointer avoids a shared_ptr cycle between the page set and its own factory; because the
  // factory lives inside the page set, the pointer is valid whenever it runs.
  pages->setViewFactory([raw = pages.get(), view] { return view(*raw, raw->alive); });
  return pages;
}

}  // namespace

std::shared_ptr<wizard::NSWizardPages> makeIpPages(const PageSetContext& context) {
  // Only the IP set uses the context: the assignment method it holds becomes the set's starting
  // value.
  return std::make_shared<IpPages>(context.assign, &ipView);
}

std::shared_ptr<wizard::NSWizardPages> makeCircPages(const PageSetContext&) {
  return withView<CircPages>([](CircPages& p, const std::shared_ptr<bool>& alive) { return circView(p, alive); });
}

std::shared_ptr<wizard::NSWizardPages> makeHumidPages(const PageSetContext&) {
  return withView<HumidPages>([](HumidPages& p, const std::shared_ptr<bool>& alive) { return humidView(p, alive); });
}

std::shared_ptr<wizard::NSWizardPages> makeTimePages(const PageSetContext&) {
  return std::make_shared<TimePages>(&timeView);
}

std::shared_ptr<wizard::NSWizardPages> makeLogPages(const PageSetContext&) {
  LogPagesEnvironment env;
  env.desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
  env.home = QDir::homePath().toStdString();
  // processEvents handles pending window events once per chunk during the blocking download.
  env.pumpEvents = [] { QCoreApplication::processEvents(); };
  // A view that is not a QtPagesView, or that has no "progress2Log" bar, yields null, and LogPages
  // then keeps NoBar.
  env.progressBar = [](wizard::PagesView& view) -> std::unique_ptr<ProgressBar> {
    auto* qt = dynamic_cast<wizard::QtPagesView*>(&view);
    QProgressBar* bar = qt ? qt->widget()->findChild<QProgressBar*>("progress2Log") : nullptr;
    if (!bar) return nullptr;
    return std::make_unique<QtProgressBar>(bar);
  };
  return std::make_shared<LogPages>(std::move(env), &logView);
}

}  // namespace qvr::mainte
