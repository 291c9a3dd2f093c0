/*
 * Wraps one inotify descriptor that watches a single folder for attribute changes and reports the
 * names of the non-directory entries that changed. start must come first; readEvents returns
 * nothing while there is no descriptor.
 */
#include "platform/folder_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace qvr::platform {

FolderWatch::~FolderWatch() {
  stop();
}

bool FolderWatch::start(const std::string& folder) {
  // Restarting closes any earlier descriptor first.
  stop();
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  if (::inotify_add_watch(fd_, folder.c_str(), IN_ATTRIB | IN_ONLYDIR) < 0) {
    // stop() calls close, which may change errno, so the error from inotify_add_watch is kept for
    // the caller.
    const int saved = errno;
    stop();
    errno = saved;
    return false;
  }
  return true;
}

std::vector<std::string> FolderWatch::readEvents() {
  std::vector<std::string> names;
  if (fd_ < 0) return names;
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;  // EAGAIN: nothing more waits
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof(inotify_event);
      // Events on the watched folder itself carry len 0. The name is padded with NULs up to len,
      // hence strnlen.
      if (event.len > 0 && (event.mask & IN_ISDIR) == 0) names.emplace_back(name, ::strnlen(name, event.len));
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
  return names;
}

void FolderWatch::stop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace qvr::platform
