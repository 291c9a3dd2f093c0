/*
 * Resolves a host to all its stream addresses once, then works through them with non-blocking
 * connects: the constructor starts the first, and waitWritable polls for completion and moves to
 * the next address when SO_ERROR reports a failure. Once connected the socket is made blocking,
 * but sends use MSG_DONTWAIT with a poll per stall and reads poll before their single recv, so
 * each wait has a deadline. fd_ is -1 whenever no attempt is live, and the operations check it
 * first.
 */
#include "platform/tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace qvr::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Rounds the time left up to whole milliseconds, so a deadline 0.3 ms away polls for 1 ms rather
// than 0, while a passed deadline gives 0, a poll that only checks.
int remainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Only brackets around the whole text are removed: "[::1]" becomes "::1", while "[::1" is kept as
// given.
std::string stripBrackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::string(host);
}

}  // namespace

std::vector<StreamAddress> resolveStreamAddresses(std::string_view host, uint16_t port) {
  const std::string name = stripBrackets(host);
  if (name.empty()) return {};
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(name.c_str(), service.c_str(), &hints, &list) != 0) {
    hints.ai_flags = AI_NUMERICSERV;
    if (getaddrinfo(name.c_str(), service.c_str(), &hints, &list) != 0) return {};
  }
  std::vector<StreamAddress> addresses;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    // Each result's sockaddr is copied byte for byte into the vector, so the list outlives
    // freeaddrinfo below.
    const auto* bytes = reinterpret_cast<const uint8_t*>(a->ai_addr);
    addresses.push_back({a->ai_family, std::vector<uint8_t>(bytes, bytes + a->ai_addrlen)});
  }
  freeaddrinfo(list);
  return addresses;
}

TcpClient::TcpClient(std::string_view host, uint16_t port) : addresses_(resolveStreamAddresses(host, port)) {
  connectNext();
}

TcpClient::~TcpClient() {
  closeSocket();
}

void TcpClient::closeSocket() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Starts a connect to the next address; false when none is left.
bool TcpClient::connectNext() {
  // Closing first means a refused address never keeps its descriptor while the next one is tried.
  closeSocket();
  while (next_ < addresses_.size()) {
    const StreamAddress& address = addresses_[next_];
    ++next_;
    fd_ = ::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // A socket that cannot be made for this family just moves on to the next address.
    if (fd_ < 0) continue;
    const int r = ::connect(fd_, reinterpret_cast<const sockaddr*>(address.sockaddr.data()),
                            static_cast<socklen_t>(address.sockaddr.size()));
    // A non-blocking connect normally returns EINPROGRESS; its outcome is read later from SO_ERROR
    // in waitWritable.
    if (r == 0 || errno == EINPROGRESS) return true;
    closeSocket();
  }
  return false;
}

bool TcpClient::waitWritable(std::chrono::milliseconds timeout) {
  // The deadline is fixed once, so moving on to another address spends what is left of the same
  // timeout rather than starting a new one.
  const auto deadline = Clock::now() + timeout;
  while (fd_ >= 0) {
    pollfd p{fd_, POLLOUT, 0};
    const int r = ::poll(&p, 1, remainingMs(deadline));
    if (r < 0 && errno == EINTR) continue;
    // A poll error or the deadline passing ends the wait with false, leaving the pending connect
    // as it is.
    if (r <= 0) return false;
    if (!connected_) {
      int error = 0;
      socklen_t length = sizeof error;
      if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        // A failed connect starts the next address and the loop polls again; with none left fd_ is
        // -1 and the loop ends.
        if (!connectNext()) break;
        continue;
      }
      connected_ = true;
      // From here reads block after their poll; sends never block (each
      // blocked send waits in a poll of its own).
      ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    // A connection the peer has since dropped is still "ready": the send
    // reports the failure.
    return true;
  }
  // Nothing to connect to: not writable for the rest of the wait.
  std::this_thread::sleep_until(deadline);
  return false;
}

std::size_t TcpClient::sendAll(const uint8_t* data, std::size_t size, std::chrono::milliseconds stall) {
  std::size_t sent = 0;
  while (sent < size && fd_ >= 0) {
    // MSG_DONTWAIT makes this send return EAGAIN on a full buffer even after the socket was made
    // blocking, so the stall limit below applies.
    const ssize_t n = ::send(fd_, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full buffer waits up to stall for room and then retries; a zero return, any other error or
    // a stall that ran out stops with the count sent so far.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !waitForRoom(stall)) break;
  }
  return sent;
}

// Waits at most stall for room in the send buffer; an error or hang-up also
// ends the wait (the next send reports it).
bool TcpClient::waitForRoom(std::chrono::milliseconds stall) {
  const auto deadline = Clock::now() + stall;
  for (;;) {
    pollfd p{fd_, POLLOUT, 0};
    const int r = ::poll(&p, 1, remainingMs(deadline));
    if (r < 0 && errno == EINTR) continue;
    // Any readiness counts, including POLLERR or POLLHUP, which poll reports even though only
    // POLLOUT was asked for.
    return r > 0;
  }
}

TcpClient::Read TcpClient::readSome(uint8_t* buffer, std::size_t capacity, std::chrono::milliseconds timeout,
                                    std::size_t& got) {
  got = 0;
  if (fd_ < 0) return Read::kFailed;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, remainingMs(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Read::kFailed;
    // A time-out leaves got at 0 and no bytes read.
    if (r == 0) return Read::kTimedOut;
    break;
  }
  for (;;) {
    const ssize_t n = ::recv(fd_, buffer, capacity, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Read::kFailed;
    // A recv for zero bytes also returns 0 without meaning a close, so a zero capacity is reported
    // as data with got 0.
    if (n == 0) return capacity == 0 ? Read::kData : Read::kClosed;
    got = static_cast<std::size_t>(n);
    return Read::kData;
  }
}

}  // namespace qvr::platform
