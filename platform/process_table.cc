#include "platform/process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

namespace qvr::platform {
namespace {

// The kernel truncates comm to 15 bytes; a name of that length may be the
// start of a longer one, so from 15 bytes on argv[0] decides.
constexpr std::size_t kCommLength = 15;

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Returns what could be read. Plain read(2): a process that ends while its
// files are read fails the read with ESRCH, and a stream buffer would throw
// that out of the look-up.
std::string readFile(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

bool matches(const std::string& pidDir, std::string_view name) {
  if (name.size() < kCommLength) {
    std::string comm = readFile(pidDir + "/comm");
    if (!comm.empty() && comm.back() == '\n') comm.pop_back();
    return comm == name;
  }
  const std::string cmdline = readFile(pidDir + "/cmdline");
  const std::string_view argv0(cmdline.c_str());  // up to the first NUL
  const std::size_t slash = argv0.rfind('/');
  return (slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1)) == name;
}

}  // namespace

std::optional<bool> processRunning(std::string_view name) {
  const std::optional<pid_t> pid = processId(name);
  if (!pid) return std::nullopt;
  return *pid >= 0;
}

std::optional<pid_t> processId(std::string_view name) {
  std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
  if (!proc) return std::nullopt;
  if (name.empty()) return -1;
  while (const dirent* entry = readdir(proc.get())) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    // A process that ends during the scan reads as empty and simply fails
    // to match.
    if (matches(std::string("/proc/") + entry->d_name, name)) return static_cast<pid_t>(std::atol(entry->d_name));
  }
  return -1;
}

}  // namespace qvr::platform
