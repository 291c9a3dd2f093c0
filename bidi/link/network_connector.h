// The network side of a printer: TCP streams to the job port (48000) and the
// control port (48001), and the device identifier over SNMP.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "bidi/link/connector.h"

namespace qvr::platform {
class TcpClient;
}

namespace QvBidi::communications::mac {

// One TCP connection, opened on construction in the background.
class NetworkPort {
 public:
  NetworkPort(const std::string& host, uint16_t port);
  ~NetworkPort();

  // Waits about 100 ms for the connection to take bytes (else
  // TimeoutException "Timeout: not ready to write."), then sends. Returns
  // true when every byte went out, false when a send failed or the printer
  // took no byte for the write stall limit; 0 bytes send nothing.
  bool Write(const uint8_t* data, std::size_t count);
  // Waits about 10 s for bytes, never past the read deadline (else
  // TimeoutException "Timeout: no data to read."), then makes one read of at
  // most capacity. A closed or failed connection gives 0 with ok false.
  std::size_t Read(uint8_t* buffer, std::size_t capacity, bool& ok);
  void SetReadDeadline(std::chrono::steady_clock::time_point deadline) { readDeadline_ = deadline; }

 private:
  std::unique_ptr<qvr::platform::TcpClient> client_;
  std::optional<std::chrono::steady_clock::time_point> readDeadline_;
};

class NetworkStream : public Stream {
 public:
  NetworkStream(const std::string& host, uint16_t port);
  bool SendData(const uint8_t* data, std::size_t count) override;
  std::size_t RecieveData(std::vector<uint8_t>& buffer, bool& ok) override;
  void SetReadDeadline(std::chrono::steady_clock::time_point deadline) override { port_.SetReadDeadline(deadline); }

 private:
  NetworkPort port_;
};

class NetworkConnector : public Connector {
 public:
  explicit NetworkConnector(std::string host);

  // SNMP GET of the device identifier; Error with the GET's code.
  std::string GetIEEE1284DeviceID() override;
  // Throws std::logic_error: a network printer has no USB stream.
  std::unique_ptr<Stream> OpenUsb() override;
  std::unique_ptr<Stream> OpenNetwork(uint16_t port) override;
  bool IsConnected() override { return true; }
  uint32_t Interface() const override { return kInterfaceNetwork; }
  std::size_t MaxPacketSize() override { return 0; }

  const std::string& Host() const { return host_; }

 private:
  std::string host_;
};

}  // namespace QvBidi::communications::mac
