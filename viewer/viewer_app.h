// The running viewer as the program sets it up: the application's names, one
// viewer per user and cache folder (a later launch hands its files over), the
// document controller with the cache intake and the command-line files, and
// the rule that ends it (the user quits: the menu, or closing the start
// window; closing the last document window shows the start window).
#pragma once

#include <QStringList>
#include <memory>
#include <string>

#include "viewer/document_controller.h"
#include "viewer/single_instance.h"

namespace qvr::viewer {

class Dialogs;

struct ViewerSettings {
  std::string cacheFolder;  // ending in '/'
  std::string tracePath;    // may be empty: see DocumentController
  QStringList files;        // job files to open as titled documents
};

class Viewer {
 public:
  // `instance` has claimed the cache folder for this process.
  Viewer(Dialogs& dialogs, const ViewerSettings& settings, std::unique_ptr<SingleInstance> instance);
  ~Viewer();

  DocumentController& controller() { return *mController; }

 private:
  std::unique_ptr<DocumentController> mController;
  std::unique_ptr<SingleInstance> mInstance;
};

struct ViewerLaunch {
  std::unique_ptr<Viewer> viewer;  // null: the launch ends with exitCode
  int exitCode = 0;
};

// Sets the viewer up in the caller's QApplication; the caller then runs its
// event loop and keeps the viewer until the loop ends. When a viewer of the
// same user and cache folder runs, the files (made absolute against the
// working folder) go to it instead and there is no viewer: exit code 0, or 1
// when that viewer could not take them.
ViewerLaunch startViewer(Dialogs& dialogs, const ViewerSettings& settings);

}  // namespace qvr::viewer
