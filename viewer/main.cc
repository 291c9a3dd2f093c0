// QVR7mFileViewer: opens, shows, saves and sends job files, and opens every
// job a file-output queue finishes in the cache folder.
//
//   QVR7mFileViewer [job file ...]
#include <QApplication>
#include <cstdlib>

#include "platform/folders.h"
#include "viewer/dialogs.h"
#include "viewer/document_controller.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("QVR7mFileViewer");
  QApplication::setApplicationDisplayName(qvr::viewer::qtText("IDS_APP_NAME"));
  QApplication::setDesktopFileName("com.vantor.qvr7m.fileviewer");
  QApplication::setQuitOnLastWindowClosed(false);
  qvr::viewer::QtDialogs dialogs;
  const char* trace = std::getenv("QVR7M_VIEWER_TRACE");
  qvr::viewer::DocumentController controller(dialogs, trace != nullptr ? trace : "");
  for (const QString& path : QApplication::arguments().mid(1)) controller.openTitled(path.toStdString());
  controller.startIntake(qvr::platform::cacheFolder());
  controller.updateStartWindow();
  // Closing the start window with no document open ends the viewer.
  QObject::connect(&app, &QApplication::lastWindowClosed, &app, [&controller] {
    if (controller.documents().empty()) QApplication::quit();
  });
  return app.exec();
}
