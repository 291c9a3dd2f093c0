#include "library/printing/spool_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qvr {
namespace {

// Paths of the handle's records are 260-byte fields.
constexpr std::size_t kPathField = 260;
// Past this many taken names the folder is taken to be unusable.
constexpr uint32_t kNameAttempts = 1000;

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// Writes every byte of both parts. Returns false on a short write.
bool writeAll(int fd, const uint8_t* head, std::size_t headSize, const uint8_t* body, std::size_t bodySize) {
  while (headSize + bodySize > 0) {
    iovec parts[2];
    int count = 0;
    if (headSize > 0) parts[count++] = {const_cast<uint8_t*>(head), headSize};
    if (bodySize > 0) parts[count++] = {const_cast<uint8_t*>(body), bodySize};
    const ssize_t put = ::writev(fd, parts, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    std::size_t done = static_cast<std::size_t>(put);
    const std::size_t fromHead = done < headSize ? done : headSize;
    head += fromHead;
    headSize -= fromHead;
    done -= fromHead;
    body += done;
    bodySize -= done;
  }
  return true;
}

// Writes one unit of the file between the two mode changes; the mode is
// left at 0222 when the unit is short, so it never looks complete.
bool writeUnit(int fd, const uint8_t* head, std::size_t headSize, const uint8_t* body, std::size_t bodySize) {
  if (::fchmod(fd, 0222) != 0) return false;
  if (!writeAll(fd, head, headSize, body, bodySize)) return false;
  return ::fchmod(fd, 0444) == 0;
}

void storeHost32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace

bool ensureSharedFolder(const std::string& folder) {
  if (folder.empty()) return false;
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos && slash + 1 < folder.size();
       slash = folder.find('/', slash + 1)) {
    const std::string parent = folder.substr(0, slash);
    if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  if (::mkdir(folder.c_str(), 0777) != 0) return errno == EEXIST;
  // Set through a descriptor of the folder just made, so that the umask
  // does not narrow it and nothing can be swapped in between.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fchmod(fd, 0777) == 0;
  ::close(fd);
  return ok;
}

NumberedFile createNumberedFile(const std::string& folder, uint32_t first, const char* extension, mode_t mode) {
  NumberedFile made;
  uint32_t number = first;
  for (uint32_t attempt = 0; attempt < kNameAttempts; ++attempt, ++number) {
    // 0 is no job id for the filter: skip it when the numbers wrap.
    if (number == 0) ++number;
    char name[32];
    std::snprintf(name, sizeof name, "%u", number);
    const std::string path = folder + name + extension;
    if (path.size() + 1 > kPathField) return made;
    // The cache folder is writable by everybody: never open what someone
    // else put under the name, and never follow a planted link.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      made.fd = fd;
      made.number = number;
      made.path = path;
      return made;
    }
    if (errno != EEXIST) return made;
  }
  return made;
}

NumberedFile createSpoolFile(const std::string& folder, uint32_t first) {
  // Write-only for the owner until it is locked: a reader must never find
  // it unlocked, which it would take for a writer that has gone.
  NumberedFile file = createNumberedFile(folder, first, ".tmp", 0200);
  if (file.fd < 0) return file;
  // Nobody else can have opened it: the lock is granted at once.
  if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0 || ::fchmod(file.fd, 0444) != 0) {
    ::unlink(file.path.c_str());
    ::close(file.fd);
    return NumberedFile{};
  }
  return file;
}

bool appendSpoolRecord(int fd, uint32_t width, uint32_t lines, int32_t firstLine, const uint8_t* pixels) {
  uint8_t header[kSpoolHeaderBytes];
  storeHost32(header, width);
  storeHost32(header + 4, lines);
  storeHost32(header + 8, kSpoolBytesPerPixel);
  storeHost32(header + 12, static_cast<uint32_t>(firstLine));
  const std::size_t bytes = static_cast<std::size_t>(width) * lines * kSpoolBytesPerPixel;
  return writeUnit(fd, header, sizeof header, pixels, bytes);
}

bool appendSpoolEnd(int fd) {
  const uint8_t marker[kSpoolEndMarkerBytes] = {};
  return writeUnit(fd, marker, sizeof marker, nullptr, 0);
}

void removeOldFiles(const std::string& folder, const std::string& extension, time_t notAfter) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir || extension.empty()) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.compare(dot, std::string::npos, extension) != 0) continue;
    const std::string path = folder + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_mtime <= notAfter) ::unlink(path.c_str());
  }
}

}  // namespace qvr
