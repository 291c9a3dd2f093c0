/*
 * Runs the viewer's application side: a start window with an Open button and File menu, the list
 * of open document windows, and intake of finished cache jobs from a watched folder. Files reach a
 * window by two routes: folder events and the launch scan go through openFileOutput as untitled
 * documents, while the open panel and drops go through openTitled as titled ones. Both routes
 * check findDocument first, so a file already shown is only raised, and otherwise create the
 * window in addDocument. Closing windows report through documentClosed, and the start window shows
 * only while no documents remain. Closing the start window quits, and mQuitting tells closing
 * windows to keep their cache jobs.
 */
#include "viewer/document_controller.h"

#include <unistd.h>

#include <QApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "library/printing/spool_file.h"
#include "viewer/dialogs.h"
#include "viewer/job_file_names.h"

namespace qvr::viewer {

DocumentController::DocumentController(Dialogs& dialogs, std::string tracePath)
    : mDialogs(dialogs), mTrace(std::move(tracePath)) {
  mStart = new QMainWindow;
  mStart->setObjectName("startWindow");
  mStart->setWindowTitle(qtText("IDS_APP_NAME"));
  auto* open = new QPushButton(qtText("IDS_BUTTON_OPEN"), mStart);
  open->setObjectName("pushOpen");
  mStart->setCentralWidget(open);
  connect(open, &QPushButton::clicked, this, [this] { openWithPanel(mStart); });
  QMenu* file = mStart->menuBar()->addMenu(qtText("IDS_MENU_FILE"));
  file->addAction(qtText("IDS_MENU_OPEN"), this, [this] { openWithPanel(mStart); });
  file->addAction(qtText("IDS_MENU_QUIT"), this, &DocumentController::quit);
  mStart->resize(360, 160);
  // The viewer runs on after its last document window closes (the start
  // window shows, and finished jobs still open); closing the start window
  // ends it.
  mStart->installEventFilter(this);
}

DocumentController::~DocumentController() {
  // Quitting keeps the cache jobs of open windows: they reopen at the next
  // launch. Windows go without their close handling.
  for (const QPointer<Document>& d : mDocuments) delete d.data();
  delete mStart;
}

// Returns false, with no notifier and no scan, when the folder cannot be made shared or watched.
// Entry names are appended straight onto the folder, so the folder should end in a separator.
bool DocumentController::startIntake(const std::string& folder) {
  mFolder = folder;
  if (!ensureSharedFolder(folder) || !mWatch.start(folder)) {
    std::fprintf(stderr, "QVR7mFileViewer: cannot watch the cache folder %s; finished jobs do not open by themselves\n",
                 folder.c_str());
    return false;
  }
  // The watch runs before the scan, so a job finished during the launch is
  // seen by one or the other (the gate opens it once).
  mNotifier = new QSocketNotifier(mWatch.descriptor(), QSocketNotifier::Read, this);
  connect(mNotifier, &QSocketNotifier::activated, this, [this] {
    for (const std::string& name : mWatch.readEvents()) openFileOutput(mFolder + name);
  });
  std::error_code ec;
  std::vector<std::string> entries;
  // On an iteration error the loop sees no entries and the scan opens nothing. Names are collected
  // before any is opened, because opening an unreadable job unlinks its entry.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) entries.push_back(e.path().filename());
  for (const std::string& name : entries) openFileOutput(mFolder + name);
  return true;
}

// Either match is enough: a non-default file id finds the same file reached by another path, and
// the path finds it otherwise. Null pointers left by deleted windows are skipped.
Document* DocumentController::findDocument(const std::string& path, FileId id) const {
  for (const QPointer<Document>& d : mDocuments) {
    if (d == nullptr) continue;
    if ((id != FileId{} && d->fileId() == id) || d->file() == path) return d.data();
  }
  return nullptr;
}

// Entries that are not cache job names, or that cannot be opened, are ignored. A job already shown
// is raised instead of opened twice, which is the gate the watch comment relies on.
void DocumentController::openFileOutput(const std::string& path) {
  if (!isCacheJobName(path)) return;
  CacheFile file = openCacheFile(path);
  if (!file.isOpen()) return;
  if (Document* d = findDocument(path, file.id())) {
    d->show();
    d->raise();
    d->activateWindow();
    return;
  }
  std::unique_ptr<ZepString> job = Document::read(file.readerPath());
  if (job == nullptr) {
    mDialogs.alert(nullptr, qtText("IDS_ERR_ZEP_DATA"));
    // Only this entry, and only while it is still the file that was read.
    if (fileIdOf(path) == file.id()) ::unlink(path.c_str());
    return;
  }
  // Untitled, so the window removes this cache job when it closes unless it was saved.
  Document* d = addDocument(std::move(job), path, false, file.id());
  d->activateWindow();
}

// Returns the existing or new document, or null when the reader refuses the file. The alert is
// parented to the start window only while that window is visible.
Document* DocumentController::openTitled(const std::string& path) {
  const FileId id = fileIdOf(path);
  if (Document* d = findDocument(path, id)) {
    d->raise();
    d->activateWindow();
    return d;
  }
  std::unique_ptr<ZepString> job = Document::read(path);
  if (job == nullptr) {
    mDialogs.alert(mStart->isVisible() ? mStart : nullptr, qtText("IDS_ERR_ZEP_DATA"));
    return nullptr;
  }
  return addDocument(std::move(job), path, true, id);
}

// The list holds guarded pointers that turn null when a window is deleted. Updating afterwards
// hides the start window, since one document now exists.
Document* DocumentController::addDocument(std::unique_ptr<ZepString> job, const std::string& path, bool titled,
                                          FileId id) {
  auto* d = new Document(*this, std::move(job), path, titled, id);
  mDocuments.emplace_back(d);
  d->show();
  d->raise();
  trace("open", *d);
  updateStartWindow();
  return d;
}

std::vector<Document*> DocumentController::documents() const {
  std::vector<Document*> out;
  for (const QPointer<Document>& d : mDocuments)
    if (d != nullptr) out.push_back(d.data());
  return out;
}

void DocumentController::openWithPanel(QWidget* parent) {
  const QString path = mDialogs.chooseFileToOpen(parent);
  if (!path.isEmpty()) openTitled(path.toStdString());
}

// The erase also prunes any null entries. The start window update waits a turn of the event loop
// so the closed window is already gone.
void DocumentController::documentClosed(Document* document) {
  trace("close", *document);
  mDocuments.erase(std::remove_if(mDocuments.begin(), mDocuments.end(),
                                  [document](const QPointer<Document>& d) { return d == nullptr || d == document; }),
                   mDocuments.end());
  // After the window has gone from the screen.
  QTimer::singleShot(0, this, &DocumentController::updateStartWindow);
}

bool DocumentController::acceptsDrop(const std::vector<std::string>& paths) {
  return areJobFiles(paths);
}

void DocumentController::performDrop(const std::vector<std::string>& paths) {
  for (const std::string& p : paths) openTitled(p);
}

void DocumentController::updateStartWindow() {
  mStart->setVisible(documents().empty());
}

// Every window is shown and raised. Only the last document, or the start window when none is open,
// is activated.
void DocumentController::bringToFront() {
  const std::vector<Document*> open = documents();
  std::vector<QWidget*> windows(open.begin(), open.end());
  if (windows.empty()) windows.push_back(mStart);
  for (QWidget* w : windows) {
    w->show();
    w->raise();
  }
  windows.back()->activateWindow();
}

void DocumentController::quit() {
  // Qt closes every window on the way out; the cache jobs of open windows
  // stay for the next launch.
  mQuitting = true;
  QCoreApplication::quit();
}

// The mQuitting check stops the start window's own close during quit from calling quit again.
// Returning the base result lets the close go ahead.
bool DocumentController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mStart && event->type() == QEvent::Close && !mQuitting) quit();
  return QObject::eventFilter(watched, event);
}

// When a trace path is set, appends one line such as "open untitled <path>" per event. The file is
// reopened on each call, and a failed open is silently skipped.
void DocumentController::trace(const char* what, const Document& document) const {
  if (mTrace.empty()) return;
  if (FILE* f = std::fopen(mTrace.c_str(), "a")) {
    std::fprintf(f, "%s %s %s\n", what, document.isTitled() ? "titled" : "untitled", document.file().c_str());
    std::fclose(f);
  }
}

}  // namespace qvr::viewer
