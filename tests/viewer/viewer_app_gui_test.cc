// The viewer as the program sets it up (startViewer), run under the
// application's own event loop offscreen: it outlives its document windows
// and ends when the user quits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "library/jobfile/job_files_fixture.h"
#include "support/qt_application.h"
#include "viewer/dialogs.h"
#include "viewer/recording_dialogs.h"
#include "viewer/viewer_app.h"

namespace {

namespace fs = std::filesystem;
using namespace qvr::viewer;

struct Folder {
  Folder() {
    qvr::test::ensureQtApplication();
    char pattern[] = "/tmp/qvr-viewer-app-XXXXXX";
    dir = ::mkdtemp(pattern);
    cache = dir + "/cache/";
  }
  ~Folder() { fs::remove_all(dir); }
  void writeJob(const std::string& path) const {
    const std::vector<uint8_t> bytes = qvr::test::writeJob(qvr::test::makePlan(0)).bytes;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string dir;
  std::string cache;
};

// One step of a script: once `ready` holds, `act` runs.
struct Step {
  std::function<bool()> ready;
  std::function<void()> act;
};

struct LoopResult {
  size_t done = 0;
  bool timedOut = false;
};

// Runs the application's event loop (QApplication::exec, where Qt reports
// the last window closed) while the steps run in turn. The loop ends by the
// viewer's own rule, or after ten seconds.
LoopResult runLoop(const std::vector<Step>& steps) {
  LoopResult result;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (result.done < steps.size() && steps[result.done].ready()) steps[result.done++].act();
  });
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&] {
    result.timedOut = true;
    QCoreApplication::quit();
  });
  tick.start(10);
  deadline.start(10000);
  QApplication::exec();
  return result;
}

QAction* quitAction(QWidget* window) {
  for (QAction* a : window->findChildren<QAction*>())
    if (a->text() == qtText("IDS_MENU_QUIT")) return a;
  return nullptr;
}

TEST(ViewerApp, OutlivesItsLastDocumentWindowUntilTheUserQuits) {
  Folder f;
  const std::string titled = f.dir + "/shirt.zeq7";
  f.writeJob(titled);
  const std::string finished = f.cache + "8.zeq7";
  qvr::test::RecordingDialogs dialogs;
  const std::unique_ptr<Viewer> viewer = startViewer(dialogs, {f.cache, "", {QString::fromStdString(titled)}}).viewer;
  ASSERT_NE(viewer, nullptr);
  DocumentController& c = viewer->controller();
  const LoopResult r = runLoop({
      {[&] { return c.documents().size() == 1; },
       [&] { c.documents().front()->findChild<QPushButton*>("buttonCancel")->click(); }},
      // The start window shows, and a job finished now still opens.
      {[&] { return c.documents().empty() && c.startWindow()->isVisible(); },
       [&] {
         f.writeJob(finished);
         ::chmod(finished.c_str(), 0777);
       }},
      {[&] { return c.documents().size() == 1 && !c.documents().front()->isTitled(); },
       [&] { quitAction(c.documents().front())->trigger(); }},
  });
  EXPECT_EQ(r.done, 3u) << "the loop ended after step " << r.done;
  EXPECT_FALSE(r.timedOut) << "Quit ends the viewer";
  EXPECT_TRUE(fs::exists(finished)) << "quitting keeps the cache jobs of open windows";
}

TEST(ViewerApp, ClosingTheStartWindowEndsIt) {
  Folder f;
  qvr::test::RecordingDialogs dialogs;
  const std::unique_ptr<Viewer> viewer = startViewer(dialogs, {f.cache, "", {}}).viewer;
  ASSERT_NE(viewer, nullptr);
  DocumentController& c = viewer->controller();
  const LoopResult r = runLoop({
      {[&] { return c.startWindow()->isVisible(); }, [&] { c.startWindow()->close(); }},
  });
  EXPECT_EQ(r.done, 1u);
  EXPECT_FALSE(r.timedOut) << "closing the start window ends the viewer";
}

}  // namespace
