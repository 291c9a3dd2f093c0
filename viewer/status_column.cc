// The status column in Qt: the y-up places of job_rows converted to the
// view's top-down coordinates here, once.
#include "viewer/status_column.h"

#include <QFrame>
#include <QLabel>

#include "viewer/view_geometry.h"
#include "viewer/viewer_strings.h"

namespace qvr::viewer {
namespace {

// Flips y first and then truncates each double toward zero. For example, a y-up rectangle at y 10
// and 20 high, in a view 100 high, lands at top-down y 100 - 10 - 20 = 70.
QRect toQt(const RectUp& r, double viewHeight) {
  const RectUp t = toTopDown(r, viewHeight);
  return QRect(static_cast<int>(t.x), static_cast<int>(t.y), static_cast<int>(t.width), static_cast<int>(t.height));
}

// Each label is a child of the view and is shown explicitly, because a child added to a parent
// that is already visible stays hidden until shown. Its text cannot be selected.
QLabel* fixedText(QWidget* view, const QString& text, const char* name, const QRect& place) {
  auto* label = new QLabel(text, view);
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setGeometry(place);
  label->show();
  return label;
}

}  // namespace

// Every place uses the view's height at the time of this call, so a later resize does not move
// what was placed. A Row adds a label and then a value, and a Separator adds one line. The detail
// button is only moved and is never part of the result.
std::vector<QWidget*> placeStatusColumn(QWidget* view, const std::vector<StatusItem>& items, QWidget* detailButton) {
  std::vector<QWidget*> added;
  const double h = view->height();
  for (const StatusItem& item : items) {
    switch (item.kind) {
      case StatusItem::Kind::Row:
        added.push_back(fixedText(view, QString::fromStdString(text(item.labelKey)), "statusLabel",
                                  toQt(statusLabelRect(item, h), h)));
        added.push_back(
            fixedText(view, QString::fromStdString(item.value), "statusValue", toQt(statusValueRect(item, h), h)));
        break;
      case StatusItem::Kind::Separator: {
        auto* line = new QFrame(view);
        line->setObjectName("statusSeparator");
        line->setFrameShape(QFrame::HLine);
        line->setGeometry(toQt(statusSeparatorRect(item, h), h));
        line->show();
        added.push_back(line);
        break;
      }
      case StatusItem::Kind::DetailButton:
        if (detailButton != nullptr) {
          // The origin is the button's bottom-left corner in y-up terms.
          const RectUp origin = statusButtonOrigin(item, h);
          // Qt places a widget by its top edge. With h 600, origin y 40 and a button 30 high, the
          // top is 600 - 40 - 30 = 530.
          detailButton->move(static_cast<int>(origin.x), static_cast<int>(h - origin.y) - detailButton->height());
        }
        break;
    }
  }
  return added;
}

}  // namespace qvr::viewer
