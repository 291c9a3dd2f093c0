// The Qt views, offscreen: zoom keeps the centre, the wheel tells the
// delegate first, rulers, drops, the detail table model, the status column
// and the layer image.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

#include "library/jobfile/job_files_fixture.h"
#include "support/qt_application.h"
#include "viewer/image_views.h"
#include "viewer/job_file_names.h"
#include "viewer/layer_image.h"
#include "viewer/status_column.h"
#include "viewer/viewer_strings.h"
#include "viewer/zep_source.h"

namespace {

using namespace qvr::viewer;

// Used as a base so that its constructor runs before the members of a derived struct are built,
// and the Qt application exists before any widget in Area is made.
struct WithApplication {
  WithApplication() { qvr::test::ensureQtApplication(); }
};

// A scroll view of 200 x 150 visible points around an image view.
struct Area : WithApplication {
  // Turning both scroll bars and the frame off leaves the viewport at the full 200 x 150, which
  // visibleCentre relies on for its half-sizes of 100 and 75.
  Area() {
    scroll.setWidget(image);
    scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll.setFrameShape(QFrame::NoFrame);
    scroll.resize(200, 150);
    scroll.show();
  }
  // Scroll bar values give the top-left visible point in image-view coordinates, and half the
  // viewport is added to it; values 100 and 75 give (200, 150).
  QPointF visibleCentre() const {
    return {scroll.horizontalScrollBar()->value() + 100.0, scroll.verticalScrollBar()->value() + 75.0};
  }
  MyScrollView scroll;
  // Created with new because setWidget in the constructor hands it to scroll, whose destruction
  // deletes it.
  MyImageView* image = new MyImageView;
};

// A single-colour picture, since only its size matters to these tests.
QImage picture(int width, int height) {
  QImage img(width, height, QImage::Format_RGB888);
  img.fill(Qt::darkCyan);
  return img;
}

TEST(ImageViews, ZoomKeepsTheCentreAndNewPicturesTheMagnification) {
  Area a;
  a.image->setImage(picture(400, 300));
  EXPECT_EQ(a.image->size(), QSize(400, 300));
  a.scroll.horizontalScrollBar()->setValue(100);
  a.scroll.verticalScrollBar()->setValue(75);
  ASSERT_EQ(a.visibleCentre(), QPointF(200, 150));
  // Doubling turns the 400 x 300 view into 800 x 600, and keeping the centre moves point (200,
  // 150) to (400, 300), so the scroll values must become 300 and 225.
  a.image->setMagnification(2);
  EXPECT_EQ(a.image->size(), QSize(800, 600));
  EXPECT_EQ(a.visibleCentre(), QPointF(400, 300));
  // A new picture of another size is shown at the same magnification.
  a.image->setImage(picture(100, 50));
  EXPECT_DOUBLE_EQ(a.image->magnification(), 2);
  // The 100 x 50 picture at magnification 2 gives 200 x 100.
  EXPECT_EQ(a.image->size(), QSize(200, 100));
  // A picture given a point size is scaled from that size.
  a.image->setImage(picture(100, 50), QSizeF(300, 150));
  // The 300 x 150 point size times 2 gives 600 x 300; the 100 x 50 pixel size plays no part.
  EXPECT_EQ(a.image->size(), QSize(600, 300));
  EXPECT_FALSE(a.image->grab().isNull());
}

// Records the vertical scroll value at each didScroll call, so the value shows whether the call
// came before or after the view moved.
struct Recorder : MyScrollDelegate {
  explicit Recorder(QScrollArea* area) : area(area) {}
  void didScroll() override { seen.push_back(area->verticalScrollBar()->value()); }
  QScrollArea* area;
  std::vector<int> seen;
};

TEST(ImageViews, WheelTellsTheDelegateBeforeScrolling) {
  Area a;
  a.image->setImage(picture(400, 1200));
  a.scroll.verticalScrollBar()->setValue(0);
  Recorder recorder(&a.scroll);
  a.scroll.setDelegate(&recorder);
  // One notch of -120 on the vertical axis scrolls down; the 1200-point picture in a 150-point
  // viewport leaves room to move from 0.
  QWheelEvent wheel(QPointF(50, 50), a.scroll.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(a.scroll.viewport(), &wheel);
  ASSERT_EQ(recorder.seen.size(), 1u);
  EXPECT_EQ(recorder.seen[0], 0) << "told before the view scrolled";
  EXPECT_GT(a.scroll.verticalScrollBar()->value(), 0);
  // recorder was declared after a and is destroyed first, so the view is given no delegate before
  // then.
  a.scroll.setDelegate(nullptr);
}

// Logs each question and each drop; a list is accepted only when areJobFiles accepts every path in
// it.
struct Drops : DropHandler {
  bool acceptsDrop(const std::vector<std::string>& paths) override {
    asked.push_back(paths);
    return areJobFiles(paths);
  }
  void performDrop(const std::vector<std::string>& paths) override { opened.push_back(paths); }
  std::vector<std::vector<std::string>> asked;
  std::vector<std::vector<std::string>> opened;
};

// mime lives until the function returns, so it outlasts the event that points to it.
bool enter(MyWindowView& view, const QList<QUrl>& urls) {
  QMimeData mime;
  mime.setUrls(urls);
  QDragEnterEvent event(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &event);
  return event.isAccepted();
}

TEST(ImageViews, WindowViewRulersAndDrops) {
  qvr::test::ensureQtApplication();
  MyWindowView view;
  view.resize(900, 700);
  view.setPlatenSize({16, 18});
  view.setImageRect({450, 126, 320, 360});
  view.setimageRate(20);
  view.setImageCenter({610, 306});
  // 17 ticks along the top and 19 down the side.
  EXPECT_EQ(view.rulerRects().size(), 17u + 19u);
  // A zero width removes the 17 top ticks and leaves the 19 along the side; 0 x 0 leaves none.
  view.setPlatenSize({0, 18});
  EXPECT_EQ(view.rulerRects().size(), 19u);
  view.setPlatenSize({0, 0});
  EXPECT_TRUE(view.rulerRects().empty());
  view.setPlatenSize({15, 18});
  EXPECT_FALSE(view.grab().isNull());

  Drops drops;
  EXPECT_FALSE(enter(view, {QUrl::fromLocalFile("/tmp/a.zeq7")})) << "no handler refuses";
  view.setDropHandler(&drops);
  // Extensions match in any case, so b.ZEQ2 is taken like a.zeq2.
  EXPECT_TRUE(enter(view, {QUrl::fromLocalFile("/tmp/a.zeq2"), QUrl::fromLocalFile("/tmp/b.ZEQ2")}));
  // One file that is not a job refuses the whole list.
  EXPECT_FALSE(enter(view, {QUrl::fromLocalFile("/tmp/a.zeq7"), QUrl::fromLocalFile("/tmp/notes.txt")}));
  // An unchanged count after the web address shows that the handler is never asked about a URL
  // that is not a local file.
  const size_t asked = drops.asked.size();
  EXPECT_FALSE(enter(view, {QUrl("https://example.invalid/a.zeq7")})) << "only local files";
  EXPECT_EQ(drops.asked.size(), asked);

  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile("/tmp/a.zeq2"), QUrl::fromLocalFile("/tmp/b.zeq2")});
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &drop);
  ASSERT_EQ(drops.opened.size(), 1u);
  // performDrop is called once, with the local paths in URL order.
  EXPECT_EQ(drops.opened[0], (std::vector<std::string>{"/tmp/a.zeq2", "/tmp/b.zeq2"}));
}

TEST(ImageViews, DetailModelStatusColumnAndLayerImage) {
  qvr::test::ensureQtApplication();
  const qvr::test::WrittenJob w = qvr::test::writeJob(qvr::test::makePlan(0));
  qvr::test::TempFile file(w.bytes);
  ZepString job(file.path());
  // A result of zero or more counts as a successful load.
  ASSERT_GE(job.loadData(), 0);

  ZepSource source;
  source.setZep(job);
  // makePlan(0) writes a colour-only job, which has 24 rows.
  ASSERT_EQ(source.rowCount(), 24);
  EXPECT_EQ(source.data(source.index(0, 0)).toString().toStdString(), text("IDS_STATIC_JOBNAME"));
  EXPECT_EQ(source.data(source.index(0, 1)).toString().toStdString(), "Garment front");
  EXPECT_EQ(source.data(source.index(23, 1)).toString().toStdString(), job.PrintNumber());
  EXPECT_EQ(source.headerData(1, Qt::Horizontal).toString().toStdString(), text("IDS_LIST_VAULE"));
  // A white-and-colour job that is black only ends in empty rows.
  job.zep().mInkFlags = 0x14;
  job.zep().mBlackOnly = 2;
  source.setZep(job);
  ASSERT_EQ(source.rowCount(), 40);
  EXPECT_TRUE(source.data(source.index(39, 0)).toString().isEmpty());
  EXPECT_TRUE(source.data(source.index(39, 1)).toString().isEmpty());
  // The colour values are restored so that the status column and layer image below see the colour
  // job again.
  job.zep().mInkFlags = 0x10;
  job.zep().mBlackOnly = 0;

  QWidget view;
  view.resize(900, 600);
  QPushButton button("details", &view);
  button.resize(100, 30);
  const std::vector<QWidget*> added = placeStatusColumn(&view, statusColumn(job), &button);
  ASSERT_FALSE(added.empty());
  // The first row: 44 points from the top, 18 high, so its top is at 26.
  EXPECT_EQ(added[0]->geometry(), QRect(20, 26, 235, 18));
  // The value label starts at x 255, where the label cell of 20 + 235 ends.
  EXPECT_EQ(static_cast<QLabel*>(added[1])->text().toStdString(), "Garment front");
  EXPECT_EQ(added[1]->geometry(), QRect(255, 26, 165, 18));
  // The button's bottom edge sits 6 points below its offset of 308.
  EXPECT_EQ(button.geometry().bottom() + 1, 308 + 6);

  const QImage image = layerImage(job, Qt::red, 0, false, false);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.format(), QImage::Format_RGB888);
  // The reference picture comes from getImage with the same colour through rgbOf and the same
  // layer and flags.
  const Picture p = job.getImage(rgbOf(Qt::red), 0, false, false);
  ASSERT_EQ(image.width(), p.width);
  for (int y = 0; y < image.height(); ++y) {
    // Only width * 3 bytes of each line are compared, since QImage pads its scan lines to
    // multiples of 4 bytes.
    ASSERT_TRUE(std::equal(image.constScanLine(y), image.constScanLine(y) + p.width * 3,
                           p.rgb.begin() + static_cast<std::ptrdiff_t>(y) * p.width * 3));
  }
  // This job has only two layer entries, so entry 9 gives a null image.
  EXPECT_TRUE(layerImage(job, Qt::red, 9, false, false).isNull());
}

}  // namespace
