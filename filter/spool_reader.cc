// The spool loop of the filter.
#include "filter/spool_reader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "cupsopts/filter_options.h"

namespace qvr::filter {
namespace {

constexpr std::size_t kRecordHeaderBytes = 16;
constexpr uint32_t kSpoolBytesPerPixel = 4;

// An open spool image file and what is known about its writer.
class SpoolFile {
 public:
  SpoolFile(int fd, const SpoolSource& source) : fd_(fd), poll_(source.poll), stallWait_(source.stallWait) {}
  ~SpoolFile() { ::close(fd_); }
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;

  // Reads exactly n bytes, waiting while the writer still holds its lock and
  // the file keeps growing. Returns false when the writer is gone or stalled
  // (or the read fails) first.
  bool readExact(uint8_t* into, std::size_t n) {
    std::size_t got = 0;
    // The stall clock runs only while there is nothing to read.
    bool waiting = false;
    std::chrono::steady_clock::time_point waitStart;
    while (got < n) {
      const ssize_t r = ::read(fd_, into + got, n - got);
      if (r > 0) {
        got += static_cast<std::size_t>(r);
        waiting = false;
        continue;
      }
      if (r < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (writerGone_) return false;
      // Whatever the writer wrote before letting go is in the file: read
      // once more after noticing, then a short file is final.
      if (!writerHoldsLock()) {
        writerGone_ = true;
        continue;
      }
      const auto now = std::chrono::steady_clock::now();
      if (!waiting) {
        waiting = true;
        waitStart = now;
      } else if (now - waitStart >= stallWait_) {
        stalled_ = true;
        return false;
      }
      std::this_thread::sleep_for(poll_);
    }
    return true;
  }

  // Whether the last failed read gave up on a locked file that stopped growing.
  bool stalled() const { return stalled_; }

 private:
  bool writerHoldsLock() {
    if (::flock(fd_, LOCK_SH | LOCK_NB) == 0) {
      ::flock(fd_, LOCK_UN);
      return false;
    }
    return errno == EWOULDBLOCK;
  }

  int fd_;
  std::chrono::milliseconds poll_;
  std::chrono::milliseconds stallWait_;
  bool writerGone_ = false;
  bool stalled_ = false;
};

uint32_t loadHost32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Returns an open descriptor of the spool image file once it can be read,
// or -1 after the wait. Never follows a link, and never blocks in the open:
// the name may be a FIFO or a device someone placed in the shared folder.
int openWhenReadable(const SpoolSource& source) {
  const auto deadline = std::chrono::steady_clock::now() + source.openWait;
  for (;;) {
    const int fd = ::open(source.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return fd;
    // Missing (not yet there) or write-only (a record is being written).
    if ((errno != ENOENT && errno != EACCES) || std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(source.poll);
  }
}

// Returns whether the open file is a regular file of the job's user; the
// descriptor then blocks again (reads of a regular file never wait anyway).
bool isOwnedSpoolFile(int fd, uid_t owner, struct stat* st) {
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || st->st_uid != owner) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// Removes the file when the name still refers to what was read: the cache
// folder is writable by all, so the entry may have been replaced.
void removeIfSame(const std::string& path, const struct stat& read) {
  struct stat now;
  if (::lstat(path.c_str(), &now) == 0 && now.st_dev == read.st_dev && now.st_ino == read.st_ino)
    ::unlink(path.c_str());
}

// Reports a spool file that ended early (where: the ERROR line's words) and
// returns the job's code.
int cutShort(const SpoolFile& file, const SpoolSource& source, const char* where) {
  if (file.stalled())
    std::fprintf(stderr, "ERROR: Spool file %s stopped growing %s while locked\n", source.path.c_str(), where);
  else
    std::fprintf(stderr, "ERROR: Spool file %s ended %s\n", source.path.c_str(), where);
  return kSpoolUnavailable;
}

}  // namespace

std::string spoolFilePath(const std::string& cacheFolder, const char* jobIdText) {
  if (!jobIdText) return "";
  const long long id = leadingInteger(jobIdText);
  if (id <= 0 || id > 0xFFFFFFFFll) return "";
  std::string path = cacheFolder;
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::to_string(id) + ".tmp";
}

int processSpool(const SpoolSource& source, BandTarget& target) {
  const int fd = openWhenReadable(source);
  if (fd < 0) {
    std::fprintf(stderr, "ERROR: Unable to open spool file %s: %s\n", source.path.c_str(), std::strerror(errno));
    return kSpoolUnavailable;
  }
  SpoolFile file(fd, source);
  struct stat st;
  if (!isOwnedSpoolFile(fd, source.owner, &st)) {
    std::fprintf(stderr, "ERROR: Spool file %s is not a file of the job's user\n", source.path.c_str());
    return kSpoolUnavailable;
  }

  const int width = target.pageWidth();
  const int height = target.pageHeight();
  std::vector<uint8_t> band;
  int result = 1;
  for (;;) {
    uint8_t header[kRecordHeaderBytes];
    if (!file.readExact(header, sizeof header)) return cutShort(file, source, "without its end marker");
    const uint32_t recordWidth = loadHost32(header);
    const uint32_t lines = loadHost32(header + 4);
    const uint32_t bytesPerPixel = loadHost32(header + 8);
    const int32_t firstLine = static_cast<int32_t>(loadHost32(header + 12));
    if (recordWidth == 0 && lines == 0) break;  // end marker
    // The record sizes come from another process: check them against the
    // page before any allocation.
    if (bytesPerPixel != kSpoolBytesPerPixel || recordWidth != static_cast<uint32_t>(width) || lines == 0 ||
        lines > static_cast<uint32_t>(height) || firstLine < 0 || firstLine >= height) {
      std::fprintf(stderr, "ERROR: Spool record of %u x %u pixels (%u bytes each) at line %d does not fit the page\n",
                   recordWidth, lines, bytesPerPixel, firstLine);
      return kSpoolBadRecord;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kSpoolBytesPerPixel;
    if (band.empty()) {
      try {
        band.resize(rowBytes * kBandLines);
      } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ERROR: Out of memory for a spool band\n");
        return kSpoolUnavailable;
      }
    }
    // A record may hold the whole page: it is fed in bands so memory does
    // not grow with the page height. A record that starts on the page may
    // still run past its end: those lines are read, to reach the next record,
    // but never handed over, as the raster loop stops at the page's end.
    const uint32_t linesOnPage = static_cast<uint32_t>(height - firstLine);
    for (uint32_t done = 0; done < lines;) {
      const uint32_t chunk = std::min<uint32_t>(kBandLines, lines - done);
      if (!file.readExact(band.data(), rowBytes * chunk)) return cutShort(file, source, "inside a record");
      const uint32_t onPage = done < linesOnPage ? std::min(chunk, linesOnPage - done) : 0;
      if (onPage > 0) {
        const int rc =
            target.processRgba(band.data(), width, static_cast<int>(onPage), firstLine + static_cast<int>(done));
        if (rc < 0) return rc;
        result = rc;
      }
      done += chunk;
    }
  }
  removeIfSame(source.path, st);
  return result;
}

}  // namespace qvr::filter
