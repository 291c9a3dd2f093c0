// Printers, connectors and streams: a Printer names a printer and makes a
// fresh Connector for every operation; the connector opens a Stream (USB or
// TCP) on which the clients write requests and read answers.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QvBidi {
namespace communications {

// A byte stream to one printer; destruction closes the transport.
class Stream {
 public:
  virtual ~Stream() = default;
  // Returns true when every byte was sent.
  virtual bool SendData(const uint8_t* data, std::size_t count) = 0;
  // Reads at most buffer.size() bytes into the buffer's start and returns
  // how many; ok becomes false when the read failed or the peer closed.
  // The buffer's size is not changed.
  virtual std::size_t RecieveData(std::vector<uint8_t>& buffer, bool& ok) = 0;
  // Later reads wait for bytes no later than deadline, then raise the
  // stream's time-out. Streams with read pacing of their own ignore it.
  virtual void SetReadDeadline(std::chrono::steady_clock::time_point) {}
};

enum : uint32_t { kInterfaceUsb = 0, kInterfaceNetwork = 1 };

// One connection to one printer, made per operation.
class Connector {
 public:
  virtual ~Connector() = default;
  virtual std::string GetIEEE1284DeviceID() = 0;
  virtual std::unique_ptr<Stream> OpenUsb() = 0;
  virtual std::unique_ptr<Stream> OpenNetwork(uint16_t port) = 0;
  virtual bool IsConnected() = 0;
  // 0 for USB, 1 for the network.
  virtual uint32_t Interface() const = 0;
  // The USB endpoint's packet size, 0 when not known.
  virtual std::size_t MaxPacketSize() = 0;
};

// The connector of the print queue with this display name (looked up anew on
// every call); Error 1001 when there is none.
std::unique_ptr<Connector> CreateConnector(std::string_view queueName);
// A network connector for the host text as given, without any lookup.
std::unique_ptr<Connector> CreateConnectorFromNetworkAddress(std::string_view address);
// The driver model code of a queue: "QVR2xx" for every name.
std::string GetDriverModelCode(std::string_view queueName);

namespace pal {
std::unique_ptr<Connector> CreateConnector(std::string_view queueName);
std::unique_ptr<Connector> CreateConnectorFromNetworkAddress(std::string_view address);
std::string GetDriverModelCode(std::string_view queueName);
}  // namespace pal

}  // namespace communications

class Printer {
 public:
  virtual ~Printer() = default;
  // The print-queue name; empty for a printer given by network address.
  virtual const std::optional<std::string>& PrinterName() const = 0;
  // A new connector for one exchange, on every call.
  virtual std::unique_ptr<communications::Connector> CreateConnector() const = 0;
};

class SystemPrinter : public Printer {
 public:
  using Factory = std::function<std::unique_ptr<communications::Connector>()>;

  SystemPrinter(std::string name, Factory factory);
  explicit SystemPrinter(Factory factory);

  // A printer for a print queue; no lookup until a connector is made.
  static std::unique_ptr<Printer> FromName(std::string_view name);
  // A nameless printer reached at a host name or address.
  static std::unique_ptr<Printer> FromNetworkAddress(std::string_view address);

  const std::optional<std::string>& PrinterName() const override { return name_; }
  // Calls the factory (an empty one throws std::bad_function_call).
  std::unique_ptr<communications::Connector> CreateConnector() const override { return factory_(); }

 private:
  std::optional<std::string> name_;
  Factory factory_;
};

}  // namespace QvBidi
