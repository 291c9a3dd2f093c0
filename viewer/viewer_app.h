// The running viewer as the program sets it up: the application's names, the
// document controller with the cache intake and the command-line files, and
// the rule that ends it (the user quits: the menu, or closing the start
// window; closing the last document window shows the start window).
#pragma once

#include <QStringList>
#include <memory>
#include <string>

#include "viewer/document_controller.h"

namespace qvr::viewer {

class Dialogs;

struct ViewerSettings {
  std::string cacheFolder;  // ending in '/'
  std::string tracePath;    // may be empty: see DocumentController
  QStringList files;        // job files to open as titled documents
};

class Viewer {
 public:
  Viewer(Dialogs& dialogs, const ViewerSettings& settings);
  ~Viewer();

  DocumentController& controller() { return *mController; }

 private:
  std::unique_ptr<DocumentController> mController;
};

// Sets the viewer up in the caller's QApplication; the caller then runs its
// event loop. Returns the viewer, which the caller keeps until the loop ends.
std::unique_ptr<Viewer> startViewer(Dialogs& dialogs, const ViewerSettings& settings);

}  // namespace qvr::viewer
