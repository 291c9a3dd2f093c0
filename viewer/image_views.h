// The picture area of a document window: the layer picture at a
// magnification (MyImageView), the scroll area that reports wheel scrolls
// before it scrolls (MyScrollView), and the window's content view with the
// platen rulers and job-file drops (MyWindowView).
#pragma once

#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <QWidget>
#include <string>
#include <vector>

#include "viewer/view_geometry.h"

namespace qvr::viewer {

class MyImageView : public QWidget {
  Q_OBJECT

 public:
  explicit MyImageView(QWidget* parent = nullptr);

  const QImage& image() const { return mImage; }
  // Keeps the picture, shown at `size` points at magnification 1 (its pixel
  // size when empty), at the current magnification.
  void setImage(const QImage& image, QSizeF size = QSizeF());
  QSizeF imageSize() const { return mImageSize; }
  void setImageSize(QSizeF size);
  double magnification() const { return mMagnification; }
  // Scales the picture and scrolls so that the point at the centre of the
  // visible area stays there.
  void setMagnification(double m);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QScrollArea* scrollArea() const;

  QImage mImage;
  QSizeF mImageSize;
  double mMagnification = 1.0;
  QPixmap mScaled;  // the picture at the size last drawn
};

// Told before every wheel scroll, so coordinate labels can follow.
class MyScrollDelegate {
 public:
  virtual ~MyScrollDelegate() = default;
  virtual void didScroll() = 0;
};

class MyScrollView : public QScrollArea {
  Q_OBJECT

 public:
  explicit MyScrollView(QWidget* parent = nullptr);
  MyScrollDelegate* delegate() const { return mDelegate; }
  // The delegate is not owned; its owner clears it before it goes.
  void setDelegate(MyScrollDelegate* delegate) { mDelegate = delegate; }

 protected:
  void wheelEvent(QWheelEvent* event) override;

 private:
  MyScrollDelegate* mDelegate = nullptr;
};

// Decides on and opens job files dropped on a window (the document
// controller supplies it).
class DropHandler {
 public:
  virtual ~DropHandler() = default;
  // Returns true when the paths may be dropped.
  virtual bool acceptsDrop(const std::vector<std::string>& paths) = 0;
  virtual void performDrop(const std::vector<std::string>& paths) = 0;
};

class MyWindowView : public QWidget {
  Q_OBJECT

 public:
  explicit MyWindowView(QWidget* parent = nullptr);

  // Platen in platen units, picture area, centre and rate, all in this
  // view's y-up coordinates.
  SizeUp platenSize() const { return mPlaten; }
  void setPlatenSize(SizeUp platen) { mPlaten = platen; }
  double imageRate() const { return mRate; }
  void setimageRate(double rate) { mRate = rate; }
  PointUp imageCenter() const { return mCenter; }
  void setImageCenter(PointUp center) { mCenter = center; }
  RectUp imageRect() const { return mRect; }
  void setImageRect(const RectUp& rect);

  // The tick rectangles drawn now (y-up).
  std::vector<RectUp> rulerRects() const;

  // The handler is not owned; null refuses every drop.
  void setDropHandler(DropHandler* handler) { mDropHandler = handler; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  SizeUp mPlaten;
  RectUp mRect;
  double mRate = 0;
  PointUp mCenter;
  DropHandler* mDropHandler = nullptr;
};

// Returns the local paths of dropped URLs, or false when one is not a local
// file.
bool localPaths(const QList<QUrl>& urls, std::vector<std::string>* paths);

}  // namespace qvr::viewer
