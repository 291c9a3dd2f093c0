// Caps the size of every file this process writes while it lives: a write
// past the cap fails with EFBIG instead of raising SIGXFSZ. Processes started
// before it (cupsd, the printer emulator) keep their own limit, so only the
// test's own files meet the cap; a real file fails where /dev/full cannot
// serve, e.g. where the failure path removes the file.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace qvr::test {

class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cap = saved_;
    cap.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &cap) == 0;
  }
  ~FileSizeCap() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeCap(const FileSizeCap&) = delete;
  FileSizeCap& operator=(const FileSizeCap&) = delete;

  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
  bool ok_ = false;
};

}  // namespace qvr::test
