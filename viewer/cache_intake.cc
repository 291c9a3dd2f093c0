// The cache folder is writable by every local user: nothing planted there
// under a job-file name (a link, a FIFO, a device) may redirect or hang the
// viewer.
#include "viewer/cache_intake.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvr::viewer {

CacheFile::~CacheFile() {
  if (fd_ >= 0) ::close(fd_);
}

CacheFile::CacheFile(CacheFile&& other) noexcept : fd_(other.fd_), id_(other.id_) {
  other.fd_ = -1;
}

CacheFile& CacheFile::operator=(CacheFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    id_ = other.id_;
    other.fd_ = -1;
  }
  return *this;
}

std::string CacheFile::readerPath() const {
  return fd_ < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd_);
}

CacheFile openCacheFile(const std::string& path) {
  CacheFile file;
  if (!isCacheJobName(path)) return file;
  struct stat before;
  // lstat: a symbolic link reads as mode 0777 too.
  if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode) || (before.st_mode & 07777) != 0777) {
    return file;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return file;
  struct stat opened;
  // The entry may have been swapped between the two looks.
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev ||
      opened.st_ino != before.st_ino) {
    ::close(fd);
    return file;
  }
  file.fd_ = fd;
  file.id_ = {opened.st_dev, opened.st_ino};
  return file;
}

FileId fileIdOf(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

}  // namespace qvr::viewer
