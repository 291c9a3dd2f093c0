/*
 * Sends one echo request to the first resolved address of a name and waits for an echo reply from
 * that address. echoAnswers opens a datagram ping socket, or falls back to a raw socket, and sends
 * a zeroed request with its checksum. It then filters the received packets by source and type
 * until the deadline. Fd and AddrinfoDeleter release the socket and the address list on every
 * return.
 */
#include "platform/icmp_echo.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace qvr::platform {
namespace {

constexpr std::size_t kRequestSize = 28;  // 8-byte echo header, 20 zero data bytes
constexpr std::size_t kReceiveSize = 1518;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

struct AddrinfoDeleter {
  void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

// Takes the ones' complement sum of big-endian 16-bit words, padding an odd last byte with zero,
// then folds it to 16 bits and inverts it; for the IPv4 request (0x08 first, everything else zero)
// the sum is 0x0800, giving 0xF7FF.
uint16_t internetChecksum(const uint8_t* data, std::size_t size) {
  uint32_t sum = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
  if (size % 2) sum += static_cast<uint32_t>(data[size - 1] << 8);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

// Compares only the addresses, not ports or the IPv6 scope; memcpy first copies each address into
// its concrete type.
bool sameSource(const sockaddr_storage& from, const addrinfo& target) {
  if (from.ss_family != target.ai_family) return false;
  if (from.ss_family == AF_INET) {
    sockaddr_in a;
    sockaddr_in b;
    std::memcpy(&a, &from, sizeof a);
    std::memcpy(&b, target.ai_addr, sizeof b);
    return a.sin_addr.s_addr == b.sin_addr.s_addr;
  }
  sockaddr_in6 a;
  sockaddr_in6 b;
  std::memcpy(&a, &from, sizeof a);
  std::memcpy(&b, target.ai_addr, sizeof b);
  return std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0;
}

}  // namespace

bool echoAnswers(const std::string& address, std::chrono::milliseconds timeout) {
  if (address.empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Asking for one socket type keeps getaddrinfo from returning each address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  std::unique_ptr<addrinfo, AddrinfoDeleter> list(found);
  const addrinfo& target = *found;
  const bool v4 = target.ai_family == AF_INET;
  if (!v4 && target.ai_family != AF_INET6) return false;
  const int protocol = v4 ? static_cast<int>(IPPROTO_ICMP) : static_cast<int>(IPPROTO_ICMPV6);

  // Unprivileged ping sockets are off on many machines
  // (net.ipv4.ping_group_range); a raw socket works for root.
  bool raw = false;
  int fd = ::socket(target.ai_family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    fd = ::socket(target.ai_family, SOCK_RAW | SOCK_CLOEXEC, protocol);
    raw = true;
  }
  // Takes ownership even of a failed -1, which the destructor ignores.
  Fd socket(fd);
  if (fd < 0) return false;

  std::array<uint8_t, kRequestSize> request{};
  // Sets the echo request type for ICMP or ICMPv6. The identifier, sequence and data stay zero,
  // and so do the checksum bytes while the sum is taken.
  request[0] = v4 ? 8 : 128;
  const uint16_t sum = internetChecksum(request.data(), request.size());
  request[2] = static_cast<uint8_t>(sum >> 8);
  request[3] = static_cast<uint8_t>(sum);
  if (::sendto(fd, request.data(), request.size(), MSG_NOSIGNAL, target.ai_addr, target.ai_addrlen) !=
      static_cast<ssize_t>(request.size())) {
    return false;
  }

  // A raw socket sees every ICMP packet of the host (on loopback our own
  // request first): read until an echo reply from the target or the deadline.
  const uint8_t replyType = v4 ? 0 : 129;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::array<uint8_t, kReceiveSize> reply{};
  for (;;) {
    // The poll timeout is recomputed on each pass, so packets that don't match can't stretch the
    // wait past the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd watch{fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    sockaddr_storage from{};
    socklen_t fromSize = sizeof from;
    const ssize_t got = ::recvfrom(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (got <= 0) return false;
    std::size_t icmp = 0;
    if (raw && v4) {
      // Raw IPv4 packets carry the IP header; the source and protocol are
      // checked there.
      if (got < 20) continue;
      // The low nibble of the first byte is the IP header length in 32-bit words, so 5 gives an
      // ICMP offset of 20; in every other case the type is read at offset 0.
      icmp = static_cast<std::size_t>(reply[0] & 0x0F) * 4;
      sockaddr_in asked;
      std::memcpy(&asked, target.ai_addr, sizeof asked);
      // Byte 9 is the protocol (1 is ICMP) and bytes 12 to 15 are the source address.
      if (reply[9] != 1 || std::memcmp(&reply[12], &asked.sin_addr, 4) != 0) continue;
    }
    // The type byte must lie within the bytes received.
    if (static_cast<std::size_t>(got) <= icmp) continue;
    if (!sameSource(from, target)) continue;
    if (reply[icmp] == replyType) return true;
  }
}

}  // namespace qvr::platform
