#include "viewer/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

}  // namespace

int moveReplacing(const std::string& from, const std::string& to) {
  struct stat target;
  if (::lstat(to.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) return EISDIR;
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  if (errno != EXDEV) return errno;

  // Another file system: a complete copy beside the destination first.
  const std::size_t slash = to.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : to.substr(0, slash == 0 ? 1 : slash);
  std::string temp = folder + "/.qvr-save-XXXXXX";
  Fd in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return errno;
  Fd out{::mkostemp(temp.data(), O_CLOEXEC)};
  if (out.fd < 0) return errno;
  int err = copyInto(in.fd, out.fd);
  if (err == 0 && ::fchmod(out.fd, 0644) != 0) err = errno;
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
