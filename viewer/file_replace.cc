#include "viewer/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

namespace qvr::viewer {
namespace {

// Closes a descriptor when it goes.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Copies all of `from` into the open descriptor; returns 0 or errno.
int copyInto(int in, int out) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += w;
    }
  }
}

// Returns the process's file-creation mask, read without changing it (a
// umask() round trip would briefly clear it for every thread).
std::optional<mode_t> currentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) != 0) continue;
    try {
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
    } catch (...) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Creates a new file beside `to` with O_CREAT | O_EXCL and mode 0666, so the
// umask applies and the file belongs to this user. Returns the descriptor
// and sets `path`, or -1 with errno.
int createBeside(const std::string& to, std::string& path) {
  const std::size_t slash = to.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : to.substr(0, slash == 0 ? 1 : slash);
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "/.qvr-save-%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    path = folder + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The job is the user's own: a rename keeps it whole, and its mode becomes
// that of a file the user made (0666 less the umask) instead of the hand-over
// mode 0777. Returns 0, EXDEV to copy instead, or errno.
int renameOwn(int in, const std::string& from, const std::string& to, mode_t umask) {
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  // The job is saved; the owner's chmod of its own file does not fail short
  // of the file system going read-only under it.
  (void)::fchmod(in, 0666 & ~umask);
  return 0;
}

}  // namespace

int moveReplacing(const std::string& from, const std::string& to) {
  struct stat target;
  if (::lstat(to.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return EISDIR;
  Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return errno;
  struct stat source;
  if (::fstat(in.fd, &source) != 0) return errno;
  if (source.st_uid == ::geteuid()) {
    if (const std::optional<mode_t> mask = currentUmask()) {
      const int err = renameOwn(in.fd, from, to, *mask);
      if (err != EXDEV) return err;
    }
  }

  // A job of another owner (the print system's), or another file system: a
  // complete copy of the user's own beside the destination, synced, then
  // renamed over it; only then does the job go.
  std::string temp;
  Fd out{createBeside(to, temp)};
  if (out.fd < 0) return errno;
  int err = copyInto(in.fd, out.fd);
  if (err == 0 && ::fsync(out.fd) != 0) err = errno;
  if (err == 0 && ::close(out.fd) != 0) err = errno;
  out.fd = -1;
  if (err == 0 && ::rename(temp.c_str(), to.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return err;
  }
  // The copy is in place; a job left behind would only reopen later.
  ::unlink(from.c_str());
  return 0;
}

}  // namespace qvr::viewer
