#include "viewer/viewer_app.h"

#include <QApplication>
#include <filesystem>

#include "viewer/dialogs.h"

namespace qvr::viewer {
namespace {

// The launch's files as absolute paths, against its own working folder.
QStringList absolutePaths(const QStringList& files) {
  QStringList out;
  for (const QString& f : files) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(f.toStdString(), ec);
    out << (ec ? f : QString::fromStdString(p.string()));
  }
  return out;
}

}  // namespace

Viewer::Viewer(Dialogs& dialogs, const ViewerSettings& settings, std::unique_ptr<SingleInstance> instance)
    : mController(std::make_unique<DocumentController>(dialogs, settings.tracePath)), mInstance(std::move(instance)) {
  DocumentController* c = mController.get();
  // Later launches: their files open as titled documents, as from the open
  // panel; a launch without files brings the windows to the front.
  QObject::connect(mInstance.get(), &SingleInstance::filesHandedOver, c, [c](const QStringList& files) {
    if (files.isEmpty()) c->bringToFront();
    for (const QString& path : files) c->openTitled(path.toStdString());
  });
  for (const QString& path : settings.files) c->openTitled(path.toStdString());
  c->startIntake(settings.cacheFolder);
  c->updateStartWindow();
}

Viewer::~Viewer() = default;

ViewerLaunch startViewer(Dialogs& dialogs, const ViewerSettings& settings) {
  QApplication::setApplicationName("QVR7mFileViewer");
  QApplication::setApplicationDisplayName(qtText("IDS_APP_NAME"));
  QApplication::setDesktopFileName("com.vantor.qvr7m.fileviewer");
  // The viewer outlives its windows: a job a file-output queue finishes
  // later still opens. It ends when the user quits (DocumentController).
  QApplication::setQuitOnLastWindowClosed(false);
  auto instance = std::make_unique<SingleInstance>();
  switch (instance->claim(settings.cacheFolder, absolutePaths(settings.files))) {
    case SingleInstance::Role::HandedOver:
      return {nullptr, 0};
    case SingleInstance::Role::Failed:
      return {nullptr, 1};
    case SingleInstance::Role::Viewer:
      break;
  }
  return {std::make_unique<Viewer>(dialogs, settings, std::move(instance)), 0};
}

}  // namespace qvr::viewer
