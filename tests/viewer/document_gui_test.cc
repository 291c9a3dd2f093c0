// The viewer's documents offscreen, with a temporary cache folder, real
// inotify and recording dialogs: intake, windows, saving, closing, colours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <future>

#include "library/job_files_fixture.h"
#include "support/qt_application.h"
#include "viewer/dialogs.h"
#include "viewer/document_controller.h"
#include "viewer/layer_image.h"
#include "viewer/viewer_strings.h"

namespace {

namespace fs = std::filesystem;
using namespace qvr::viewer;

class RecordingDialogs : public Dialogs {
 public:
  void alert(QWidget*, const QString& text) override { alerts.push_back(text.toStdString()); }
  QString chooseFileToOpen(QWidget*) override { return openPath; }
  QString chooseSavePath(QWidget*, const QString& name, const QString& extension) override {
    suggested = name.toStdString() + "." + extension.toStdString();
    return savePath;
  }
  int choosePrinter(QWidget*, const QStringList& queues) override {
    offered = queues;
    return printer;
  }
  void runPanel(QDialog* panel) override {
    panel->show();
    panels.push_back(panel);
  }
  std::vector<QDialog*> panels;
  std::vector<std::string> alerts;
  QString openPath;
  QString savePath;
  std::string suggested;
  QStringList offered;
  int printer = -1;
};

struct Fixture {
  Fixture() {
    qvr::test::ensureQtApplication();
    char pattern[] = "/tmp/qvr-viewer-XXXXXX";
    dir = ::mkdtemp(pattern);
    cache = dir + "/cache/";
    controller = std::make_unique<DocumentController>(dialogs, dir + "/trace");
  }
  ~Fixture() {
    for (Document* d : controller->documents()) d->close();
    QApplication::processEvents();
    controller.reset();
    fs::remove_all(dir);
  }
  // Writes a job of a plan into the cache folder with a mode.
  std::string cacheJob(const std::string& name, mode_t mode, const qvr::test::JobPlan& plan) const {
    const std::string path = cache + name;
    const std::vector<uint8_t> bytes = qvr::test::writeJob(plan).bytes;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ::chmod(path.c_str(), mode);
    return path;
  }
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
    QTest::qWait(50);
    return controller->documents().size();
  }
  RecordingDialogs dialogs;
  std::string dir;
  std::string cache;
  std::unique_ptr<DocumentController> controller;
};

TEST(DocumentWindows, CacheIntakeOpensFinishedJobsOnce) {
  Fixture f;
  fs::create_directories(f.cache);
  const std::string early = f.cacheJob("0.zeq7", 0777, qvr::test::makePlan(0));
  ASSERT_TRUE(f.controller->startIntake(f.cache));
  EXPECT_EQ(f.settle(1), 1u) << "the launch opens a finished job";

  const std::string job = f.cacheJob("1.zeq7", 0644, qvr::test::makePlan(0));
  EXPECT_EQ(f.settle(2, 300), 1u) << "still being written";
  ::chmod(job.c_str(), 0777);
  EXPECT_EQ(f.settle(2), 2u);
  ::chmod(job.c_str(), 0777);
  ::utimensat(AT_FDCWD, job.c_str(), nullptr, 0);
  ::link(job.c_str(), (f.cache + "1-again.zeq7").c_str());
  EXPECT_EQ(f.settle(3, 300), 2u) << "a second event on the same job";
  f.cacheJob("2.ZEQ7", 0777, qvr::test::makePlan(0));
  EXPECT_EQ(f.settle(3), 3u);
  f.cacheJob("3.zeqm", 0777, qvr::test::makePlan(0));
  ASSERT_EQ(::symlink(early.c_str(), (f.cache + "x.zeq7").c_str()), 0);
  ASSERT_EQ(::mkfifo((f.cache + "y.zeq7").c_str(), 0777), 0);
  ::chmod((f.cache + "y.zeq7").c_str(), 0777);
  EXPECT_EQ(f.settle(4, 300), 3u) << "zeqm, a link and a FIFO stay";
  for (Document* d : f.controller->documents()) EXPECT_FALSE(d->isTitled());

  // A file the reader refuses: one alert, and it is gone.
  std::ofstream(f.cache + "bad.zeq7") << "not a job";
  ::chmod((f.cache + "bad.zeq7").c_str(), 0777);
  (void)QTest::qWaitFor([&] { return !f.dialogs.alerts.empty(); }, 1000);
  EXPECT_EQ(f.dialogs.alerts, (std::vector<std::string>{text("IDS_ERR_ZEP_DATA")}));
  EXPECT_FALSE(fs::exists(f.cache + "bad.zeq7"));
  EXPECT_TRUE(fs::exists(f.cache + "3.zeqm"));

  // Closing a cache job removes its file; the trace saw every document.
  Document* first = f.controller->documents().front();
  const std::string firstFile = first->file();
  first->close();
  QApplication::processEvents();
  EXPECT_FALSE(fs::exists(firstFile));
  std::ifstream trace(f.dir + "/trace");
  std::string line;
  int opened = 0;
  int closed = 0;
  while (std::getline(trace, line)) {
    opened += line.rfind("open untitled ", 0) == 0;
    closed += line.rfind("close untitled ", 0) == 0;
  }
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(closed, 1);
}

template <typename T>
T* child(Document* d, const char* name) {
  return d->findChild<T*>(name);
}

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
    d->grab().save(
        QString::fromStdString(std::string(QVR7M_BINARY_DIR) + "/viewer-pictures/window_" + c.name + ".png"));
  }
  // Zoom: the centre stays, the labels follow.
  Document* d = f.controller->documents().front();
  // The detail panel lists the job's rows.
  child<QPushButton>(d, "buttonDetail")->click();
  ASSERT_EQ(f.dialogs.panels.size(), 1u);
  auto* table = f.dialogs.panels[0]->findChild<QTableView*>("tableStatus");
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->model()->rowCount(), 24);
  EXPECT_EQ(table->model()->index(0, 1).data().toString().toStdString(), "Garment front");
  f.dialogs.panels[0]->findChild<QPushButton*>("buttonClose")->click();
  EXPECT_FALSE(f.dialogs.panels[0]->isVisible());
  auto* minX = child<QLabel>(d, "labelMinX");
  const QString before = minX->text();
  EXPECT_EQ(before, "-8.0") << "the whole 16-unit platen shows";
  child<QSlider>(d, "sliderZoom")->setValue(200);
  QApplication::processEvents();
  EXPECT_NEAR(minX->text().toDouble(), -4.0, 0.15) << "half the platen around its centre";
  EXPECT_FALSE(child<QLabel>(d, "labelZeroX")->isHidden());
  // Drops: a job file with a text file is refused; two zeq2 files open two
  // windows.
  EXPECT_FALSE(f.controller->acceptsDrop({f.dir + "/a.zeq7", f.dir + "/notes.txt"}));
  const std::string a = f.fileJob("a.zeq2", qvr::test::makePlan(0));
  const std::string b = f.fileJob("b.zeq2", qvr::test::makePlan(0));
  ASSERT_TRUE(f.controller->acceptsDrop({a, b}));
  f.controller->performDrop({a, b});
  EXPECT_EQ(f.controller->documents().size(), 5u);
  f.controller->performDrop({f.dir + "/missing.zeq2"});
  EXPECT_EQ(f.dialogs.alerts.size(), 1u);
}

TEST(DocumentWindows, SavingACacheJob) {
  Fixture f;
  fs::create_directories(f.cache);
  fs::create_directories(f.dir + "/home/folder.zeq7");
  ASSERT_TRUE(f.controller->startIntake(f.cache));
  const std::string job = f.cacheJob("5.zeq7", 0777, qvr::test::makePlan(0));
  ASSERT_EQ(f.settle(1), 1u);
  Document* d = f.controller->documents().front();
  auto* save = child<QPushButton>(d, "buttonFile");
  EXPECT_FALSE(child<QPushButton>(d, "buttonSend")->isVisible());
  EXPECT_EQ(save->text().toStdString(), text("IDS_BUTTON_SAVE"));
  // Cancelled: everything stays.
  save->click();
  EXPECT_EQ(f.dialogs.suggested, "Garment front.zeq7");
  EXPECT_TRUE(fs::exists(job));
  // A directory at the chosen path: an alert, the window and the job stay.
  f.dialogs.savePath = QString::fromStdString(f.dir + "/home/folder.zeq7");
  save->click();
  EXPECT_EQ(f.dialogs.alerts.size(), 1u);
  EXPECT_TRUE(fs::exists(job));
  EXPECT_EQ(f.controller->documents().size(), 1u);
  // Saved over an old file: the window closes and removes nothing.
  std::ofstream(f.dir + "/home/old.zeq7") << "old";
  f.dialogs.savePath = QString::fromStdString(f.dir + "/home/old.zeq7");
  save->click();
  QApplication::processEvents();
  EXPECT_FALSE(fs::exists(job));
  EXPECT_GT(fs::file_size(f.dir + "/home/old.zeq7"), 100u);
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
  f.controller = std::make_unique<DocumentController>(f.dialogs, "");
  ASSERT_TRUE(f.controller->startIntake(f.cache));
  EXPECT_EQ(f.settle(1), 1u) << "the relaunch opens it again";

  // A titled document whose file has gone: Send does nothing.
  const std::string path = f.fileJob("gone.zeq7", qvr::test::makePlan(0));
  Document* d = f.controller->openTitled(path);
  ASSERT_NE(d, nullptr);
  fs::remove(path);
  child<QPushButton>(d, "buttonSend")->click();
  EXPECT_TRUE(f.dialogs.alerts.empty());
  EXPECT_TRUE(f.dialogs.offered.isEmpty());
}

TEST(DocumentWindows, QuickColourChangesEndInEachWindowsLastColour) {
  Fixture f;
  qvr::test::JobPlan plan = qvr::test::makePlan(2, 4, 4);
  plan.bands = {{0, 6, 0, 1200, 0, 300, 0xFF}, {2, 2, 0, 1800, 0, 200, 0x5A}};
  Document* one = f.controller->openTitled(f.fileJob("one.zeq7", plan));
  Document* two = f.controller->openTitled(f.fileJob("two.zeq7", plan));
  ASSERT_TRUE(one && two);
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
  for (const QColor& c : colours) {
    one->setGarmentColour(c);
    two->setGarmentColour(c.darker());
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !one->isRendering() && !two->isRendering(); }, 5000));
  const int total = static_cast<int>(one->job().getLayer().size()) - 1;
  auto* image = child<MyImageView>(one, "imageView");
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
  d->setBackgroundRenderHook([released] { released.wait(); });
  d->setGarmentColour(Qt::red);
  ASSERT_TRUE(d->isRendering());
  bool handled = false;
  QMetaObject::invokeMethod(
      d, [&handled] { handled = true; }, Qt::QueuedConnection);
  EXPECT_TRUE(QTest::qWaitFor([&] { return handled; }, 2000));
  EXPECT_TRUE(d->isRendering()) << "the queued call ran while the render was held";
  release.set_value();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !d->isRendering(); }, 5000));
}

}  // namespace
