/*
 * Turns an adjustment set's layout table into a Qt widget tree and gives each page set a factory
 * that builds it. buildAdjustWidget puts one page per step into a stack named "tab" and one dialog
 * per panel under the root widget. Controls are named by their outlets, so they can be looked up
 * by name, as the V-rating maker does for its serial number field. Each maker returns a page set
 * whose factory builds a fresh tree and wraps it in a QtPagesView.
 */
#include "apps/maintenance/pages/adjust/adjust_view_qt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "apps/maintenance/pages/adjust/color_pages.h"
#include "apps/maintenance/pages/adjust/feed_pages.h"
#include "apps/maintenance/pages/adjust/fire_pages.h"
#include "apps/maintenance/pages/adjust/pos_pages.h"
#include "apps/maintenance/pages/adjust/same_pages.h"
#include "apps/maintenance/pages/adjust/vrate_pages.h"
#include "apps/wizard/frame/qt_pages_view.h"

namespace qvr::mainte {
namespace {

// Builds the QString from pointer and length, since a string_view need not end in a null
// character.
QString name(std::string_view outlet) {
  return QString::fromUtf8(outlet.data(), static_cast<qsizetype>(outlet.size()));
}

// Sets the object name and hands the same pointer back, so a widget can be made, named and placed
// in one expression.
template <class W>
W* named(W* widget, std::string_view outlet) {
  widget->setObjectName(name(outlet));
  return widget;
}

// A radio matrix: one row per cell with its done indicator beside it, or one
// row of two columns for a Yes/No result. The group belongs to `root`, where
// the view finds it by name.
QWidget* buildMatrix(const ControlLayout& c, QWidget* root) {
  auto* box = new QWidget;
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* group = named(new QButtonGroup(root), c.outlet);
  const bool result = c.action == ControlAction::kResult;
  for (std::size_t i = 0; i < c.cells.size(); ++i) {
    auto* radio = named(new QRadioButton, c.cells[i]);
    // The button id is the cell's index, so group ids follow cell order: the first cell is id 0,
    // the second id 1.
    group->addButton(radio, static_cast<int>(i));
    if (result) {
      grid->addWidget(radio, 0, static_cast<int>(i));
      continue;
    }
    grid->addWidget(radio, static_cast<int>(i), 0);
    // A cell gets an indicator label only when one is listed at its index and that outlet is not
    // empty; other cells stand alone in their row.
    if (i < c.indicators.size() && !c.indicators[i].empty()) {
      grid->addWidget(named(new QLabel, c.indicators[i]), static_cast<int>(i), 1);
    }
  }
  return box;
}

QWidget* buildControl(const ControlLayout& c, QWidget* root) {
  switch (c.kind) {
    case ControlKind::kLabel: {
      auto* label = named(new QLabel, c.outlet);
      label->setWordWrap(true);
      // Outlets ending in Title, such as label0Title, get a bold font 1.2 times the label's size.
      if (c.outlet.ends_with("Title")) {
        QFont font = label->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.2);
        label->setFont(font);
      }
      return label;
    }
    case ControlKind::kImage:
      return named(new QLabel, c.outlet);
    case ControlKind::kCheck:
      return named(new QCheckBox, c.outlet);
    case ControlKind::kMatrix:
      return buildMatrix(c, root);
    case ControlKind::kPopup: {
      auto* popup = named(new QComboBox, c.outlet);
      popup->setSizeAdjustPolicy(QComboBox::AdjustToContents);
      // With a caption, the returned row is unnamed; only the caption label and the pop-up inside
      // it carry names.
      if (c.caption.empty()) return popup;
      // The caption on the left, the pop-up beside it.
      auto* row = new QWidget;
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      line->addWidget(named(new QLabel, c.caption));
      line->addWidget(popup);
      line->addStretch(1);
      return row;
    }
    case ControlKind::kButton:
      return named(new QPushButton, c.outlet);
    case ControlKind::kTextField: {
      auto* field = named(new QLineEdit, c.outlet);
      // Caps the field at sixteen widths of the letter W in its own font.
      field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 16);
      return field;
    }
  }
  // Reached only for a kind value outside the cases above, giving an empty, unnamed widget.
  return new QWidget;
}

void addControls(const std::vector<ControlLayout>& controls, QVBoxLayout* column, QWidget* root) {
  for (const ControlLayout& c : controls) {
    // Texts take the page's width; pop-ups, fields and buttons their own.
    const bool own =
        c.kind == ControlKind::kPopup || c.kind == ControlKind::kTextField || c.kind == ControlKind::kButton;
    // Left alignment keeps pop-ups, fields and buttons at their size hint; the default alignment
    // lets labels, images and matrices fill the width.
    column->addWidget(buildControl(c, root), 0, own ? Qt::AlignLeft : Qt::Alignment());
  }
  // The final stretch pushes the controls to the top of the page or dialog.
  column->addStretch(1);
}

// The serial number field's selection is a widget matter the page logic
// cannot reach: the view hands it a function that selects the field's text.
std::shared_ptr<wizard::NSWizardPages> makeVRatePagesWithView() {
  // Made with an empty factory first, because the real factory needs the set's own pointer, which
  // exists only after construction.
  auto pages = std::make_shared<VRatePages>(wizard::ViewFactory{});
  // The raw pointer is captured, not the shared_ptr, so a factory held by the set does not keep
  // the set alive.
  VRatePages* raw = pages.get();
  pages->setViewFactory([raw] {
    QWidget* root = buildAdjustWidget(VRatePages::layout());
    // QPointer turns null when the field is destroyed, and findChild gives null when no field has
    // that name; either way the callback does nothing.
    QPointer<QLineEdit> field = root->findChild<QLineEdit*>(QStringLiteral("text2Number"));
    raw->setSelectWholeText([field] {
      if (field == nullptr) return;
      field->setFocus();
      field->selectAll();
    });
    return std::make_unique<wizard::QtPagesView>(root);
  });
  return pages;
}

template <class Pages>
std::shared_ptr<wizard::NSWizardPages> make() {
  return std::make_shared<Pages>(
      [] { return std::make_unique<wizard::QtPagesView>(buildAdjustWidget(Pages::layout())); });
}

}  // namespace

QWidget* buildAdjustWidget(const PagesLayout& layout) {
  auto* root = new QWidget;
  auto* outer = new QVBoxLayout(root);
  auto* tab = named(new QStackedWidget, "tab");
  outer->addWidget(tab);
  // Steps are added in table order, so a page's index in the stack equals its step index.
  for (const auto& step : layout.steps) {
    auto* page = new QWidget;
    addControls(step, new QVBoxLayout(page), root);
    tab->addWidget(page);
  }
  for (const PanelLayout& panel : layout.panels) {
    // Each panel dialog is parented to root, so it is deleted with root and found under it by its
    // outlet name.
    auto* dialog = named(new QDialog(root), panel.outlet);
    addControls(panel.controls, new QVBoxLayout(dialog), root);
  }
  return root;
}

std::shared_ptr<wizard::NSWizardPages> makeVRatePages(const PageSetContext&) {
  return makeVRatePagesWithView();
}
std::shared_ptr<wizard::NSWizardPages> makeColorPages(const PageSetContext&) {
  return make<ColorPages>();
}
std::shared_ptr<wizard::NSWizardPages> makeFirePages(const PageSetContext&) {
  return make<FirePages>();
}
std::shared_ptr<wizard::NSWizardPages> makeSamePages(const PageSetContext&) {
  return make<SamePages>();
}
std::shared_ptr<wizard::NSWizardPages> makeFeedPages(const PageSetContext&) {
  return make<FeedPages>();
}
std::shared_ptr<wizard::NSWizardPages> makePosPages(const PageSetContext&) {
  return make<PosPages>();
}

}  // namespace qvr::mainte
