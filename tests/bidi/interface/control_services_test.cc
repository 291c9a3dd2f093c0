// The model's names of the services pass every result on, and the control
// channel client makes and closes sockets only where it should.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bidi/interface/status_services.h"
#include "include/qvr7m_log.h"
#include "include/qvr7m_printers.h"
#include "log_fixture.h"
#include "support/loopback.h"

namespace {

using qvr::test::loopback;

// Each QVR7m forwarder must give what its service gives for the same input: a bad index, an
// operate selector, null arguments, a log file that is missing and a history log made by the
// fixture.
TEST(Forwarders, ReturnWhatTheirServicesReturn) {
  qvr::test::LogFolder folder;
  const std::string missing = folder.file("missing.log"), out = folder.file("out.csv");
  const std::string history = folder.generate("history");
  // The same call through the forwarder and through the service directly must match. The next line
  // then pins that shared result for index 8 to QVCTRL_ERR_INDEX.
  EXPECT_EQ(QVR7mControlPrinter("any", 8, 0, 0), QVControlPrinter("any", 8, 0, 0));
  EXPECT_EQ(QVR7mControlPrinter("any", 8, 0, 0), QVCTRL_ERR_INDEX);
  // Index 5 does not give the index error. With the operate selector, the refusal comes from the
  // operation instead.
  EXPECT_EQ(QVR7mControlPrinter("any", 5, 0, QVCTRL_OPERATE_SELECTOR), QVOPER_ERR_OPERATION);
  EXPECT_EQ(QVR7mGetNumber(nullptr, nullptr, nullptr, nullptr), QVNUM_ERR_OPEN);
  EXPECT_EQ(QVR7mGetStatus(nullptr, nullptr, nullptr, nullptr), QVSTAT_ERR_OPEN);
  EXPECT_EQ(QVR7mGetLog(nullptr, out.c_str()), QVLOG_ERR_OPEN_PRINTER);
  // A path that was never created fails when the log is opened. The generated history on the next
  // line succeeds and writes the CSV.
  EXPECT_EQ(QVR7mPickLog(missing.c_str(), out.c_str(), nullptr, nullptr, 0, 0), QVLOG_ERR_OPEN_LOG);
  EXPECT_EQ(QVR7mPickLog(history.c_str(), out.c_str(), nullptr, nullptr, 0, 0), 0);
  // rfind with position 0 only matches at offset 0, so this checks that the CSV begins with its
  // header.
  EXPECT_EQ(qvr::test::readText(out).rfind("#clock,name,time,", 0), 0u);
}

TEST(NetworkPrinter, NoSocketWithoutAnAddressThatAnswers) {
  // The descriptor count taken here is compared at the end, so any socket that Open or Close
  // leaves behind fails the test.
  const size_t descriptors = qvr::test::openDescriptors();
  CNetworkPrinter printer;
  // Null and empty addresses both give -3, and no socket is made.
  EXPECT_EQ(printer.Open(nullptr, kControlPort), -3);
  EXPECT_EQ(printer.Open("", kControlPort), -3);
  EXPECT_EQ(printer.socket, -1);
  uint32_t length = 8;
  uint8_t buffer[8];
  // With no socket open, Read reports -1 and Send reports false.
  EXPECT_EQ(printer.Read(buffer, &length), -1);
  EXPECT_FALSE(printer.Send(buffer, sizeof buffer));
  // The refused-connection case needs loopback(145) to answer ICMP echo. Without that answer the
  // rest of the test is skipped.
  if (!QVR_IsOnlineAddress(loopback(145).c_str())) GTEST_SKIP() << "no ICMP echo here";
  // Nothing listens there: the connection fails and the socket stays for
  // the holder to close.
  EXPECT_EQ(printer.Open(loopback(145).c_str(), kControlPort), -5);
  EXPECT_GE(printer.socket, 0);
  // Close releases the socket that Open kept after -5, and sets the field back to -1.
  printer.Close();
  EXPECT_EQ(printer.socket, -1);
  // A name that does not resolve: no socket, and no wait beyond the lookup.
  const auto before = std::chrono::steady_clock::now();
  // The .invalid domain never resolves, so Open fails at the lookup with -3. The 2-second bound
  // shows that no connection wait follows.
  EXPECT_EQ(printer.Open("no-such-printer.invalid", kControlPort), -3);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  EXPECT_EQ(printer.socket, -1);
  EXPECT_EQ(qvr::test::openDescriptors(), descriptors);
}

// A listening socket on an ephemeral port of address (family AF_INET or
// AF_INET6); listen false leaves the port bound but refusing. -1 when the
// host has no such address.
int loopbackSocket(int family, const char* address, bool listen, uint16_t& port) {
  // The socket is made before the address is filled in, so each failure path below has to close it
  // when fd is valid.
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Zero-filled storage leaves port 0, so bind picks an ephemeral port. sockaddr_storage is large
  // enough for either family.
  sockaddr_storage any{};
  socklen_t length = 0;
  if (family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&any);
    in->sin_family = AF_INET;
    inet_pton(AF_INET, address, &in->sin_addr);
    length = sizeof *in;
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&any);
    in6->sin6_family = AF_INET6;
    inet_pton(AF_INET6, address, &in6->sin6_addr);
    length = sizeof *in6;
  }
  // Any failing step closes the socket and returns -1. listen runs only when asked, so a refusing
  // socket still holds its port and no other socket can take it.
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&any), length) != 0 || (listen && ::listen(fd, 4) != 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&any), &length) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  // getsockname has written the bound address back into any. The port is read from the family's
  // own struct and converted from network byte order.
  port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&any)->sin_port
                                 : reinterpret_cast<sockaddr_in6*>(&any)->sin6_port);
  return fd;
}

// Each row makes a local socket on an ephemeral port and aims Open at it by host name or IPv6
// literal. A listening socket must give 0 and an accepted connection; a bound socket that is not
// listening must give -5.
TEST(NetworkPrinter, ConnectsToAHostNameOrAnIPv6Address) {
  if (!QVR_IsOnlineAddress("127.0.0.1")) GTEST_SKIP() << "no ICMP echo here";
  const size_t descriptors = qvr::test::openDescriptors();
  struct Case {
    const char* host;
    int family;
    const char* listenOn;
    bool listening;
    int result;
  };
  const Case cases[] = {
      {"localhost", AF_INET, "127.0.0.1", true, 0},
      {"localhost", AF_INET, "127.0.0.1", false, -5},
      {"::1", AF_INET6, "::1", true, 0},
      {"::1", AF_INET6, "::1", false, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + (c.listening ? " listening" : " refusing"));
    uint16_t port = 0;
    const int listener = loopbackSocket(c.family, c.listenOn, c.listening, port);
    // A host without ::1 only prints that the row was skipped. The IPv4 loopback must exist, so
    // its absence fails the row.
    if (listener < 0 || !QVR_IsOnlineAddress(c.host)) {
      if (listener >= 0) ::close(listener);
      // A host without ::1 skips its rows.
      if (c.family == AF_INET6) {
        std::printf("no %s on this host: row skipped\n", c.listenOn);
      } else {
        ADD_FAILURE() << "no " << c.listenOn << " here";
      }
      continue;
    }
    CNetworkPrinter printer;
    EXPECT_EQ(printer.Open(c.host, port), c.result);
    // A socket is held after Open both on success and on refusal.
    EXPECT_GE(printer.socket, 0);
    if (c.listening) {
      // Waiting up to 1000 ms on the listener and then accepting shows that the connection reached
      // this port, not just that Open returned 0.
      pollfd watch{listener, POLLIN, 0};
      const int accepted = ::poll(&watch, 1, 1000) == 1 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
      EXPECT_GE(accepted, 0) << "no connection reached the listener";
      if (accepted >= 0) ::close(accepted);
    }
    printer.Close();
    ::close(listener);
  }
  // By now all listeners, accepted sockets and printer sockets must be closed again.
  EXPECT_EQ(qvr::test::openDescriptors(), descriptors);
}

}  // namespace
