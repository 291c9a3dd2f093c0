#include "viewer/viewer_app.h"

#include <QApplication>

#include "viewer/dialogs.h"

namespace qvr::viewer {

Viewer::Viewer(Dialogs& dialogs, const ViewerSettings& settings)
    : mController(std::make_unique<DocumentController>(dialogs, settings.tracePath)) {
  for (const QString& path : settings.files) mController->openTitled(path.toStdString());
  mController->startIntake(settings.cacheFolder);
  mController->updateStartWindow();
}

Viewer::~Viewer() = default;

std::unique_ptr<Viewer> startViewer(Dialogs& dialogs, const ViewerSettings& settings) {
  QApplication::setApplicationName("QVR7mFileViewer");
  QApplication::setApplicationDisplayName(qtText("IDS_APP_NAME"));
  QApplication::setDesktopFileName("com.vantor.qvr7m.fileviewer");
  // The viewer outlives its windows: a job a file-output queue finishes
  // later still opens. It ends when the user quits (DocumentController).
  QApplication::setQuitOnLastWindowClosed(false);
  return std::make_unique<Viewer>(dialogs, settings);
}

}  // namespace qvr::viewer
