// A stand-in process of a given program name for look-ups: a copy of
// /bin/sleep under that name, run until the object goes, stopped by its PID.
// Header-only so that any test folder can use it.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // Until exec has run, /proc shows the test's own name: wait for it.
    for (int i = 0; i < 200 && pid_ > 0; ++i) {
      std::string exe;
      std::error_code error;
      exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", error).string();
      if (exe == path) break;
      ::usleep(5000);
    }
  }
  ~FakeProcess() { stop(); }
  FakeProcess(const FakeProcess&) = delete;
  FakeProcess& operator=(const FakeProcess&) = delete;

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
  std::string folder_;
  pid_t pid_ = -1;
};

}  // namespace qvr::test
