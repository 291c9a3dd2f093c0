#include "viewer/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace qvr::viewer {
namespace {

constexpr int kConnectMs = 2000;
constexpr int kWriteMs = 5000;

// The message: each path's bytes followed by a NUL.
QByteArray message(const QStringList& files) {
  QByteArray out;
  for (const QString& f : files) {
    out += f.toUtf8();
    out += '\0';
  }
  return out;
}

QStringList paths(const QByteArray& message) {
  QStringList out;
  for (const QByteArray& part : message.split('\0'))
    if (!part.isEmpty()) out << QString::fromUtf8(part);
  return out;
}

// Hands the files to the viewer at the other end. Returns false when they
// could not all be written.
bool send(QLocalSocket& socket, const QStringList& files) {
  socket.write(message(files));
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(kWriteMs)) return false;
  socket.disconnectFromServer();
  return true;
}

// Serialises the launches of one cache folder: held while a launch looks for
// the viewer and, finding none, becomes it. The kernel drops it with the
// process, so a crashed launch blocks nobody.
class LaunchLock {
 public:
  explicit LaunchLock(const std::string& path)
      : mFd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    if (mFd < 0) return;
    int r;
    while ((r = ::flock(mFd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
      ::close(mFd);
      mFd = -1;
    }
  }
  ~LaunchLock() {
    if (mFd >= 0) ::close(mFd);
  }
  LaunchLock(const LaunchLock&) = delete;
  LaunchLock& operator=(const LaunchLock&) = delete;
  bool held() const { return mFd >= 0; }

 private:
  int mFd;
};

}  // namespace

std::string handOverSocketPath(const std::string& cacheFolder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return {};
  struct stat st;
  if (::stat(runtime, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    return {};
  }
  // The cache folder as one name, whatever way it was written; hashed to fit
  // a socket address.
  std::error_code ec;
  std::string folder = std::filesystem::weakly_canonical(cacheFolder, ec).string();
  if (ec) folder = cacheFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256).toHex().left(32);
  return std::string(runtime) + "/qvr7m-viewer-" + digest.toStdString();
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::claim(const std::string& cacheFolder, const QStringList& files) {
  const std::string path = handOverSocketPath(cacheFolder);
  if (path.empty()) return Role::Viewer;
  const LaunchLock lock(path + ".lock");
  if (!lock.held()) return Role::Viewer;

  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(path));
  if (socket.waitForConnected(kConnectMs)) {
    if (send(socket, files)) return Role::HandedOver;
    std::fprintf(stderr, "QVR7mFileViewer: the running viewer did not take the files: %s\n",
                 socket.errorString().toLocal8Bit().constData());
    return Role::Failed;
  }
  const QLocalSocket::LocalSocketError error = socket.error();
  if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError) {
    // No viewer, or the socket of one that died: this launch is the viewer.
    listen(path);
  } else {
    std::fprintf(stderr, "QVR7mFileViewer: cannot reach the running viewer (%s); starting another\n",
                 socket.errorString().toLocal8Bit().constData());
  }
  return Role::Viewer;
}

void SingleInstance::listen(const std::string& path) {
  QLocalServer::removeServer(QString::fromStdString(path));
  mServer = new QLocalServer(this);
  if (!mServer->listen(QString::fromStdString(path))) {
    std::fprintf(stderr, "QVR7mFileViewer: cannot take later launches at %s: %s\n", path.c_str(),
                 mServer->errorString().toLocal8Bit().constData());
    return;
  }
  connect(mServer, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = mServer->nextPendingConnection()) {
      auto received = std::make_shared<QByteArray>();
      connect(client, &QLocalSocket::readyRead, this, [client, received] { received->append(client->readAll()); });
      connect(client, &QLocalSocket::disconnected, this, [this, client, received] {
        received->append(client->readAll());
        client->deleteLater();
        emit filesHandedOver(paths(*received));
      });
    }
  });
}

}  // namespace qvr::viewer
