// The document window. Geometry follows the design's y-up coordinates of the
// content view; every placement converts once through place().
#include "viewer/document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QColorDialog>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QScrollBar>
#include <QShortcut>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>

#include "library/jobfile/zep_file.h"
#include "qvr7m_printers.h"
#include "viewer/dialogs.h"
#include "viewer/document_rules.h"
#include "viewer/file_replace.h"
#include "viewer/job_rows.h"
#include "viewer/layer_image.h"
#include "viewer/status_column.h"
#include "viewer/viewer_strings.h"

namespace qvr::viewer {
namespace {

// The thread count handed to layerImage, both for pictures drawn on the main thread and for those
// drawn in startBackgroundRender.
constexpr int kRenderThreads = 2;

void setSwatch(QPushButton* button, const QColor& colour) {
  // colour.name() gives the #rrggbb form the style sheet takes; the border keeps white visible
  // against the window.
  button->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(colour.name()));
}

// Queues that a mask allows, in the order the library walks them.
bool addPrinterProc(QVR_PRINTER_TYPE, const char* name, void* context) {
  // context must be the QStringList that pushSend passes to QVR_EnumPrinter; every name is
  // appended and true is returned for each.
  static_cast<QStringList*>(context)->append(QString::fromUtf8(name));
  return true;
}

}  // namespace

std::unique_ptr<ZepString> Document::read(const std::string& readerPath) {
  auto job = std::make_unique<ZepString>(readerPath);
  // A negative loadData code means the job could not be read; returning null lets the caller
  // refuse the file before any window exists.
  if (job->loadData() < 0) return nullptr;
  return job;
}

Document::Document(DocumentHost& host, std::unique_ptr<ZepString> job, std::string path, bool titled, FileId id)
    : mHost(host), mZep(std::move(job)), mFile(std::move(path)), mTitled(titled), mId(id) {
  // The window deletes itself once closed, which runs the destructor that joins the render thread.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("Document");
  // A titled window shows its file's name; a cache job shows the job name stored in the file.
  setWindowTitle(titled ? QFileInfo(QString::fromStdString(mFile)).fileName()
                        : QString::fromStdString(mZep->JobName()));
  // The order matters: setWindow sizes the controls that setResize then places, setLayer fills the
  // layer list and checks that setImage reads, and setStatus sets mStatusBottom, which setMinimum
  // needs along with the hidden states from setLayer.
  buildControls();
  resize(1280, 820);
  setWindow();
  setResize();
  setLayer();
  setImage();
  setScale();
  setStatus();
  setDetail();
  setMinimum();
}

Document::~Document() {
  // The worker thread uses this and mZep, so it must end before the members go; a queued call
  // posted to a deleted window is dropped by Qt.
  if (mRenderThread.joinable()) mRenderThread.join();
}

void Document::buildControls() {
  view = new MyWindowView(this);
  view->setObjectName("view");
  view->setDropHandler(mHost.dropHandler());
  setCentralWidget(view);
  auto button = [this](const char* name) {
    // Children of view, so place() can position them in the view's own coordinates.
    auto* b = new QPushButton(view);
    b->setObjectName(name);
    return b;
  };
  auto label = [this](const char* name) {
    auto* l = new QLabel(view);
    l->setObjectName(name);
    return l;
  };
  buttonDetail = button("buttonDetail");
  buttonSend = button("buttonSend");
  buttonFile = button("buttonFile");
  buttonCancel = button("buttonCancel");
  labelMinX = label("labelMinX");
  labelMaxX = label("labelMaxX");
  labelMinY = label("labelMinY");
  labelMaxY = label("labelMaxY");
  labelZeroX = label("labelZeroX");
  labelZeroY = label("labelZeroY");
  labelZeroX->setText("0");
  labelZeroY->setText("0");
  scrollView = new MyScrollView(view);
  scrollView->setObjectName("scrollView");
  scrollView->setFrameShape(QFrame::NoFrame);
  // Overlay-style: the scroll view is exactly the platen rectangle, so bars
  // would hide part of it; the wheel and the zoom slider move the picture.
  scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollView->setDelegate(this);
  // The labels follow the viewport's real size, known only once the scroll
  // view has been laid out.
  scrollView->viewport()->installEventFilter(this);
  // Created without a parent; setWidget hands it to the scroll view, which then owns it.
  imageView = new MyImageView;
  imageView->setObjectName("imageView");
  scrollView->setWidget(imageView);
  labelZoomMin = label("labelZoomMin");
  labelZoomMax = label("labelZoomMax");
  sliderZoom = new QSlider(Qt::Horizontal, view);
  sliderZoom->setObjectName("sliderZoom");
  sliderZoom->setRange(100, 600);  // the magnification in percent
  labelLayer = label("labelLayer");
  labelBackground = label("labelBackground");
  buttonLayer = new QComboBox(view);
  buttonLayer->setObjectName("buttonLayer");
  colorBackground = button("colorBackground");
  colorBackground->setFixedSize(40, 24);
  checkWhite = new QCheckBox(view);
  checkWhite->setObjectName("checkWhite");
  checkSpecial = new QCheckBox(view);
  checkSpecial->setObjectName("checkSpecial");

  // A child of the window, hidden until pushDetails runs it modally through the host's dialogs.
  panelDetail = new QDialog(this);
  panelDetail->setObjectName("panelDetail");
  tableStatus = new QTableView(panelDetail);
  tableStatus->setObjectName("tableStatus");
  tableStatus->verticalHeader()->hide();
  tableStatus->horizontalHeader()->setStretchLastSection(true);
  buttonClose = new QPushButton(panelDetail);
  buttonClose->setObjectName("buttonClose");
  auto* layout = new QVBoxLayout(panelDetail);
  layout->addWidget(tableStatus);
  layout->addWidget(buttonClose, 0, Qt::AlignLeft);
  zepSource = new ZepSource(this);

  QMenu* fileMenu = menuBar()->addMenu(qtText("IDS_MENU_FILE"));
  fileMenu->addAction(qtText("IDS_MENU_OPEN"), this, [this] { mHost.openWithPanel(this); });
  fileMenu->addAction(qtText("IDS_MENU_CLOSE"), this, &QWidget::close);
  fileMenu->addAction(qtText("IDS_MENU_QUIT"), this, [this] { mHost.quit(); });

  // A new layer resets both checks before redrawing, the white check also changes whether special
  // may be chosen, and the special check only redraws.
  connect(buttonLayer, &QComboBox::currentIndexChanged, this, [this] { changeLayer(); });
  connect(checkWhite, &QCheckBox::toggled, this, [this] { changeView(); });
  connect(checkSpecial, &QCheckBox::toggled, this, [this] { setImage(); });
  connect(sliderZoom, &QSlider::valueChanged, this, [this] { changeZoom(); });
  connect(scrollView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { setScale(); });
  connect(scrollView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { setScale(); });
  connect(colorBackground, &QPushButton::clicked, this, [this] {
    // The colour panel is made once and reused, so its connections are set up only on the first
    // click.
    if (colourPanel == nullptr) {
      colourPanel = new QColorDialog(mColour, this);
      colourPanel->setObjectName("colourPanel");
      connect(colourPanel, &QColorDialog::currentColorChanged, this, &Document::setGarmentColour);
      // Cancel (or the close box) puts back the colour the window had when
      // the panel opened, and with it its picture.
      connect(colourPanel, &QColorDialog::rejected, this, [this] {
        if (mColour != mColourBeforePanel) setGarmentColour(mColourBeforePanel);
      });
    }
    // An already visible panel keeps its current colour and the colour saved when it opened; the
    // blocker stops setCurrentColor from firing currentColorChanged and starting a render.
    if (!colourPanel->isVisible()) {
      mColourBeforePanel = mColour;
      const QSignalBlocker block(colourPanel);
      colourPanel->setCurrentColor(mColour);
    }
    colourPanel->show();
    colourPanel->raise();
  });
  connect(buttonDetail, &QPushButton::clicked, this, &Document::pushDetails);
  connect(buttonClose, &QPushButton::clicked, panelDetail, &QDialog::accept);
  connect(buttonFile, &QPushButton::clicked, this, &Document::pushBrowse);
  // Return is the key of Open... or Save...: a default button works only in
  // a dialog, so the window carries the keys.
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &Document::pushBrowse);
  }
  connect(buttonCancel, &QPushButton::clicked, this, &QWidget::close);
  connect(buttonSend, &QPushButton::clicked, this, &Document::pushSend);
}

void Document::setWindow() {
  // The platen's size in the job's own units; platenRect scales from it.
  view->setPlatenSize({static_cast<double>(mZep->platenX()), static_cast<double>(mZep->platenY())});
  const WindowButtons b = windowButtons(mTitled);
  buttonSend->setVisible(b.sendVisible);
  buttonSend->setText(qtText(b.sendTitleKey.c_str()));
  buttonFile->setText(qtText(b.fileTitleKey.c_str()));
  buttonFile->setDefault(true);  // drawn as the window's Return button
  buttonCancel->setText(qtText("IDS_BUTTON_CANCEL"));
  buttonDetail->setText(qtText("IDS_BUTTON_DETAIL"));
  labelLayer->setText(qtText("IDS_STATIC_LAYER"));
  labelBackground->setText(qtText("IDS_STATIC_UNDER"));
  checkWhite->setText(qtText("IDS_CHECK_VIEW_W"));
  checkSpecial->setText(qtText("IDS_CHECK_VIEW_SP"));
  panelDetail->setWindowTitle(qtText("IDS_DETAIL_TITLE"));
  buttonClose->setText(qtText("IDS_BUTTON_CLOSE"));
  const std::string max = text("IDS_EDIT_MAX");
  // Both zoom labels use the same format key, filled with the slider's two ends, 100 and 600.
  labelZoomMin->setText(QString::fromStdString(platform::formatOneInteger(max, 100)));
  labelZoomMax->setText(QString::fromStdString(platform::formatOneInteger(max, 600)));
  for (QWidget* w :
       {static_cast<QWidget*>(buttonDetail), static_cast<QWidget*>(buttonSend), static_cast<QWidget*>(buttonFile),
        static_cast<QWidget*>(buttonCancel), static_cast<QWidget*>(labelZoomMin), static_cast<QWidget*>(labelZoomMax),
        static_cast<QWidget*>(labelLayer), static_cast<QWidget*>(labelBackground), static_cast<QWidget*>(checkWhite),
        static_cast<QWidget*>(checkSpecial)}) {
    // Fitted to their texts now, because setResize places them by their sizes and setMinimum adds
    // up their widths.
    w->adjustSize();
  }
}

// Places a widget at a y-up origin (its bottom-left corner) of the view.
static void place(QWidget* w, double x, double y, const QWidget* view) {
  // toTopDown turns the y-up rectangle into a top-left position using the view's current height,
  // so every placement must be redone when that height changes; setResize does this.
  const RectUp r = toTopDown({x, y, static_cast<double>(w->width()), static_cast<double>(w->height())},
                             static_cast<double>(view->height()));
  w->move(static_cast<int>(r.x), static_cast<int>(r.y));
}

void Document::setResize() {
  const RectUp frame{0, 0, static_cast<double>(view->width()), static_cast<double>(view->height())};
  // platenRect fits the platen's rectangle, y-up, into the whole view; the scroll view and
  // imageView then take exactly that rectangle.
  const RectUp r = platenRect(frame, mZep->platenX(), mZep->platenY());
  view->setImageRect(r);
  const RectUp s = toTopDown(r, frame.height);
  scrollView->setGeometry(static_cast<int>(s.x), static_cast<int>(s.y), static_cast<int>(s.width),
                          static_cast<int>(s.height));
  imageView->setImageSize(QSizeF(r.width, r.height));
  for (QLabel* l : {labelMinX, labelMaxX, labelMinY, labelMaxY, labelZeroX, labelZeroY}) l->adjustSize();
  // The X edge labels are centred over the platen's left and right edges, 10 pixels above its top.
  place(labelMinX, r.x - labelMinX->width() / 2.0, r.y + r.height + 10, view);
  place(labelMaxX, r.x + r.width - labelMaxX->width() / 2.0, r.y + r.height + 10, view);
  // MinY sits beside the top edge and MaxY beside the bottom edge, so the Y scale grows downwards
  // on the platen.
  place(labelMinY, r.x - labelMinY->width() - 10, r.y + r.height - labelMinY->height() / 2.0, view);
  place(labelMaxY, r.x - labelMaxY->width() - 10, r.y - labelMaxY->height() / 2.0, view);
  // The zoom slider runs 36 pixels below the platen and as wide as it, with its end labels just
  // outside both ends.
  place(labelZoomMin, r.x - labelZoomMin->width(), r.y - 36, view);
  place(labelZoomMax, r.x + r.width, r.y - 36, view);
  sliderZoom->resize(static_cast<int>(r.width), 26);
  place(sliderZoom, r.x, r.y - 36, view);
  // The garment and layer controls sit at fixed places along the bottom, counted from the left.
  place(labelBackground, 430, 23, view);
  place(colorBackground, 571, 20, view);
  place(labelLayer, 430, 56, view);
  place(buttonLayer, 569, 50, view);
  place(checkWhite, 719, 38, view);
  place(checkSpecial, 719, 16, view);
  // The window's own buttons, along the bottom right.
  double x = frame.width - 20;
  for (QPushButton* b : {buttonCancel, buttonFile, buttonSend}) {
    // Each button takes its width plus 8 from the right: Cancel ends up rightmost, then File, then
    // Send.
    x -= b->width() + 8;
    place(b, x, 16, view);
  }
}

void Document::setLayer() {
  // The blocker keeps clear, addItem and setCurrentIndex from firing changeLayer, which would
  // reset the checks and draw a picture while the list is half filled.
  const LayerSetup s = layerSetup(*mZep);
  const QSignalBlocker block(buttonLayer);
  buttonLayer->clear();
  for (const std::string& item : s.items) {
    // Only the total entry is a text key to localise; the other items are shown as layerSetup
    // gives them.
    buttonLayer->addItem(item == "IDS_EDIT_TOTAL" ? qtText("IDS_EDIT_TOTAL") : QString::fromStdString(item));
  }
  buttonLayer->setCurrentIndex(s.selected);
  buttonLayer->adjustSize();
  labelLayer->setHidden(s.layerHidden);
  buttonLayer->setHidden(s.layerHidden);
  labelBackground->setHidden(s.backgroundHidden);
  colorBackground->setHidden(s.backgroundHidden);
  checkWhite->setHidden(s.backgroundHidden);
  checkSpecial->hide();
  {
    const QSignalBlocker blockWhite(checkWhite);
    checkWhite->setChecked(s.whiteOn);
    checkWhite->setEnabled(s.whiteEnabled);
  }
  // The garment colour stored in the job, taken as fractions from 0 to 1.
  const RgbColour under = mZep->getColorUnder();
  mColour =
      QColor::fromRgbF(static_cast<float>(under.red), static_cast<float>(under.green), static_cast<float>(under.blue));
  setSwatch(colorBackground, mColour);
  buttonSend->setEnabled(s.sendEnabled);
}

void Document::changeLayer() {
  const std::vector<int> layers = mZep->getLayer();
  const int index = buttonLayer->currentIndex();
  // An index outside getLayer's list leaves everything as it was; an emptied combo reports -1, for
  // example.
  if (index < 0 || index >= static_cast<int>(layers.size())) return;
  const LayerChecks c = layerChecks(layers[static_cast<std::size_t>(index)]);
  {
    const QSignalBlocker a(checkWhite);
    const QSignalBlocker b(checkSpecial);
    checkWhite->setChecked(c.whiteOn);
    checkWhite->setEnabled(c.whiteEnabled);
    checkSpecial->setChecked(c.specialOn);
    checkSpecial->setEnabled(c.specialEnabled);
  }
  setImage();
}

void Document::changeView() {
  // The special view can only be chosen while the white view is off.
  checkSpecial->setEnabled(!checkWhite->isChecked());
  setImage();
}

void Document::setImage() {
  // Drawn on the main thread, from the colour and the three view choices as they are now.
  showPicture(layerImage(*mZep, mColour, buttonLayer->currentIndex(), checkWhite->isChecked(),
                         checkSpecial->isChecked(), kRenderThreads));
}

void Document::showPicture(const QImage& image) {
  // The scroll view's size is what the picture is fitted to before any zoom.
  imageView->setImage(image, QSizeF(scrollView->size()));
  setScale();
}

void Document::changeZoom() {
  // Slider values 100 to 600 become magnifications 1.0 to 6.0.
  imageView->setMagnification(sliderZoom->value() / 100.0);
  setScale();
}

void Document::didScroll() {
  setScale();
}

void Document::setScale() {
  const double h = view->height();
  const QRect sq = scrollView->geometry();
  const QWidget* port = scrollView->viewport();
  ScaleInput in;
  // Converted to y-up with the view height: for a view 800 high and a scroll view whose top is at
  // 100 and which is 600 high, y is 800 - 100 - 600 = 100.
  in.scroll = {static_cast<double>(sq.x()), h - sq.y() - sq.height(), static_cast<double>(sq.width()),
               static_cast<double>(sq.height())};
  in.content = {0, 0, static_cast<double>(port->width()), static_cast<double>(port->height())};
  const double iw = imageView->width();
  const double ih = imageView->height();
  // The visible part of the picture, y-up inside the picture.
  const QRectF v =
      QRectF(-imageView->x(), -imageView->y(), port->width(), port->height()).intersected(QRectF(0, 0, iw, ih));
  // The same flip inside the picture: for a picture 1000 high and a visible part from 200 down to
  // 500, the y-up origin is 1000 - 200 - 300 = 500.
  in.visible = {v.x(), ih - v.y() - v.height(), v.width(), v.height()};
  in.image = {0, 0, iw, ih};
  in.platenY = mZep->platenY();
  auto sizeOf = [](const QLabel* l) {
    return SizeUp{static_cast<double>(l->width()), static_cast<double>(l->height())};
  };
  in.zeroX = sizeOf(labelZeroX);
  in.minX = sizeOf(labelMinX);
  in.maxX = sizeOf(labelMaxX);
  in.zeroY = sizeOf(labelZeroY);
  in.minY = sizeOf(labelMinY);
  in.maxY = sizeOf(labelMaxY);
  const ScaleResult r = scaleLabels(in);
  // The view draws from the centre and rate that scaleLabels derives from the visible part, and
  // then repaints below.
  view->setImageCenter(r.centre);
  view->setimageRate(r.rate);
  labelMinX->setText(QString::fromStdString(r.minX));
  labelMaxX->setText(QString::fromStdString(r.maxX));
  labelMinY->setText(QString::fromStdString(r.minY));
  labelMaxY->setText(QString::fromStdString(r.maxY));
  // The zero labels move with scrolling and zoom, so they are placed on every call rather than in
  // setResize.
  place(labelZeroX, r.zeroXOrigin.x, r.zeroXOrigin.y, view);
  place(labelZeroY, r.zeroYOrigin.x, r.zeroYOrigin.y, view);
  labelZeroX->setHidden(r.zeroXHidden);
  labelMinX->setHidden(r.minXHidden);
  labelMaxX->setHidden(r.maxXHidden);
  labelZeroY->setHidden(r.zeroYHidden);
  labelMinY->setHidden(r.minYHidden);
  labelMaxY->setHidden(r.maxYHidden);
  view->update();
}

void Document::setStatus() {
  const std::vector<QWidget*> placed = placeStatusColumn(view, statusColumn(*mZep), buttonDetail);
  // One past the lowest bottom edge, top-down, of the detail button and the status widgets;
  // setMinimum keeps the window at least this high.
  mStatusBottom = buttonDetail->geometry().bottom() + 1;
  for (const QWidget* w : placed) mStatusBottom = std::max(mStatusBottom, w->geometry().bottom() + 1);
}

// The smallest window in which every control is whole and apart, from the
// places the layout gives them: the bottom row (placed from the left) and the
// window's buttons (from the right edge) side by side, the status column
// (from the top) above the foot of the window, and a platen large enough that
// its edge and zero labels stay apart.
void Document::setMinimum() {
  constexpr int kGap = 8;
  int row = 0;
  for (const QWidget* w : {static_cast<QWidget*>(labelBackground), static_cast<QWidget*>(colorBackground),
                           static_cast<QWidget*>(labelLayer), static_cast<QWidget*>(buttonLayer),
                           static_cast<QWidget*>(checkWhite), static_cast<QWidget*>(checkSpecial)}) {
    if (!w->isHidden()) row = std::max(row, w->x() + w->width());
  }
  int buttons = 20;  // setResize's margin and spacing
  for (const QPushButton* b : {buttonCancel, buttonFile, buttonSend})
    if (!b->isHidden()) buttons += b->width() + 8;
  // The edge labels sit on the platen's edges, the zero labels on its centre
  // lines; the scale follows platenRect.
  const int px = mZep->platenX();
  const int py = mZep->platenY();
  double pictureWidth = 1;
  double pictureHeight = 1;
  // Without a platen size the picture only needs a 1 x 1 area, and the controls decide the
  // minimum.
  if (px > 0 && py > 0) {
    auto size = [](const QLabel* l) { return l->sizeHint(); };
    const double needX =
        std::max(size(labelMinX).width(), size(labelMaxX).width()) + size(labelZeroX).width() + 2 * kGap;
    const double needY =
        std::max(size(labelMinY).height(), size(labelMaxY).height()) + size(labelZeroY).height() + 2 * kGap;
    // The larger scale satisfies both axes: needX 120 over px 16 gives 7.5 and needY 60 over py 18
    // gives 3.3, so scale 7.5 makes a picture of 120 x 135.
    const double scale = std::max(needX / px, needY / py);
    const bool shared = px < 17 && py < 19;  // drawn at a 16 x 18 platen's scale
    pictureWidth = std::ceil(scale * (shared ? 16 : px));
    pictureHeight = std::ceil(scale * (shared ? 18 : py));
  }
  // The bottom row, a gap and the window's buttons side by side, or the platen picture with its
  // margin, whichever is wider.
  const int width = std::max(row + kGap + buttons, static_cast<int>(kPictureMarginX + pictureWidth));
  const int height = std::max(mStatusBottom + kGap, static_cast<int>(kPictureMarginY + pictureHeight));
  view->setMinimumSize(width, height);
}

void Document::setDetail() {
  // The detail table reads the job's status through this model.
  zepSource->setZep(*mZep);
  tableStatus->setModel(zepSource);
}

bool Document::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scrollView->viewport() && event->type() == QEvent::Resize) {
    // Deferred to the event loop, so setScale reads the viewport after the resize has been fully
    // applied.
    QTimer::singleShot(0, this, [this] { setScale(); });
  }
  // The event is passed on, not consumed.
  return QMainWindow::eventFilter(watched, event);
}

void Document::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // setResize sets the scroll view's geometry, which setScale then reads.
  setResize();
  setScale();
}

void Document::pushDetails() {
  tableStatus->scrollToTop();
  const QRect frame = geometry();
  // The panel covers the window's left part at the same height, at least 480 wide.
  panelDetail->setGeometry(frame.x(), frame.y(), std::max(panelDetail->width(), 480), frame.height());
  mHost.dialogs().runPanel(panelDetail);
}

void Document::pushBrowse() {
  // In a titled window the file button means Open, not Save.
  if (mTitled) {
    mHost.openWithPanel(this);
    return;
  }
  const QString chosen = mHost.dialogs().chooseSavePath(this, QString::fromStdString(mZep->JobName()),
                                                        QString::fromStdString(saveExtension(*mZep)));
  if (chosen.isEmpty()) return;
  // moveReplacing returns an errno value, 0 on success.
  const int err = moveReplacing(mFile, chosen.toStdString());
  if (err != 0) {
    // The window and the job stay; nothing at the chosen path was lost.
    mHost.dialogs().alert(this, qtText("IDS_ERR_SAVE") + "\n" + QString::fromLocal8Bit(std::strerror(err)));
    return;
  }
  // mSaved stops closeEvent from removing anything: the job now lives at the chosen path.
  mSaved = true;
  close();
}

void Document::pushSend() {
  struct stat st;
  if (::stat(mFile.c_str(), &st) != 0) return;  // the file has gone
  QStringList queues;
  // sendMask picks the queue kinds from the job file, and addPrinterProc collects their names into
  // queues.
  QVR_EnumPrinter(sendMask(mFile), addPrinterProc, &queues);
  if (queues.isEmpty()) {
    mHost.dialogs().alert(this, qtText("IDS_ERR_OFFLINE"));
    return;
  }
  if (queues.size() > 10) {
    mHost.dialogs().alert(this, qtText("IDS_ERR_TOOMANY"));
    return;
  }
  // A single queue is sent to straight away, without the choice panel.
  if (queues.size() == 1) {
    printerSendFile(queues.first());
    return;
  }
  const int chosen = mHost.dialogs().choosePrinter(this, queues);
  // Cancel (-1) does nothing; -2, or any index outside the list, gets the not-selected alert.
  if (chosen == -1) return;
  if (chosen < 0 || chosen >= queues.size()) {
    mHost.dialogs().alert(this, qtText("IDS_NOT_SELECTED"));
    return;
  }
  printerSendFile(queues.at(chosen));
}

void Document::printerSendFile(const QString& queue) {
  // The send blocks the main thread, so processEvents lets the new title be drawn first.
  buttonSend->setText(qtText("IDS_BUTTON_SENDING"));
  QCoreApplication::processEvents();  // draw the title once
  // The path's bytes as they are: Linux file names are bytes.
  const int result = QVR_SendFileModified(queue.toUtf8().constData(), mFile.c_str(), 0, 0);
  buttonSend->setText(qtText("IDS_BUTTON_PRINTFILE"));
  // The button comes back only through a call that a pool thread queues to the event loop, so it
  // stays disabled until the loop runs again; through QPointer, that call does nothing once the
  // window is gone.
  buttonSend->setEnabled(false);
  QPointer<Document> self(this);
  QThreadPool::globalInstance()->start([self] {
    std::this_thread::yield();
    QMetaObject::invokeMethod(
        qApp,
        [self] {
          if (self != nullptr) self->buttonSend->setEnabled(true);
        },
        Qt::QueuedConnection);
  });
  // The library's code is put into the alert's text.
  if (result < 0) {
    // A refused or undelivered job must not look sent.
    mHost.dialogs().alert(this, QString::fromStdString(platform::formatOneInteger(text("IDS_ERR_SEND"), result)));
  }
}

void Document::setGarmentColour(const QColor& colour) {
  mColour = colour;
  setSwatch(colorBackground, colour);
  // Only one background render runs at a time; a colour chosen meanwhile is picked up when that
  // render finishes.
  if (!mRendering) startBackgroundRender();
}

void Document::startBackgroundRender() {
  mRendering = true;
  // The state is copied here, so the worker never reads a widget.
  const QColor colour = mColour;
  const int layer = buttonLayer->currentIndex();
  const bool white = checkWhite->isChecked();
  const bool special = checkSpecial->isChecked();
  // The previous worker has already finished (mRendering was false), but a joinable std::thread
  // must be joined before it is assigned a new one, or std::terminate is called.
  if (mRenderThread.joinable()) mRenderThread.join();
  mRenderThread = std::thread([this, hook = mRenderHook, colour, layer, white, special] {
    // mRenderHook is copied into the worker and run there before the picture is drawn.
    if (hook) hook();
    const QImage image = layerImage(*mZep, colour, layer, white, special, kRenderThreads);
    // The queued call runs on the window's thread; Qt drops it if the window has been deleted.
    QMetaObject::invokeMethod(
        this,
        [this, image, colour, layer, white, special] {
          // The worker is past its last step once it has posted this call, so the join returns at
          // once and frees the handle for the next start.
          if (mRenderThread.joinable()) mRenderThread.join();
          // A picture of a layer or view the window no longer shows is
          // dropped: the main thread has drawn the one it shows. One of an
          // older colour is shown, and the last colour follows.
          if (buttonLayer->currentIndex() == layer && checkWhite->isChecked() == white &&
              checkSpecial->isChecked() == special) {
            showPicture(image);
          }
          mRendering = false;
          // A colour chosen while this one rendered is rendered now.
          if (mColour != colour) startBackgroundRender();
        },
        Qt::QueuedConnection);
  });
}

void Document::closeEvent(QCloseEvent* event) {
  if (colourPanel != nullptr) {
    colourPanel->disconnect(this);  // no new picture for a closing window
    colourPanel->close();
  }
  // A cache job goes with its window unless it was saved or the viewer is
  // quitting; only the file this window shows is removed.
  if (!mTitled && !mSaved && !mHost.quitting() && fileIdOf(mFile) == mId) ::unlink(mFile.c_str());
  // The host is told, so it stops counting this window among its documents.
  mHost.documentClosed(this);
  // The close goes ahead; this window never refuses it.
  event->accept();
}

}  // namespace qvr::viewer
