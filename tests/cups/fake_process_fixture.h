// A stand-in process of a given program name for look-ups: a copy of
// /bin/sleep under that name, run until the object goes, stopped by its PID.
// Header-only so that any test folder can use it.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/process_table.h"

namespace qvr::test {

class FakeProcess {
 public:
  // With a user, the process runs as that user (real and effective ids),
  // which needs root.
  explicit FakeProcess(const std::string& name, std::optional<uid_t> user = std::nullopt) {
    char pattern[] = "/tmp/qvr-process-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    folder_ = pattern;
    const std::string path = folder_ + "/" + name;
    std::filesystem::copy_file("/bin/sleep", path);
    namespace fs = std::filesystem;
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    std::filesystem::permissions(path, user ? open : fs::perms::owner_all);
    if (user) std::filesystem::permissions(folder_, open);
    const passwd* account = user ? ::getpwuid(*user) : nullptr;
    const gid_t group = account ? account->pw_gid : ::getgid();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (user && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(*user) != 0)) ::_exit(126);
      ::execl(path.c_str(), path.c_str(), "600", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Until exec has run, /proc shows the test's own name; the new exe link
    // appears before comm and the argument pages are set up, so wait for what
    // a look-up reads: comm (cut to 15 bytes) and argv[0]. A loaded machine
    // may take long to schedule the child: the bound only catches a hang.
    const std::string comm = name.substr(0, 15);
    const std::string proc = "/proc/" + std::to_string(pid_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pid_ > 0 && !(readFile(proc + "/comm") == comm + "\n" && argv0(readFile(proc + "/cmdline")) == path)) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {  // exec failed
        pid_ = -1;
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        break;
      }
      ::usleep(2000);
    }
  }
  ~FakeProcess() { stop(); }
  FakeProcess(const FakeProcess&) = delete;
  FakeProcess& operator=(const FakeProcess&) = delete;

  // True once the process shows under its name.
  bool running() const { return pid_ > 0; }

  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
      folder_.clear();
    }
  }

 private:
  // Plain read(2): a stream buffer throws when the process is gone.
  static std::string readFile(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
  }
  static std::string argv0(const std::string& cmdline) { return std::string(cmdline.c_str()); }

  std::string folder_;
  pid_t pid_ = -1;
};

// Returns the id of the user "nobody", for processes of another user.
inline std::optional<uid_t> nobodyUser() {
  const passwd* account = ::getpwnam("nobody");
  if (!account || account->pw_uid == ::getuid()) return std::nullopt;
  return account->pw_uid;
}

// While it lives, process look-ups see only this test process's children:
// a job-file viewer running elsewhere on the machine does not count.
class OwnChildProcessesOnly {
 public:
  OwnChildProcessesOnly() { platform::limitProcessTableToChildrenOf(::getpid()); }
  ~OwnChildProcessesOnly() { platform::limitProcessTableToChildrenOf(0); }
  OwnChildProcessesOnly(const OwnChildProcessesOnly&) = delete;
  OwnChildProcessesOnly& operator=(const OwnChildProcessesOnly&) = delete;
};

}  // namespace qvr::test
