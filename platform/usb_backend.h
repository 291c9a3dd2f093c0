// The USB bus as the printer link sees it: enumeration of the attached
// devices with their active configuration, and an open device's control,
// interface and bulk operations. The Linux implementation runs on libusb;
// tests install a scripted fake beside it. Every operation returns one of the
// statuses below and never throws.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace qvr::platform {

// Statuses of the USB layer; the layers above compare against these values.
inline constexpr uint32_t kUsbSuccess = 0;
inline constexpr uint32_t kUsbBadArgument = 0xE00002C2;      // also: a write that kept failing
inline constexpr uint32_t kUsbNoMemory = 0xE00002BD;         // the kernel's transfer memory is used up
inline constexpr uint32_t kUsbExclusiveAccess = 0xE00002C5;  // held by another client
inline constexpr uint32_t kUsbUnderrun = 0xE00002E7;
inline constexpr uint32_t kUsbOverrun = 0xE00002E8;
inline constexpr uint32_t kUsbNotAString = 0xE00002E9;  // a string descriptor of another type
inline constexpr uint32_t kUsbPipeStalled = 0xE000404F;
inline constexpr uint32_t kUsbTimeout = 0xE0004051;  // a transfer that got no data in time
inline constexpr uint32_t kUsbFailed = 0xFFFFFFFF;   // no device, no access, anything else

enum class UsbTransferType : uint8_t { Control = 0, Isochronous = 1, Bulk = 2, Interrupt = 3 };

struct UsbEndpointInfo {
  uint8_t address = 0;  // bit 7 set: IN
  UsbTransferType type = UsbTransferType::Bulk;
  uint16_t maxPacketSize = 0;
};

struct UsbAltSettingInfo {
  uint8_t alternate = 0;
  uint8_t interfaceClass = 0;
  uint8_t interfaceSubClass = 0;
  uint8_t interfaceProtocol = 0;
  std::vector<UsbEndpointInfo> endpoints;
};

// One interface of the active configuration with its alternate settings.
struct UsbInterfaceInfo {
  uint8_t number = 0;
  std::vector<UsbAltSettingInfo> altSettings;
};

struct UsbDeviceInfo {
  uint16_t vendor = 0;
  uint16_t product = 0;
  uint32_t location = 0;                     // bus << 24, then one nibble per hub port
  uint8_t serialIndex = 0;                   // 0: the device has no serial string
  std::vector<UsbInterfaceInfo> interfaces;  // empty when the configuration cannot be read
};

// An open device. Destruction releases what is claimed and closes it.
class UsbDeviceHandle {
 public:
  virtual ~UsbDeviceHandle() = default;
  // A control transfer on the default pipe; data holds length bytes (in or
  // out by requestType's bit 7). transferred is set to the count moved.
  virtual uint32_t controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                                   uint16_t length, unsigned timeoutMs, uint32_t& transferred) = 0;
  // Exclusive access to an interface (a bound kernel driver is detached and
  // comes back on release); kUsbExclusiveAccess when another client holds it.
  virtual uint32_t claimInterface(uint8_t number) = 0;
  virtual uint32_t releaseInterface(uint8_t number) = 0;
  // Selects an alternate setting of a claimed interface (SET_INTERFACE).
  virtual uint32_t setAltSetting(uint8_t number, uint8_t alternate) = 0;
  // A bulk transfer in the endpoint's direction; transferred is the count
  // moved, also when the status is a time-out or an error. An IN transfer
  // that timed out after some bytes arrived reports them with kUsbSuccess.
  virtual uint32_t bulkTransfer(uint8_t endpoint, uint8_t* data, uint32_t length, unsigned timeoutMs,
                                uint32_t& transferred) = 0;
  // Clears an endpoint's halt on the device and the host's side of the pipe.
  virtual uint32_t clearHalt(uint8_t endpoint) = 0;
};

// One attached device as enumerated.
class UsbDevice {
 public:
  virtual ~UsbDevice() = default;
  virtual const UsbDeviceInfo& info() const = 0;
  // Returns the open device, or null with status set (no access: kUsbFailed).
  virtual std::unique_ptr<UsbDeviceHandle> open(uint32_t& status) = 0;
};

class UsbBackend {
 public:
  virtual ~UsbBackend() = default;
  // Returns the attached devices in the bus's order; empty without a bus.
  virtual std::vector<std::unique_ptr<UsbDevice>> devices() = 0;
};

// Returns the backend in use: libusb unless a test installed another. The
// reference stays valid for the life of the process.
UsbBackend& usbBackend();

// Installs a backend for tests (null restores libusb). The caller keeps
// ownership and must outlive its use.
void setUsbBackend(UsbBackend* backend);

}  // namespace qvr::platform
