#include "platform/process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

// The seam of the tests: 0 shows every process.
std::atomic<pid_t> visibleParent{0};

// Returns the number after "<field>:" on its line of /proc/PID/status, or
// nullopt when the line is missing (the process has gone).
std::optional<long long> statusField(const std::string& status, std::string_view field) {
  std::size_t at = 0;
  while (at < status.size()) {
    const std::size_t end = std::min(status.find('\n', at), status.size());
    const std::string_view line(status.data() + at, end - at);
    if (line.size() > field.size() && line.substr(0, field.size()) == field && line[field.size()] == ':') {
      const char* start = line.data() + field.size() + 1;
      char* stop = nullptr;
      const long long value = std::strtoll(start, &stop, 10);
      if (stop == start) return std::nullopt;
      return value;
    }
    at = end + 1;
  }
  return std::nullopt;
}

// Whether the process passes the seam and, when owner is given, runs with
// that real user id ("Uid:" lists real, effective, saved and file system ids).
bool admitted(const std::string& pidDir, std::optional<uid_t> owner) {
  const pid_t parent = visibleParent.load(std::memory_order_relaxed);
  if (parent == 0 && !owner) return true;
  const std::string status = readFile(pidDir + "/status");
  if (parent != 0 && statusField(status, "PPid") != parent) return false;
  return !owner || statusField(status, "Uid") == static_cast<long long>(*owner);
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

// Returns the id of the first admitted process of that name, -1 for none,
// nullopt when /proc cannot be read.
std::optional<pid_t> findProcess(std::string_view name, std::optional<uid_t> owner) {
  std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
  if (!proc) return std::nullopt;
  if (name.empty()) return -1;
  while (const dirent* entry = readdir(proc.get())) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    // A process that ends during the scan reads as empty and simply fails
    // to match.
    const std::string pidDir = std::string("/proc/") + entry->d_name;
    if (matches(pidDir, name) && admitted(pidDir, owner)) return static_cast<pid_t>(std::atol(entry->d_name));
  }
  return -1;
}

}  // namespace

std::optional<bool> processRunning(std::string_view name) {
  const std::optional<pid_t> pid = findProcess(name, std::nullopt);
  if (!pid) return std::nullopt;
  return *pid >= 0;
}

std::optional<bool> ownProcessRunning(std::string_view name) {
  const std::optional<pid_t> pid = findProcess(name, ::getuid());
  if (!pid) return std::nullopt;
  return *pid >= 0;
}

std::optional<pid_t> processId(std::string_view name) {
  return findProcess(name, std::nullopt);
}

void limitProcessTableToChildrenOf(pid_t parent) {
  visibleParent.store(parent, std::memory_order_relaxed);
}

}  // namespace qvr::platform
