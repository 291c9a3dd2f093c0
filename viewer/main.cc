// QVR7mFileViewer: opens, shows, saves and sends job files, and opens every
// job a file-output queue finishes in the cache folder.
//
//   QVR7mFileViewer [job file ...]
#include <QApplication>
#include <cstdlib>

#include "platform/folders.h"
#include "viewer/dialogs.h"
#include "viewer/viewer_app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qvr::viewer::QtDialogs dialogs;
  const char* trace = std::getenv("QVR7M_VIEWER_TRACE");
  // A launch while a viewer of the same cache folder runs hands its files
  // to that viewer and ends here.
  const qvr::viewer::ViewerLaunch launch = qvr::viewer::startViewer(
      dialogs, {qvr::platform::cacheFolder(), trace != nullptr ? trace : "", QApplication::arguments().mid(1)});
  if (launch.viewer == nullptr) return launch.exitCode;
  return app.exec();
}
