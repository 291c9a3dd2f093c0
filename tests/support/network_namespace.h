// Network namespaces of a test's own: for hosts that do not answer (the
// kernel there can be told to ignore echo requests), and for the fixed ports
// of 127.0.0.1 and ::1.
#pragma once

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

namespace qvr::test {

// False when namespaces are not available here (not root, no support).
inline bool enterLoopbackNamespace(bool ignoreEchos) {
  if (::unshare(CLONE_NEWNET) != 0) return false;
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  request.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
  const bool up = fd >= 0 && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  if (fd >= 0) ::close(fd);
  if (up && ignoreEchos) std::ofstream("/proc/sys/net/ipv4/icmp_echo_ignore_all") << "1\n";
  return up;
}

// Moves the calling thread into a network namespace of its own with only its
// loopback up, and back on destruction: there 127.0.0.1's and ::1's fixed
// ports are free whatever else runs on the machine. entered() is false where
// namespaces are not available (not root); the thread then stays where it was.
class PrivateLoopback {
 public:
  PrivateLoopback() : previous_(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {
    entered_ = previous_ >= 0 && enterLoopbackNamespace(false);
  }
  ~PrivateLoopback() {
    if (previous_ < 0) return;
    ::setns(previous_, CLONE_NEWNET);
    ::close(previous_);
  }
  PrivateLoopback(const PrivateLoopback&) = delete;
  PrivateLoopback& operator=(const PrivateLoopback&) = delete;

  bool entered() const { return entered_; }

 private:
  int previous_;
  bool entered_ = false;
};

}  // namespace qvr::test
