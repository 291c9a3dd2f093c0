// Attribute changes in one folder, through inotify: each event names an
// entry whose mode, owner or link count changed (a writer hands a finished
// job file over with a chmod to 0777). The owner polls the descriptor on its
// own event loop.
#pragma once

#include <string>
#include <vector>

namespace qvr::platform {

class FolderWatch {
 public:
  FolderWatch() = default;
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // Starts watching `folder` (non-blocking, close-on-exec). Returns false,
  // with errno set, when the folder cannot be watched.
  bool start(const std::string& folder);
  // Returns the descriptor to poll for reading, or -1 before start.
  int descriptor() const { return fd_; }
  // Returns the names of the non-directory entries of the events that are
  // waiting (none when nothing is), in the order they came.
  std::vector<std::string> readEvents();
  void stop();

 private:
  int fd_ = -1;
};

}  // namespace qvr::platform
