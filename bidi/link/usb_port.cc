/*
 * Wraps one USBCommunicator behind a private Impl: the constructor opens the printer and turns
 * only an exclusive-access result into UsbPortBusyException, the destructor closes it, and writes,
 * reads and queries pass straight to the communicator. Read retries timed-out reads at a fixed
 * pace before throwing. UsbStream owns one UsbPort and forwards its send and receive calls to it.
 */
#include "bidi/link/usb_port.h"

#include <chrono>
#include <cstdint>

#include "bidi/link/error.h"
#include "bidi/link/usb_clock.h"
#include "bidi/link/usb_communicator.h"

namespace QvBidi::communications::mac {

namespace {
// Six tries, each padded to 500 ms from its start, give roughly 3 s of timed-out reads before Read
// throws.
constexpr int kReadTries = 6;
constexpr auto kReadPace = std::chrono::milliseconds(500);
}  // namespace

struct UsbPort::Impl {
  std::shared_ptr<USBCommunicator> communicator;
};

UsbPort::UsbPort(const std::string& vendor, const std::string& model, const std::string& serial)
    : impl_(std::make_unique<Impl>()) {
  impl_->communicator = std::make_shared<USBCommunicator>(vendor, model, serial);
  // Any result but busy leaves the port inert: its exchange then ends as an
  // incorrect response for lack of a reply.
  if (impl_->communicator->openUSBDevice() == qvr::platform::kUsbExclusiveAccess) throw UsbPortBusyException();
}

UsbPort::~UsbPort() {
  impl_->communicator->closeUSBDevice();
}

bool UsbPort::Write(const uint8_t* data, std::size_t count) {
  return impl_->communicator->writeOpenedDevice(data, count) == qvr::platform::kUsbSuccess;
}

std::size_t UsbPort::Read(uint8_t* buffer, std::size_t capacity, bool& ok) {
  // The communicator takes a 32-bit size, so larger capacities are clamped to UINT32_MAX.
  const uint32_t limit = capacity > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(capacity);
  for (int attempt = 0; attempt < kReadTries; ++attempt) {
    // The deadline is set before the read, so the pause after a timeout only fills what is left of
    // the 500 ms slot.
    const auto paced = usbNow() + kReadPace;
    // size is reset each try because the read replaces it with the count read.
    uint32_t size = limit;
    const uint32_t result = impl_->communicator->readPipeToBuffer(buffer, size);
    if (result == qvr::platform::kUsbTimeout) {
      usbSleep(paced - usbNow());
      continue;
    }
    // Any result but a timeout ends the loop; a failure clears ok but still returns the count the
    // read reported.
    ok = result == qvr::platform::kUsbSuccess;
    return size;
  }
  throw TimeoutException("Timeout: no data to read.");
}

std::string UsbPort::GetIEEE1284DeviceID() const {
  auto id = impl_->communicator->getIEEE1284DeviceIDString();
  if (!id) throw Error::UnsupportedPrinter(nullptr);
  return std::move(*id);
}

std::size_t UsbPort::MaxPacketSize() const {
  return impl_->communicator->maxPacketSize();
}

UsbStream::UsbStream(const std::string& vendor, const std::string& model, const std::string& serial)
    : port_(vendor, model, serial) {}

bool UsbStream::SendData(const uint8_t* data, std::size_t count) {
  return port_.Write(data, count);
}

std::size_t UsbStream::RecieveData(std::vector<uint8_t>& buffer, bool& ok) {
  ok = true;
  // Reads up to the vector's current size, not its capacity, and the vector is not resized to the
  // count returned.
  return port_.Read(buffer.data(), buffer.size(), ok);
}

}  // namespace QvBidi::communications::mac
