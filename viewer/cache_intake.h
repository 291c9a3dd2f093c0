// The cache-folder gate: which entries of the world-writable cache folder a
// viewer opens, and how it opens them without following links or blocking.
#pragma once

#include <sys/types.h>

#include <string>

#include "viewer/job_file_names.h"

namespace qvr::viewer {

// The identity of a file: a document is the same job when both match.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
};

// An opened cache job: the descriptor (owned, closed with the object), its
// identity, and a path the reader can open that names exactly this file.
class CacheFile {
 public:
  CacheFile() = default;
  ~CacheFile();
  CacheFile(CacheFile&& other) noexcept;
  CacheFile& operator=(CacheFile&& other) noexcept;
  CacheFile(const CacheFile&) = delete;
  CacheFile& operator=(const CacheFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  FileId id() const { return id_; }
  // /proc/self/fd/N: the reader reopens the very file checked here.
  std::string readerPath() const;

 private:
  friend CacheFile openCacheFile(const std::string& path);
  int fd_ = -1;
  FileId id_;
};

// The gate's checks on one entry: a job-file extension, a regular file (not
// a link: lstat) of mode exactly 0777 (a writer's finished hand-over), opened
// without following a link and without blocking, and still a regular file
// on the descriptor. Returns a closed CacheFile when any check fails.
CacheFile openCacheFile(const std::string& path);

// Returns the identity of a path (without following a final link), or a
// zero identity.
FileId fileIdOf(const std::string& path);

}  // namespace qvr::viewer
