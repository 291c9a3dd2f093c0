// A stand-in process of a given program name for look-ups: a copy of
// /bin/sleep under that name, run until the object goes, stopped by its PID.
// Header-only so that any test folder can use it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qvr::test {

class FakeProcess {
 public:
  explicit FakeProcess(const std::string& name) {
    char pattern[] = "/tmp/qvr-process-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    folder_ = pattern;
    const std::string path = folder_ + "/" + name;
    std::filesystem::copy_file("/bin/sleep", path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    pid_ = ::fork();
    if (pid_ == 0) {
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

}  // namespace qvr::test
