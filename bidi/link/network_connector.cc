/*
 * Connects to a network printer. NetworkPort wraps one TcpClient and turns its waits into
 * TimeoutException. NetworkStream exposes that port as a Stream. NetworkConnector opens such
 * streams by port number and reads the device identifier with an SNMP GET. Writes wait briefly for
 * the socket to take bytes, then send under the link's write-stall limit. Reads wait up to 10 s,
 * less when a read deadline is set.
 */
#include "bidi/link/network_connector.h"

#include <algorithm>
#include <stdexcept>

#include "bidi/link/answer_limits.h"
#include "bidi/link/error.h"
#include "bidi/link/snmp.h"
#include "platform/tcp_client.h"

namespace QvBidi::communications::mac {

namespace {

constexpr std::chrono::milliseconds kWriteWait{100};
constexpr std::chrono::milliseconds kReadWait{10000};

// The device identifier of the first printer in the Printer Port Monitor MIB.
constexpr const char* kDeviceIdOid = "1.3.6.1.4.1.2699.1.2.1.2.1.1.3.1";
constexpr uint32_t kSnmpTimeoutMs = 500;

}  // namespace

NetworkPort::NetworkPort(const std::string& host, uint16_t port)
    : client_(std::make_unique<qvr::platform::TcpClient>(host, port)) {}

NetworkPort::~NetworkPort() = default;

bool NetworkPort::Write(const uint8_t* data, std::size_t count) {
  if (!client_->waitWritable(kWriteWait)) throw TimeoutException("Timeout: not ready to write.");
  return client_->sendAll(data, count, linkDeadlines().writeStall) == count;
}

std::size_t NetworkPort::Read(uint8_t* buffer, std::size_t capacity, bool& ok) {
  std::size_t got = 0;
  auto wait = kReadWait;
  if (readDeadline_) {
    // Rounded up so that a deadline under a millisecond away still waits 1 ms rather than 0. For
    // example, 250.4 ms left waits 251 ms, 15 s left is clamped to 10 s, and a passed deadline
    // waits 0.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*readDeadline_ - std::chrono::steady_clock::now());
    wait = std::clamp(left, std::chrono::milliseconds(0), kReadWait);
  }
  // Only kData sets ok to true. A closed or failed connection falls through to ok false with 0
  // bytes.
  switch (client_->readSome(buffer, capacity, wait, got)) {
    case qvr::platform::TcpClient::Read::kTimedOut:
      throw TimeoutException("Timeout: no data to read.");
    case qvr::platform::TcpClient::Read::kData:
      ok = true;
      return got;
    case qvr::platform::TcpClient::Read::kClosed:
    case qvr::platform::TcpClient::Read::kFailed:
      break;
  }
  ok = false;
  return 0;
}

NetworkStream::NetworkStream(const std::string& host, uint16_t port) : port_(host, port) {}

bool NetworkStream::SendData(const uint8_t* data, std::size_t count) {
  return port_.Write(data, count);
}

std::size_t NetworkStream::RecieveData(std::vector<uint8_t>& buffer, bool& ok) {
  return port_.Read(buffer.data(), buffer.size(), ok);
}

NetworkConnector::NetworkConnector(std::string host) : host_(std::move(host)) {}

std::string NetworkConnector::GetIEEE1284DeviceID() {
  auto result = snmp::Snmp().Get(host_, snmp::Community(), kDeviceIdOid, kSnmpTimeoutMs);
  // A GET failure becomes an Error carrying its code; a value that is not an octet string gives an
  // empty identifier.
  if (const auto* code = std::get_if<ErrorCode>(&result)) throw Error(*code);
  const auto* text = std::get<GetResponse>(result).value.GetOctetString();
  return text != nullptr ? *text : std::string();
}

std::unique_ptr<Stream> NetworkConnector::OpenUsb() {
  throw std::logic_error("attempted to open USB for network printer");
}

std::unique_ptr<Stream> NetworkConnector::OpenNetwork(uint16_t port) {
  // Each call opens a new TCP connection to the same host.
  return std::make_unique<NetworkStream>(host_, port);
}

}  // namespace QvBidi::communications::mac
