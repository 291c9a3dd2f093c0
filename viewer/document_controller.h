// The application's documents: the open panel, drops, command-line paths,
// and the intake of finished jobs from the cache folder (launch scan and
// folder watch), with a start window while no document is open.
#pragma once

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <memory>
#include <string>
#include <vector>

#include "platform/folder_watch.h"
#include "viewer/document.h"

namespace qvr::viewer {

class DocumentController : public QObject, public DocumentHost, public DropHandler {
  Q_OBJECT

 public:
  // tracePath (may be empty) names a file that gets a line per document
  // opened or closed.
  DocumentController(Dialogs& dialogs, std::string tracePath);
  ~DocumentController() override;

  // Watches the cache folder (created when missing), then opens every
  // finished job in it. Returns false when the folder cannot be watched: the
  // viewer then runs without intake.
  bool startIntake(const std::string& folder);

  // The cache-file gate: opens a finished job of the cache folder as an
  // untitled document, once.
  void openFileOutput(const std::string& path);
  // Opens a file the user chose (titled). Returns the document, or null
  // after the alert of a job that cannot be read.
  Document* openTitled(const std::string& path);

  std::vector<Document*> documents() const;
  QMainWindow* startWindow() const { return mStart; }

  // DocumentHost
  Dialogs& dialogs() override { return mDialogs; }
  void openWithPanel(QWidget* parent) override;
  void documentClosed(Document* document) override;
  DropHandler* dropHandler() override { return this; }
  // Ends the viewer (the Quit menu, or the user closing the start window).
  void quit() override;
  bool quitting() const override { return mQuitting; }
  // DropHandler
  bool acceptsDrop(const std::vector<std::string>& paths) override;
  void performDrop(const std::vector<std::string>& paths) override;

  // Shows the start window when no document is open, hides it otherwise.
  void updateStartWindow();
  // Brings the document windows, or the start window, to the front.
  void bringToFront();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Document* findDocument(const std::string& path, FileId id) const;
  Document* addDocument(std::unique_ptr<ZepString> job, const std::string& path, bool titled, FileId id);
  void trace(const char* what, const Document& document) const;

  Dialogs& mDialogs;
  std::string mTrace;
  std::string mFolder;
  platform::FolderWatch mWatch;
  QSocketNotifier* mNotifier = nullptr;
  std::vector<QPointer<Document>> mDocuments;
  QMainWindow* mStart = nullptr;
  bool mQuitting = false;
};

}  // namespace qvr::viewer
