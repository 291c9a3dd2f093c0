// The connector of a USB print queue. The USB transport itself is not here
// yet: opening a stream or asking the device identifier fails with
// UnsupportedPrinter (1002), as it does for a queue whose URI names no serial.
#pragma once

#include "bidi/link/connector.h"

namespace QvBidi::communications::mac {

class UsbConnector : public Connector {
 public:
  // hasSerial: the device URI had a query to take the serial from.
  UsbConnector(std::string vendor, std::string model, std::string serial, bool hasSerial);

  std::string GetIEEE1284DeviceID() override;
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
