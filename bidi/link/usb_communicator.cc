/*
 * Wraps one VNUSBDeviceController and turns its absence into a failure status on every call, so a
 * default-built communicator fails rather than crashes. Only opening adds behaviour: a device held
 * exclusively by another client is tried again until the retry limit.
 */
#include "bidi/link/usb_communicator.h"

#include <chrono>
#include <cstdint>

#include "bidi/link/usb_clock.h"

namespace QvBidi::communications::mac {

namespace {
constexpr auto kBusyRetryLimit = std::chrono::milliseconds(3000);
constexpr auto kBusyRetryPause = std::chrono::milliseconds(300);
}  // namespace

USBCommunicator::USBCommunicator(const std::string& vendorName, const std::string& modelName,
                                 const std::string& serialNumber)
    : mVNUSBDeviceController(std::make_unique<VNUSBDeviceController>(vendorName, modelName, serialNumber)) {}

uint32_t USBCommunicator::openUSBDevice() {
  if (!mVNUSBDeviceController) return qvr::platform::kUsbFailed;
  const auto start = usbNow();
  while (true) {
    const uint32_t result = mVNUSBDeviceController->openUSBDevice();
    if (result != qvr::platform::kUsbExclusiveAccess) return result;
    // When each try is instant, tries run at 0, 300, …, 3300 ms: at 3000 ms the elapsed time is
    // not more than the limit, so the try at 3300 ms returns the busy status.
    if (usbNow() - start > kBusyRetryLimit) return result;
    usbSleep(kBusyRetryPause);
  }
}

void USBCommunicator::closeUSBDevice() {
  if (mVNUSBDeviceController) mVNUSBDeviceController->closeUSBDevice();
}

std::optional<std::string> USBCommunicator::getIEEE1284DeviceIDString() const {
  if (!mVNUSBDeviceController) return std::nullopt;
  return mVNUSBDeviceController->IEEE1284DeviceID();
}

uint32_t USBCommunicator::writeOpenedDevice(const uint8_t* data, std::size_t count) {
  // Null data is accepted only for an empty write.
  if (data == nullptr && count != 0) return 1;
  if (!mVNUSBDeviceController) return qvr::platform::kUsbFailed;
  // The count travels as 32 bits; a larger one would be cut short unseen.
  if (count > UINT32_MAX) return qvr::platform::kUsbBadArgument;
  // The controller's write ignores the two trailing arguments and retries for up to 3 s on its
  // own.
  return mVNUSBDeviceController->writePipeWithBuffer(data, static_cast<uint32_t>(count), 3, 3);
}

uint32_t USBCommunicator::readPipeToBuffer(uint8_t* buffer, uint32_t& size) {
  if (!mVNUSBDeviceController) {
    size = 0;
    return qvr::platform::kUsbFailed;
  }
  return mVNUSBDeviceController->readPipeToBuffer(buffer, size);
}

uint32_t USBCommunicator::maxPacketSize() const {
  return mVNUSBDeviceController ? mVNUSBDeviceController->maxPacketSize() : 0;
}

}  // namespace QvBidi::communications::mac
