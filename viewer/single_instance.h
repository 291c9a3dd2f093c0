// One viewer per user and cache folder. A later launch hands its files to the
// running viewer over a local socket in the user's runtime folder, named
// after the cache folder, and ends; two viewers on one cache folder would
// both take every finished job, and one's Cancel would delete the job the
// other is about to save.
#pragma once

#include <QObject>
#include <QStringList>
#include <string>

class QLocalServer;

namespace qvr::viewer {

// Returns the hand-over socket of a cache folder in $XDG_RUNTIME_DIR, or an
// empty text when there is no runtime folder private to this user.
std::string handOverSocketPath(const std::string& cacheFolder);

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Role {
    Viewer,      // this process is the viewer (alone, without a runtime folder)
    HandedOver,  // a running viewer took the files; this process ends
    Failed,      // a running viewer was found but did not take them
  };

  explicit SingleInstance(QObject* parent = nullptr);
  ~SingleInstance() override;

  // Becomes the viewer of the cache folder, or hands `files` (absolute
  // paths; none: bring the viewer's windows to the front) to the viewer that
  // runs. Launches at once are taken in turn, so one becomes the viewer; a
  // socket left by a viewer that died is replaced.
  Role claim(const std::string& cacheFolder, const QStringList& files);

 signals:
  // A later launch's files (none: bring the windows to the front), once that
  // launch has sent them all.
  void filesHandedOver(const QStringList& files);

 private:
  void listen(const std::string& path);

  QLocalServer* mServer = nullptr;
};

}  // namespace qvr::viewer
