/*
 * Builds the main page's Qt widget tree and returns it as a view factory. The tree is a stacked
 * widget holding one page. The page has a connection label, a row with a printer label, the
 * printer pop-up and a search button, and a menu label. Below these sits a scrolled list with one
 * radio button per entry of kMainTasks, each followed by its description label. No texts are set
 * here: every widget carries only an object name. Each call of the returned lambda builds a new
 * tree and hands its root to a QtPagesView.
 */
#include "apps/maintenance/app/main_pages_view.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "apps/maintenance/app/main_pages.h"
#include "apps/wizard/frame/qt_pages_view.h"

namespace qvr::mainte {
namespace {

// Makes an empty, word-wrapped label under `parent`, named `name`; the text is left for whoever
// fills the page.
QLabel* label(QWidget* parent, const char* name) {
  auto* text = new QLabel(parent);
  text->setObjectName(QString::fromLatin1(name));
  text->setWordWrap(true);
  return text;
}

}  // namespace

wizard::ViewFactory mainPagesView() {
  return [] {
    auto* root = new QWidget;
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tab = new QStackedWidget(root);
    tab->setObjectName(QStringLiteral("tab"));
    layout->addWidget(tab);
    auto* page = new QWidget(tab);
    tab->addWidget(page);

    auto* column = new QVBoxLayout(page);
    column->addWidget(label(page, "labelConnect"));
    auto* printerRow = new QHBoxLayout;
    printerRow->addWidget(label(page, "labelSelect"));
    auto* popup = new QComboBox(page);
    popup->setObjectName(QStringLiteral("popupPrinter"));
    popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    printerRow->addWidget(popup, 1);
    auto* search = new QPushButton(page);
    search->setObjectName(QStringLiteral("buttonSearch"));
    printerRow->addWidget(search);
    column->addLayout(printerRow);
    column->addWidget(label(page, "labelMenu"));

    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("viewMenu"));
    // The list widget is stretched to the viewport's width and scrolls only vertically when the
    // tasks overflow.
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* grid = new QGridLayout(list);
    // The radios exclude each other; each reports its own click.
    auto* group = new QButtonGroup(list);
    int row = 0;
    for (const auto& task : kMainTasks) {
      auto* radio = new QRadioButton(list);
      radio->setObjectName(QString::fromLatin1(task.radio));
      // The button id is the task's index in kMainTasks, so the group reports clicks by that
      // index.
      group->addButton(radio, row);
      auto* description = label(list, task.label);
      description->setIndent(24);
      // Each task uses two grid rows, the radio at 2r and its description at 2r+1; the third task
      // (r = 2) takes rows 4 and 5.
      grid->addWidget(radio, 2 * row, 0);
      grid->addWidget(description, 2 * row + 1, 0);
      ++row;
    }
    // After the loop `row` is the task count, so 2 * row is the first unused grid row; with 3
    // tasks, row 6 takes the spare height and the entries stay at the top.
    grid->setRowStretch(2 * row, 1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    // The root widget has no parent and goes to the QtPagesView returned to the caller.
    return std::make_unique<wizard::QtPagesView>(root);
  };
}

}  // namespace qvr::mainte
