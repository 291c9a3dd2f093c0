// A thin layer over one device controller that adds the retry of an open
// that finds the printer held by another client.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bidi/link/usb_device_controller.h"

namespace QvBidi::communications::mac {

class USBCommunicator {
 public:
  // Without a device controller: every operation fails.
  USBCommunicator() = default;
  // Creates the controller for the three texts.
  USBCommunicator(const std::string& vendorName, const std::string& modelName, const std::string& serialNumber);

  // Opens the device, retrying every 300 ms while it is held by another
  // client; returns kUsbExclusiveAccess once more than 3.0 s have passed.
  uint32_t openUSBDevice();
  void closeUSBDevice();
  // The identifier read while opening; none when no device matched.
  std::optional<std::string> getIEEE1284DeviceIDString() const;
  // Returns 0 when every byte was written, else a USB status (1 for null data).
  uint32_t writeOpenedDevice(const uint8_t* data, std::size_t count);
  // One read of the bulk IN pipe; size is the capacity in, the count out.
  uint32_t readPipeToBuffer(uint8_t* buffer, uint32_t& size);
  uint32_t maxPacketSize() const;

 private:
  std::unique_ptr<VNUSBDeviceController> mVNUSBDeviceController;
};

}  // namespace QvBidi::communications::mac
