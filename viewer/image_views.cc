// The picture area in Qt. The views keep the y-up rectangles the document
// computes and turn them top-down only when they paint.
#include "viewer/image_views.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>
#include <cmath>

namespace qvr::viewer {
namespace {

// Every paint call goes through this conversion, so the stored rectangles stay y-up and only the
// drawing flips them against the current height.
QRectF toQt(const RectUp& r, double viewHeight) {
  const RectUp t = toTopDown(r, viewHeight);
  return QRectF(t.x, t.y, t.width, t.height);
}

}  // namespace

MyImageView::MyImageView(QWidget* parent) : QWidget(parent) {}

QScrollArea* MyImageView::scrollArea() const {
  // The view sits in the scroll area's viewport.
  QWidget* viewport = parentWidget();
  return viewport != nullptr ? qobject_cast<QScrollArea*>(viewport->parentWidget()) : nullptr;
}

// Dropping the cached pixmap makes the next paint rescale from the new image; reapplying the
// stored magnification resizes the widget for it.
void MyImageView::setImage(const QImage& image, QSizeF size) {
  mImage = image;
  mScaled = QPixmap();
  mImageSize = size.isEmpty() ? QSizeF(image.size()) : size;
  setMagnification(mMagnification);
}

// The new size is applied through the current magnification, so it takes effect at once.
void MyImageView::setImageSize(QSizeF size) {
  mImageSize = size;
  setMagnification(mMagnification);
}

// The magnification is kept even with no image, so a later setImage opens at it.
void MyImageView::setMagnification(double m) {
  mMagnification = m;
  if (mImage.isNull()) return;
  const QSizeF frame = size();
  const SizeUp newSize{mImageSize.width() * m, mImageSize.height() * m};
  QScrollArea* area = scrollArea();
  // Scaling about the origin keeps the centre in top-down coordinates just
  // as in y-up ones, so the visible rectangle is taken as Qt gives it.
  RectUp visible{0, 0, frame.width(), frame.height()};
  if (area != nullptr) {
    // The widget's position in the viewport is negative when scrolled. Example: at (-50, -30) in a
    // 400 × 300 viewport with a 1000 × 800 frame, the visible rectangle is (50, 30, 400, 300); the
    // intersection trims it when the picture is smaller than the viewport.
    const QRectF v = QRectF(-pos().x(), -pos().y(), area->viewport()->width(), area->viewport()->height())
                         .intersected(QRectF(QPointF(0, 0), frame));
    visible = {v.x(), v.y(), v.width(), v.height()};
  }
  // The scroll is worked out from the old frame and the new size before the resize changes size().
  const PointUp scroll = keepCentreScroll(visible, {frame.width(), frame.height()}, newSize);
  resize(static_cast<int>(std::lround(newSize.width)), static_cast<int>(std::lround(newSize.height)));
  if (area != nullptr) {
    area->horizontalScrollBar()->setValue(static_cast<int>(std::lround(scroll.x)));
    area->verticalScrollBar()->setValue(static_cast<int>(std::lround(scroll.y)));
  }
  update();
}

void MyImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!mImage.isNull()) {
    // One scaled copy per displayed size: scrolling repaints from it.
    if (mScaled.size() != size()) {
      // The picture is stretched to the widget's exact size, without keeping aspect, and rebuilt
      // only when that size changes.
      mScaled = QPixmap::fromImage(mImage.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    painter.drawPixmap(0, 0, mScaled);
  }
  const double w = width();
  const double h = height();
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(Qt::lightGray));
  // The two 1-point light-grey lines through the middle are drawn after the picture, so they lie
  // over it.
  painter.drawRect(toQt({0, h / 2, w, 1}, h));
  painter.drawRect(toQt({w / 2, 0, 1, h}, h));
}

MyScrollView::MyScrollView(QWidget* parent) : QScrollArea(parent) {}

void MyScrollView::wheelEvent(QWheelEvent* event) {
  // With no delegate the wheel scrolls without notice.
  if (mDelegate != nullptr) mDelegate->didScroll();
  QScrollArea::wheelEvent(event);
}

MyWindowView::MyWindowView(QWidget* parent) : QWidget(parent) {
  setAcceptDrops(true);
}

void MyWindowView::setImageRect(const RectUp& rect) {
  mRect = rect;
  update();
}

// The horizontal ticks come first in the list, then the vertical ones; both are placed against the
// stored picture rectangle, centre and rate.
std::vector<RectUp> MyWindowView::rulerRects() const {
  std::vector<RectUp> rects;
  for (const Tick& t : rulerTicks(mPlaten.width, mRate, mCenter.x, mRect.x, mRect.width)) {
    rects.push_back(horizontalTickRect(t, mRect));
  }
  for (const Tick& t : rulerTicks(mPlaten.height, mRate, mCenter.y, mRect.y, mRect.height)) {
    rects.push_back(verticalTickRect(t, mRect));
  }
  return rects;
}

void MyWindowView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(Qt::gray));
  const double h = height();
  for (const RectUp& r : rulerRects()) painter.drawRect(toQt(r, h));
}

// The list is cleared first; on the first non-local URL it returns false with the earlier paths
// still in it. An empty URL list gives true and no paths.
bool localPaths(const QList<QUrl>& urls, std::vector<std::string>* paths) {
  paths->clear();
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) return false;
    paths->push_back(url.toLocalFile().toStdString());
  }
  return true;
}

// Accepted only when there is a handler, the drag carries URLs, every URL is local and the handler
// agrees; the action is forced to copy.
void MyWindowView::dragEnterEvent(QDragEnterEvent* event) {
  std::vector<std::string> paths;
  if (mDropHandler == nullptr || !event->mimeData()->hasUrls() || !localPaths(event->mimeData()->urls(), &paths) ||
      !mDropHandler->acceptsDrop(paths)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void MyWindowView::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  // The handler's acceptsDrop is not asked again here; only the handler's presence and local paths
  // are checked.
  if (mDropHandler == nullptr || !localPaths(event->mimeData()->urls(), &paths)) {
    event->ignore();
    return;
  }
  mDropHandler->performDrop(paths);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

}  // namespace qvr::viewer
