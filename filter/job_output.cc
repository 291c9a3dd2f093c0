// The job file of a file-output queue.
#include "filter/job_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qvr::filter {

std::string jobFilePath(const std::string& cacheFolder, const char* jobId) {
  if (!jobId || !*jobId) return "";
  for (const char* c = jobId; *c; ++c) {
    if (*c < '0' || *c > '9') return "";
  }
  std::string path = cacheFolder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += jobId;
  path += ".zeq7";
  return path.size() <= kMaxJobPath ? path : "";
}

bool ensureCacheFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0777) == 0) return ::chmod(folder.c_str(), 0777) == 0;
  if (errno != EEXIST) return false;
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

JobFile::~JobFile() {
  if (stream_) discard();
}

bool JobFile::create(const std::string& path) {
  if (stream_ || path.empty()) {
    errno = EINVAL;
    return false;
  }
  // A stale entry may be a file of an earlier scheduler run or anything a
  // user of the shared folder placed there; it is only ever unlinked.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  stream_ = ::fdopen(fd, "wb");
  if (!stream_) {
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = error;
    return false;
  }
  path_ = path;
  return true;
}

bool JobFile::handOver() {
  if (!stream_) return false;
  bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
  // The mode is the viewer's sign that the file is complete: set it only on
  // the very descriptor the data went through, after they are all out.
  if (ok) ok = ::fchmod(::fileno(stream_), 0777) == 0;
  if (!ok) {
    discard();
    return false;
  }
  const int closed = std::fclose(stream_);
  stream_ = nullptr;
  if (closed != 0) {
    ::unlink(path_.c_str());
    return false;
  }
  return true;
}

void JobFile::discard() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace qvr::filter
