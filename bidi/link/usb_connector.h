// The connector of a USB print queue: each stream or identifier request
// opens the printer of the queue's model and serial anew. A queue whose URI
// names no serial fails with UnsupportedPrinter (1002).
#pragma once

#include "bidi/link/connector.h"

namespace QvBidi::communications::mac {

class UsbConnector : public Connector {
 public:
  // hasSerial: the device URI had a query to take the serial from.
  UsbConnector(std::string vendor, std::string model, std::string serial, bool hasSerial);

  // Opens a port, asks it and closes it again: Error 1002 without an
  // identifier; a busy device reaches the caller as UsbPortBusyException.
  std::string GetIEEE1284DeviceID() override;
  // A new USB stream; the connector then knows the packet size.
  std::unique_ptr<Stream> OpenUsb() override;
  // Throws std::logic_error: a USB printer has no network stream.
  std::unique_ptr<Stream> OpenNetwork(uint16_t port) override;
  bool IsConnected() override { return true; }
  uint32_t Interface() const override { return kInterfaceUsb; }
  std::size_t MaxPacketSize() override { return maxPacketSize_; }

  const std::string& Vendor() const { return vendor_; }
  const std::string& Model() const { return model_; }
  const std::string& Serial() const { return serial_; }
  bool HasSerial() const { return hasSerial_; }

 private:
  std::string vendor_;
  std::string model_;
  std::string serial_;
  bool hasSerial_;
  std::size_t maxPacketSize_ = 0;
};

}  // namespace QvBidi::communications::mac
