/*
 * Builds the page set's widget tree in code. A root holds a stacked widget named tab, and the six
 * step pages are added to it in step order, so a step's index is its page index. Each control
 * takes its outlet as its object name; these are the same names MainPages passes to control().
 * Labels made through label() wrap their text. mainPagesView returns a factory that builds a new
 * tree on every call.
 */
#include "apps/firmware/main_pages_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

#include "apps/wizard/frame/qt_pages_view.h"

namespace qvr::firmup {
namespace {

template <class W>
W* named(const char* outlet, QWidget* parent = nullptr) {
  // Widgets start without a parent. Adding them to a layout installed on a widget reparents them,
  // so Qt deletes them together with the root.
  auto* widget = new W(parent);
  widget->setObjectName(outlet);
  return widget;
}

QLabel* label(const char* outlet) {
  QLabel* l = named<QLabel>(outlet);
  l->setWordWrap(true);
  return l;
}

// A step page whose widgets stack from the top.
QVBoxLayout* addStep(QStackedWidget* tab) {
  auto* page = new QWidget;
  // Giving the layout its page at construction installs it there, so everything later added to it
  // lands on this page.
  auto* layout = new QVBoxLayout(page);
  tab->addWidget(page);
  return layout;
}

QWidget* buildView() {
  auto* root = new QWidget;
  auto* rootLayout = new QVBoxLayout(root);
  // With no root margins, the stacked pages fill the whole host area.
  rootLayout->setContentsMargins(0, 0, 0, 0);
  QStackedWidget* tab = named<QStackedWidget>("tab");
  rootLayout->addWidget(tab);

  QVBoxLayout* step = addStep(tab);
  step->addWidget(label("label1A"));
  auto* fileRow = new QHBoxLayout;
  // Stretch 1 gives the path field all of the row's spare width, leaving the button at its natural
  // size.
  fileRow->addWidget(named<QLineEdit>("text1File"), 1);
  fileRow->addWidget(named<QPushButton>("button1Browse"));
  step->addLayout(fileRow);
  step->addStretch(1);

  step = addStep(tab);
  QLabel* version = label("label2A");
  // The version label uses a bold copy of its own font, so it keeps the inherited family and size.
  QFont bold = version->font();
  bold.setBold(true);
  version->setFont(bold);
  step->addWidget(version);
  for (const char* outlet : {"label2B", "label2C", "label2D"}) step->addWidget(label(outlet));
  step->addStretch(1);

  step = addStep(tab);
  step->addWidget(label("label3A"));
  step->addWidget(label("label3B"));
  auto* printerRow = new QHBoxLayout;
  printerRow->addWidget(named<QComboBox>("popup3Printer"), 1);
  printerRow->addWidget(named<QPushButton>("button3Search"));
  step->addLayout(printerRow);
  step->addWidget(label("label3C"));
  step->addStretch(1);

  step = addStep(tab);
  step->addWidget(label("label4A"));
  // Part names and their versions side by side, line for line.
  auto* lists = new QHBoxLayout;
  // These two labels do not wrap, so each part name stays on the same line as its version. Only
  // the versions can be selected with the mouse.
  QLabel* names = named<QLabel>("label4List");
  QLabel* versions = named<QLabel>("label4Vers");
  versions->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lists->addWidget(names);
  lists->addWidget(versions);
  // The trailing stretch keeps both columns packed to the left rather than spread across the page.
  lists->addStretch(1);
  step->addLayout(lists);
  step->addWidget(label("label4B"));
  step->addWidget(label("label4C"));
  step->addStretch(1);

  step = addStep(tab);
  for (const char* outlet : {"label5A", "label5B", "label5C", "label5D"}) step->addWidget(label(outlet));
  step->addWidget(named<QCheckBox>("check5Confirm"));
  step->addStretch(1);

  step = addStep(tab);
  step->addWidget(label("label6A"));
  step->addStretch(1);
  return root;
}

}  // namespace

wizard::ViewFactory mainPagesView() {
  // Every page set built from this factory gets its own widget tree.
  return [] { return std::make_unique<wizard::QtPagesView>(buildView()); };
}

}  // namespace qvr::firmup
