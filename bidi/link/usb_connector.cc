#include "bidi/link/usb_connector.h"

#include <stdexcept>

#include "bidi/link/error.h"

namespace QvBidi::communications::mac {

UsbConnector::UsbConnector(std::string vendor, std::string model, std::string serial, bool hasSerial)
    : vendor_(std::move(vendor)), model_(std::move(model)), serial_(std::move(serial)), hasSerial_(hasSerial) {}

std::string UsbConnector::GetIEEE1284DeviceID() {
  throw Error::UnsupportedPrinter(nullptr);
}

std::unique_ptr<Stream> UsbConnector::OpenUsb() {
  throw Error::UnsupportedPrinter(nullptr);
}

std::unique_ptr<Stream> UsbConnector::OpenNetwork(uint16_t) {
  throw std::logic_error("attempted to open the network for USB printer");
}

}  // namespace QvBidi::communications::mac
