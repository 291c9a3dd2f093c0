// For tests of hosts that do not answer: moves the calling process (a child
// made for the purpose) into a network namespace of its own with only its
// loopback up, where the kernel can be told to ignore echo requests.
#pragma once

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

}  // namespace qvr::test
