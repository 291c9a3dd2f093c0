// The viewer's documents offscreen, with a temporary cache folder, real
// inotify and recording dialogs: intake, windows, saving, closing, colours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "library/jobfile/job_files_fixture.h"
#include "support/qt_application.h"
#include "viewer/dialogs.h"
#include "viewer/document_controller.h"
#include "viewer/layer_image.h"
#include "viewer/recording_dialogs.h"
#include "viewer/viewer_strings.h"

namespace {

namespace fs = std::filesystem;
using namespace qvr::viewer;

using qvr::test::RecordingDialogs;

// Each test builds its own Fixture. It makes a fresh mkdtemp folder and names a cache path inside
// it, which exists only once a test calls create_directories. The controller reports through the
// recording dialogs and writes its trace file into that folder, so the intake test can read the
// trace back after closing a document.
struct Fixture {
  Fixture() {
    qvr::test::ensureQtApplication();
    // mkdtemp overwrites the XXXXXX in place, so the pattern has to be a writable char array
    // rather than a string literal.
    char pattern[] = "/tmp/qvr-viewer-XXXXXX";
    dir = ::mkdtemp(pattern);
    // The trailing slash lets cacheJob and the tests append a bare file name.
    cache = dir + "/cache/";
    controller = std::make_unique<DocumentController>(dialogs, dir + "/trace");
  }
  ~Fixture() {
    // Documents are closed, and queued events processed, while the controller still exists. That
    // lets each close handler run first, writing its trace line and removing a cache job's file;
    // only then do the controller and the folder go.
    for (Document* d : controller->documents()) d->close();
    QApplication::processEvents();
    controller.reset();
    fs::remove_all(dir);
  }
  // Writes a job of a plan into the cache folder with a mode.
  std::string cacheJob(const std::string& name, mode_t mode, const qvr::test::JobPlan& plan) const {
    // The bytes are written first and the mode is set last. In the intake test a job left at 0644
    // stays unopened until chmod gives it 0777, so the mode is what makes a cache job count as
    // finished.
    const std::string path = cache + name;
    const std::vector<uint8_t> bytes = qvr::test::writeJob(plan).bytes;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ::chmod(path.c_str(), mode);
    return path;
  }
  // Writes straight into the temporary folder, outside the cache, with the default mode; used for
  // titled documents opened by path.
  std::string fileJob(const std::string& name, const qvr::test::JobPlan& plan) const {
    const std::string path = dir + "/" + name;
    const std::vector<uint8_t> bytes = qvr::test::writeJob(plan).bytes;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Lets the event loop run until `count` documents are open (or a second
  // has passed).
  size_t settle(size_t count, int milliseconds = 1000) {
    (void)QTest::qWaitFor([&] { return controller->documents().size() == count; }, milliseconds);
    // Whether the wait met its condition or timed out, a further 50 ms lets late events arrive, so
    // an unwanted extra document is still counted. The caller compares the returned count with
    // what it expected.
    QTest::qWait(50);
    return controller->documents().size();
  }
  // Records alerts and panels instead of showing them. Tests read alerts, panels, suggested,
  // offered, openPanels and savePanels, and set savePath to answer a save panel; with savePath
  // left unset the first Save click leaves everything in place.
  RecordingDialogs dialogs;
  std::string dir;
  std::string cache;
  std::unique_ptr<DocumentController> controller;
};

// Intake step by step: the document count goes 1, 1, 2, 2, 3, 3 as finished, unfinished, repeated
// and ignored entries appear.
TEST(DocumentWindows, CacheIntakeOpensFinishedJobsOnce) {
  Fixture f;
  fs::create_directories(f.cache);
  // Written before startIntake, so only the scan at launch can find it.
  const std::string early = f.cacheJob("0.zeq7", 0777, qvr::test::makePlan(0));
  ASSERT_TRUE(f.controller->startIntake(f.cache));
  EXPECT_EQ(f.settle(1), 1u) << "the launch opens a finished job";

  // Mode 0644 stands for a job still being written; the short 300 ms wait below is only for checks
  // that expect no change.
  const std::string job = f.cacheJob("1.zeq7", 0644, qvr::test::makePlan(0));
  EXPECT_EQ(f.settle(2, 300), 1u) << "still being written";
  ::chmod(job.c_str(), 0777);
  // The chmod to 0777 alone is what opens the second job.
  EXPECT_EQ(f.settle(2), 2u);
  ::chmod(job.c_str(), 0777);
  ::utimensat(AT_FDCWD, job.c_str(), nullptr, 0);
  ::link(job.c_str(), (f.cache + "1-again.zeq7").c_str());
  // A repeated chmod, a utimensat touch (null times set both to now) and a hard link (same inode,
  // new name) each raise events on the job already open; the count stays at 2.
  EXPECT_EQ(f.settle(3, 300), 2u) << "a second event on the same job";
  // An upper-case extension is still taken as a job.
  f.cacheJob("2.ZEQ7", 0777, qvr::test::makePlan(0));
  EXPECT_EQ(f.settle(3), 3u);
  f.cacheJob("3.zeqm", 0777, qvr::test::makePlan(0));
  ASSERT_EQ(::symlink(early.c_str(), (f.cache + "x.zeq7").c_str()), 0);
  ASSERT_EQ(::mkfifo((f.cache + "y.zeq7").c_str(), 0777), 0);
  ::chmod((f.cache + "y.zeq7").c_str(), 0777);
  // The .zeqm file, the symlink to the first job and the FIFO each get the finished mode or point
  // at a finished job, yet none of them opens a window.
  EXPECT_EQ(f.settle(4, 300), 3u) << "zeqm, a link and a FIFO stay";
  // Every intake document is untitled, which is why the trace lines below start with "open
  // untitled ".
  for (Document* d : f.controller->documents()) EXPECT_FALSE(d->isTitled());

  // A file the reader refuses: one alert, and it is gone.
  std::ofstream(f.cache + "bad.zeq7") << "not a job";
  ::chmod((f.cache + "bad.zeq7").c_str(), 0777);
  (void)QTest::qWaitFor([&] { return !f.dialogs.alerts.empty(); }, 1000);
  // Exactly one alert, with the data-error text, for the one refused file.
  EXPECT_EQ(f.dialogs.alerts, (std::vector<std::string>{text("IDS_ERR_ZEP_DATA")}));
  // The refused file is deleted from the cache, while the ignored .zeqm file is left alone.
  EXPECT_FALSE(fs::exists(f.cache + "bad.zeq7"));
  EXPECT_TRUE(fs::exists(f.cache + "3.zeqm"));

  // Closing a cache job removes its file; the trace saw every document.
  Document* first = f.controller->documents().front();
  // The path is taken before close, since the document is not touched again afterwards.
  const std::string firstFile = first->file();
  first->close();
  // Processing events lets the close handling run, and remove the file, before the check.
  QApplication::processEvents();
  EXPECT_FALSE(fs::exists(firstFile));
  std::ifstream trace(f.dir + "/trace");
  std::string line;
  int opened = 0;
  int closed = 0;
  while (std::getline(trace, line)) {
    // rfind with position 0 is a starts-with test. The three opens are 0, 1 and 2.ZEQ7, and the
    // one close is the document closed just above.
    opened += line.rfind("open untitled ", 0) == 0;
    closed += line.rfind("close untitled ", 0) == 0;
  }
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(closed, 1);
}

// findChild searches every descendant by object name and returns null when none matches; callers
// dereference the result directly.
template <typename T>
T* child(Document* d, const char* name) {
  return d->findChild<T*>(name);
}

// The three windows from the loop stay open for the rest of the test, so the detail, zoom and drop
// checks run on the first one, the one-colour job.
TEST(DocumentWindows, LayerControlsSendAndZoom) {
  Fixture f;
  struct Case {
    const char* name;
    qvr::test::JobPlan plan;
    int items;
    bool layerVisible;
    bool backgroundVisible;
  } cases[] = {
      {"one colour layer", qvr::test::makePlan(0, 16, 18), 1, false, false},
      {"three layers", qvr::test::makePlan(2), 4, true, true},
      {"white only", qvr::test::makePlan(1), 1, true, true},
  };
  for (const Case& c : cases) {
    // The combo's last item is the one selected, so index items - 1 is expected: for three layers
    // that is index 3, "total".
    Document* d = f.controller->openTitled(f.fileJob(std::string(c.name) + ".zeq7", c.plan));
    ASSERT_NE(d, nullptr) << c.name;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
    auto* layer = child<QComboBox>(d, "buttonLayer");
    EXPECT_EQ(layer->count(), c.items) << c.name;
    EXPECT_EQ(layer->currentIndex(), c.items - 1) << c.name;
    EXPECT_EQ(layer->isVisible(), c.layerVisible) << c.name;
    EXPECT_EQ(child<QPushButton>(d, "colorBackground")->isVisible(), c.backgroundVisible) << c.name;
    EXPECT_EQ(child<QCheckBox>(d, "checkWhite")->isVisible(), c.backgroundVisible) << c.name;
    EXPECT_FALSE(child<QCheckBox>(d, "checkSpecial")->isVisible()) << c.name;
    EXPECT_TRUE(child<QPushButton>(d, "buttonSend")->isVisible()) << c.name;
    EXPECT_TRUE(child<QPushButton>(d, "buttonSend")->isEnabled()) << c.name << ": the job has ink";
    // Renders the offscreen window into a PNG under the build folder; whether the save succeeds is
    // not checked.
    d->grab().save(
        QString::fromStdString(std::string(QVR7M_BINARY_DIR) + "/viewer-pictures/window_" + c.name + ".png"));
  }
  // Zoom: the centre stays, the labels follow.
  Document* d = f.controller->documents().front();
  // The detail panel lists the job's rows.
  child<QPushButton>(d, "buttonDetail")->click();
  // The detail button hands its panel to the dialogs, which keep it without running it.
  ASSERT_EQ(f.dialogs.panels.size(), 1u);
  auto* table = f.dialogs.panels[0]->findChild<QTableView*>("tableStatus");
  ASSERT_NE(table, nullptr);
  // The row count and the job name "Garment front" come from the plan that makePlan writes.
  EXPECT_EQ(table->model()->rowCount(), 24);
  EXPECT_EQ(table->model()->index(0, 1).data().toString().toStdString(), "Garment front");
  f.dialogs.panels[0]->findChild<QPushButton*>("buttonClose")->click();
  EXPECT_FALSE(f.dialogs.panels[0]->isVisible());
  auto* minX = child<QLabel>(d, "labelMinX");
  const QString before = minX->text();
  // makePlan(0, 16, 18) gives a 16-unit-wide platen, centred, so the left label is -16 / 2 = -8.0.
  EXPECT_EQ(before, "-8.0") << "the whole 16-unit platen shows";
  child<QSlider>(d, "sliderZoom")->setValue(200);
  QApplication::processEvents();
  // At slider value 200 the visible span halves around the same centre: -8.0 becomes about -4.0.
  EXPECT_NEAR(minX->text().toDouble(), -4.0, 0.15) << "half the platen around its centre";
  EXPECT_FALSE(child<QLabel>(d, "labelZeroX")->isHidden());
  // Drops: a job file with a text file is refused; two zeq2 files open two
  // windows.
  EXPECT_FALSE(f.controller->acceptsDrop({f.dir + "/a.zeq7", f.dir + "/notes.txt"}));
  const std::string a = f.fileJob("a.zeq2", qvr::test::makePlan(0));
  const std::string b = f.fileJob("b.zeq2", qvr::test::makePlan(0));
  ASSERT_TRUE(f.controller->acceptsDrop({a, b}));
  f.controller->performDrop({a, b});
  // 3 windows from the loop plus the 2 dropped files make 5.
  EXPECT_EQ(f.controller->documents().size(), 5u);
  f.controller->performDrop({f.dir + "/missing.zeq2"});
  // A dropped path that does not exist gives one alert; none were raised before in this test.
  EXPECT_EQ(f.dialogs.alerts.size(), 1u);
}

TEST(DocumentWindows, SavingACacheJob) {
  Fixture f;
  fs::create_directories(f.cache);
  // A directory named like a job file, so a save onto it has to fail.
  fs::create_directories(f.dir + "/home/folder.zeq7");
  ASSERT_TRUE(f.controller->startIntake(f.cache));
  const std::string job = f.cacheJob("5.zeq7", 0777, qvr::test::makePlan(0));
  ASSERT_EQ(f.settle(1), 1u);
  Document* d = f.controller->documents().front();
  auto* save = child<QPushButton>(d, "buttonFile");
  // A cache job's window hides Send and shows Save on its file button, the layout that
  // windowButtons(false) describes.
  EXPECT_FALSE(child<QPushButton>(d, "buttonSend")->isVisible());
  EXPECT_EQ(save->text().toStdString(), text("IDS_BUTTON_SAVE"));
  // Cancelled: everything stays.
  save->click();
  // The suggested name is the job's name plus its extension.
  EXPECT_EQ(f.dialogs.suggested, "Garment front.zeq7");
  EXPECT_TRUE(fs::exists(job));
  // A directory at the chosen path: an alert, the window and the job stay.
  f.dialogs.savePath = QString::fromStdString(f.dir + "/home/folder.zeq7");
  save->click();
  // Saving onto the directory raises one alert and leaves both the cache file and the window.
  EXPECT_EQ(f.dialogs.alerts.size(), 1u);
  EXPECT_TRUE(fs::exists(job));
  EXPECT_EQ(f.controller->documents().size(), 1u);
  // Saved over an old file: the window closes and removes nothing.
  std::ofstream(f.dir + "/home/old.zeq7") << "old";
  f.dialogs.savePath = QString::fromStdString(f.dir + "/home/old.zeq7");
  save->click();
  QApplication::processEvents();
  // After a successful save the cache file no longer exists.
  EXPECT_FALSE(fs::exists(job));
  EXPECT_GT(fs::file_size(f.dir + "/home/old.zeq7"), 100u);
  // The window closes after the save; with no document left the start window shows.
  EXPECT_EQ(f.settle(0), 0u);
  EXPECT_TRUE(f.controller->startWindow()->isVisible()) << "no document open";
}

TEST(DocumentWindows, QuittingKeepsCacheJobsAndSendNeedsTheFile) {
  Fixture f;
  fs::create_directories(f.cache);
  ASSERT_TRUE(f.controller->startIntake(f.cache));
  const std::string job = f.cacheJob("6.zeq7", 0777, qvr::test::makePlan(0));
  ASSERT_EQ(f.settle(1), 1u);
  // Quitting: the windows go without their close handling.
  f.controller.reset();
  EXPECT_TRUE(fs::exists(job));
  // An empty trace path for the relaunched controller.
  f.controller = std::make_unique<DocumentController>(f.dialogs, "");
  ASSERT_TRUE(f.controller->startIntake(f.cache));
  EXPECT_EQ(f.settle(1), 1u) << "the relaunch opens it again";

  // A titled document whose file has gone: Send does nothing.
  const std::string path = f.fileJob("gone.zeq7", qvr::test::makePlan(0));
  Document* d = f.controller->openTitled(path);
  ASSERT_NE(d, nullptr);
  fs::remove(path);
  // With its file deleted, Send gives neither an alert nor a printer choice.
  child<QPushButton>(d, "buttonSend")->click();
  EXPECT_TRUE(f.dialogs.alerts.empty());
  EXPECT_TRUE(f.dialogs.offered.isEmpty());
}

TEST(DocumentWindows, QuickColourChangesEndInEachWindowsLastColour) {
  Fixture f;
  // The band values are fed to the plan as they stand; the test only needs both windows to share
  // the same job.
  qvr::test::JobPlan plan = qvr::test::makePlan(2, 4, 4);
  plan.bands = {{0, 6, 0, 1200, 0, 300, 0xFF}, {2, 2, 0, 1800, 0, 200, 0x5A}};
  Document* one = f.controller->openTitled(f.fileJob("one.zeq7", plan));
  Document* two = f.controller->openTitled(f.fileJob("two.zeq7", plan));
  ASSERT_TRUE(one && two);
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
  for (const QColor& c : colours) {
    one->setGarmentColour(c);
    // The second window gets the darker shade, so a picture swapped between the windows would fail
    // the comparison.
    two->setGarmentColour(c.darker());
  }
  // Five quick changes per window may queue renders; the checks wait until neither window is still
  // rendering.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !one->isRendering() && !two->isRendering(); }, 5000));
  // The index of the last layer, which is the one the layer combo selects after opening.
  const int total = static_cast<int>(one->job().getLayer().size()) - 1;
  auto* image = child<MyImageView>(one, "imageView");
  // The picture must equal what layerImage draws directly for the last colour set, magenta.
  EXPECT_EQ(image->image(), layerImage(one->job(), Qt::magenta, total, false, false));
  EXPECT_EQ(child<MyImageView>(two, "imageView")->image(),
            layerImage(two->job(), QColor(Qt::magenta).darker(), total, false, false));
}

TEST(DocumentWindows, TheWindowStaysResponsiveWhileARenderRuns) {
  Fixture f;
  Document* d = f.controller->openTitled(f.fileJob("held.zeq7", qvr::test::makePlan(2)));
  ASSERT_NE(d, nullptr);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The hook runs inside the render and blocks until release is set. A shared_future is used
  // because the captured lambda must be copyable and a std::future is move-only.
  d->setBackgroundRenderHook([released] { released.wait(); });
  d->setGarmentColour(Qt::red);
  ASSERT_TRUE(d->isRendering());
  bool handled = false;
  // A queued call on the document runs only through the main thread's event loop. It being handled
  // while the render is still held shows that the render does not block that loop.
  QMetaObject::invokeMethod(
      d, [&handled] { handled = true; }, Qt::QueuedConnection);
  EXPECT_TRUE(QTest::qWaitFor([&] { return handled; }, 2000));
  EXPECT_TRUE(d->isRendering()) << "the queued call ran while the render was held";
  // Without this release the held render would never finish and the last wait would time out.
  release.set_value();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isRendering(); }, 5000));
}

// A render held back while the view controls change: its picture is of
// controls the window no longer shows, so the picture the main thread drew
// for them stays. Colours chosen meanwhile still end in the last one.
TEST(DocumentWindows, ALateRenderNeverReplacesThePictureOfNewerControls) {
  // Each case starts a red render, holds it, changes colours or controls, then releases it. The
  // final picture must match the latest controls and the last colour chosen, not the controls the
  // held render started with.
  Fixture f;
  qvr::test::JobPlan plan = qvr::test::makePlan(2, 4, 4);
  plan.bands = {{0, 6, 0, 1200, 0, 300, 0xFF}, {2, 2, 0, 1800, 0, 200, 0x5A}};
  const std::string path = f.fileJob("late.zeq7", plan);
  struct Case {
    const char* name;
    std::function<void(Document*)> change;
    std::vector<QColor> coloursWhileHeld;
  } cases[] = {
      {"White only ticked", [](Document* d) { child<QCheckBox>(d, "checkWhite")->setChecked(true); }, {}},
      {"the first layer chosen", [](Document* d) { child<QComboBox>(d, "buttonLayer")->setCurrentIndex(0); }, {}},
      {"colours chosen", [](Document*) {}, {Qt::blue, Qt::green}},
      {"colours and White only",
       [](Document* d) { child<QCheckBox>(d, "checkWhite")->setChecked(true); },
       {Qt::blue, Qt::cyan}},
  };
  for (const Case& c : cases) {
    Document* d = f.controller->openTitled(path);
    ASSERT_NE(d, nullptr);
    auto* layer = child<QComboBox>(d, "buttonLayer");
    auto* white = child<QCheckBox>(d, "checkWhite");
    // The picture for red with the controls as they were when the held render began.
    const QImage redAsStarted = layerImage(d->job(), Qt::red, layer->currentIndex(), white->isChecked(), false);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    d->setBackgroundRenderHook([released] { released.wait(); });
    d->setGarmentColour(Qt::red);
    ASSERT_TRUE(d->isRendering()) << c.name;
    // These colour changes, and the control change below, happen while the red render is still
    // blocked.
    for (const QColor& colour : c.coloursWhileHeld) d->setGarmentColour(colour);
    c.change(d);
    release.set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d->isRendering(); }, 5000)) << c.name;
    QApplication::processEvents();
    // With no colours in the case, red is still the last colour chosen.
    const QColor last = c.coloursWhileHeld.empty() ? QColor(Qt::red) : c.coloursWhileHeld.back();
    const QImage expected = layerImage(d->job(), last, layer->currentIndex(), white->isChecked(), false);
    EXPECT_EQ(child<MyImageView>(d, "imageView")->image(), expected) << c.name;
    // Guards each case: the change must really alter the picture, otherwise the equality above
    // would prove nothing.
    EXPECT_NE(expected, redAsStarted) << c.name << ": the change shows in the picture";
    // Each case reopens the same file in a new window, so the earlier one is closed first.
    d->close();
    QApplication::processEvents();
  }
}

// Cancel in the colour panel puts back the colour the window had when the
// panel opened, and its picture; the panel reopens on the window's colour.
TEST(DocumentWindows, CancelInTheColourPanelRestoresTheColour) {
  Fixture f;
  Document* d = f.controller->openTitled(f.fileJob("cancel.zeq7", qvr::test::makePlan(2)));
  ASSERT_NE(d, nullptr);
  auto* image = child<MyImageView>(d, "imageView");
  const QColor before = d->garmentColour();
  const QImage picture = image->image();
  // Waits up to 5 s for the render to finish; returns false on timeout.
  auto settled = [d] { return QTest::qWaitFor([d] { return !d->isRendering(); }, 5000); };
  child<QPushButton>(d, "colorBackground")->click();
  // The panel is a named child of the window, and the same object serves every later click of the
  // button.
  auto* panel = d->findChild<QColorDialog*>("colourPanel");
  ASSERT_NE(panel, nullptr);
  // Each colour picked in the open panel is applied to the window at once, as the blue check
  // shows.
  panel->setCurrentColor(Qt::blue);
  ASSERT_TRUE(settled());
  ASSERT_EQ(d->garmentColour(), QColor(Qt::blue));
  panel->setCurrentColor(Qt::green);
  ASSERT_TRUE(settled());
  // Reject goes back to the colour from when the panel opened, not to blue, the first one picked.
  panel->reject();
  ASSERT_TRUE(settled());
  EXPECT_EQ(d->garmentColour(), before);
  EXPECT_EQ(image->image(), picture);

  child<QPushButton>(d, "colorBackground")->click();
  EXPECT_EQ(panel->currentColor(), before) << "the panel reopens on the window's colour";
  // OK keeps the colour chosen.
  panel->setCurrentColor(Qt::yellow);
  panel->accept();
  ASSERT_TRUE(settled());
  EXPECT_EQ(d->garmentColour(), QColor(Qt::yellow));
  child<QPushButton>(d, "colorBackground")->click();
  EXPECT_EQ(panel->currentColor(), QColor(Qt::yellow));
  // The panel last opened on yellow, so rejecting it now keeps yellow.
  panel->reject();
  ASSERT_TRUE(settled());
  EXPECT_EQ(d->garmentColour(), QColor(Qt::yellow));
}

// At its minimum size a white-and-colour job's window shows every control
// whole and apart; Return and Enter open the open panel of a titled window
// and the save panel of a cache job's.
TEST(DocumentWindows, MinimumSizeAndTheReturnKey) {
  Fixture f;
  const std::string titled = f.fileJob("small.zeq7", qvr::test::makePlan(2));
  // A second copy in the temporary folder with mode 0777, opened through openFileOutput, so it
  // behaves as a cache job: the loop expects isTitled to be false.
  const std::string cached = f.fileJob("9.zeq7", qvr::test::makePlan(2));
  ::chmod(cached.c_str(), 0777);
  for (bool isTitled : {true, false}) {
    const char* name = isTitled ? "titled" : "cache job";
    Document* d = nullptr;
    if (isTitled) {
      d = f.controller->openTitled(titled);
    } else {
      f.controller->openFileOutput(cached);
      // openFileOutput hands back no document, so the newest one is taken from the controller.
      d = f.controller->documents().empty() ? nullptr : f.controller->documents().back();
    }
    ASSERT_NE(d, nullptr) << name;
    ASSERT_EQ(d->isTitled(), isTitled);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    // Asking for 1×1 makes the window settle at its minimum size.
    d->resize(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(d->size(), d->minimumSize()) << name;
    const QWidget* view = d->centralWidget();
    // A label is measured by the text it draws: the status column's rows,
    // 18 high, lie 16 apart in a white job's column.
    std::vector<std::pair<QWidget*, QRect>> shown;
    // Only visible direct children of the central widget are measured.
    for (QWidget* w : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!w->isVisible()) continue;
      QRect r = w->geometry();
      // A label's box shrinks to the rectangle its text takes inside it, aligned as the label
      // aligns it, so a tall label with short text does not count as overlapping its neighbours.
      if (auto* label = qobject_cast<QLabel*>(w)) {
        const QSize text = label->fontMetrics().size(0, label->text());
        r = QStyle::alignedRect(Qt::LeftToRight, label->alignment(), text, r).intersected(r);
      }
      shown.emplace_back(w, r);
    }
    // Over 30 shown controls, so an empty or broken layout cannot pass the pairwise checks by
    // default.
    EXPECT_GT(shown.size(), 30u) << name;
    for (size_t i = 0; i < shown.size(); ++i) {
      const auto& [w, a] = shown[i];
      // Containment uses the full geometry, not the text box: each control must fit inside the
      // view.
      EXPECT_TRUE(view->rect().contains(w->geometry()))
          << name << ": " << w->objectName().toStdString() << " at " << a.x() << "," << a.y() << " " << a.width() << "x"
          << a.height();
      for (size_t j = i + 1; j < shown.size(); ++j) {
        // Every pair is compared once: n shown controls give n(n-1)/2 checks.
        EXPECT_FALSE(a.intersects(shown[j].second))
            << name << ": " << w->objectName().toStdString() << " on " << shown[j].first->objectName().toStdString();
      }
    }
    d->grab().save(QString::fromStdString(std::string(QVR7M_BINARY_DIR) + "/viewer-pictures/window_minimum_" +
                                          (isTitled ? "titled" : "cache") + ".png"));

    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d)) << name;
    // A titled window's Return opens the open panel; a cache job's opens the save panel.
    int& panels = isTitled ? f.dialogs.openPanels : f.dialogs.savePanels;
    const int before = panels;
    QTest::keyClick(d, Qt::Key_Return);
    EXPECT_EQ(panels, before + 1) << name << ": Return";
    // Enter on the keypad carries KeypadModifier and must act like Return.
    QTest::keyClick(d, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(panels, before + 2) << name << ": Enter";
    d->close();
    QApplication::processEvents();
  }
}

}  // namespace
