#include "bidi/link/usb_connector.h"

#include <stdexcept>

#include "bidi/link/error.h"
#include "bidi/link/usb_port.h"

namespace QvBidi::communications::mac {

UsbConnector::UsbConnector(std::string vendor, std::string model, std::string serial, bool hasSerial)
    : vendor_(std::move(vendor)), model_(std::move(model)), serial_(std::move(serial)), hasSerial_(hasSerial) {}

// A URI without a serial query cannot select a device: such a queue fails
// before any device is looked at.
std::string UsbConnector::GetIEEE1284DeviceID() {
  if (!hasSerial_) throw Error::UnsupportedPrinter(nullptr);
  const UsbPort port(vendor_, model_, serial_);
  return port.GetIEEE1284DeviceID();
}

std::unique_ptr<Stream> UsbConnector::OpenUsb() {
  if (!hasSerial_) throw Error::UnsupportedPrinter(nullptr);
  auto stream = std::make_unique<UsbStream>(vendor_, model_, serial_);
  maxPacketSize_ = stream->MaxPacketSize();
  return stream;
}

std::unique_ptr<Stream> UsbConnector::OpenNetwork(uint16_t) {
  throw std::logic_error("attempted to open the network for USB printer");
}

}  // namespace QvBidi::communications::mac
