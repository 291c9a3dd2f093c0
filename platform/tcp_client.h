// A TCP client for the printer's job and control ports: the connection is
// set up in the background from construction, and every wait is a poll with
// a deadline. Sends never raise SIGPIPE: a host application must not die
// because a printer hung up.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvr::platform {

// One TCP address of a host: its family and its sockaddr bytes.
struct StreamAddress {
  int family;
  std::vector<uint8_t> sockaddr;
};

// Resolves host (a name or a literal; IPv6 brackets dropped) to every TCP
// address of both families, in the resolver's order. On a host whose only
// addresses are loopback ones (which AI_ADDRCONFIG hides) it asks once more
// without that flag. Empty when the host does not resolve.
std::vector<StreamAddress> resolveStreamAddresses(std::string_view host, uint16_t port);

class TcpClient {
 public:
  // Resolves host (a name or a literal; IPv6 brackets dropped) and starts a
  // non-blocking connect to its first address. Never throws or blocks beyond
  // name resolution; failures show in waitWritable().
  TcpClient(std::string_view host, uint16_t port);
  ~TcpClient();
  TcpClient(const TcpClient&) = delete;
  TcpClient& operator=(const TcpClient&) = delete;

  // Returns true once the connection can take bytes, waiting at most timeout.
  // An address that refuses gives way to the next within the same wait; once
  // all have refused the wait runs out as a time-out would.
  bool waitWritable(std::chrono::milliseconds timeout);

  // Sends the bytes until all are sent, a send fails, or the connection
  // takes no byte for stall (a peer that stopped reading). Returns how many
  // bytes went out.
  std::size_t sendAll(const uint8_t* data, std::size_t size, std::chrono::milliseconds stall);

  enum class Read { kData, kClosed, kFailed, kTimedOut };
  // Waits at most timeout for bytes, then makes one recv of at most capacity.
  // kData sets got; kClosed is the peer's orderly close.
  Read readSome(uint8_t* buffer, std::size_t capacity, std::chrono::milliseconds timeout, std::size_t& got);

 private:
  bool connectNext();
  bool waitForRoom(std::chrono::milliseconds stall);
  void closeSocket();

  std::vector<StreamAddress> addresses_;  // in the resolver's order
  std::size_t next_ = 0;
  int fd_ = -1;
  bool connected_ = false;
};

}  // namespace qvr::platform
