// The USB layer on libusb-1.0: one context for the process, devices from
// its list with the active configuration read up front, and the statuses
// the printer link expects.
#include <libusb.h>

#include <atomic>
#include <climits>
#include <set>

#include "platform/usb_backend.h"

namespace qvr::platform {

namespace {

// Maps a libusb result to the USB layer's statuses: any non-negative result, such as a byte count,
// is success, five named errors get their own status, and every other error becomes kUsbFailed.
uint32_t statusOf(int result) {
  if (result >= 0) return kUsbSuccess;
  switch (result) {
    case LIBUSB_ERROR_BUSY:
      return kUsbExclusiveAccess;
    case LIBUSB_ERROR_TIMEOUT:
      return kUsbTimeout;
    case LIBUSB_ERROR_PIPE:
      return kUsbPipeStalled;
    case LIBUSB_ERROR_OVERFLOW:
      return kUsbOverrun;
    case LIBUSB_ERROR_NO_MEM:
      return kUsbNoMemory;
    default:
      return kUsbFailed;
  }
}

// Made once; null when libusb cannot start (no usbfs, as in containers).
libusb_context* context() {
  // The function-local static runs libusb_init only on the first call; a failed init is kept as
  // null, so later calls do not retry and devices() finds none.
  static libusb_context* const made = [] {
    libusb_context* ctx = nullptr;
    return libusb_init(&ctx) == 0 ? ctx : nullptr;
  }();
  return made;
}

class LibusbHandle : public UsbDeviceHandle {
 public:
  explicit LibusbHandle(libusb_device_handle* handle) : handle_(handle) {
    // Claiming detaches a bound kernel printer driver, releasing brings it
    // back, as the print system's own USB backend does.
    libusb_set_auto_detach_kernel_driver(handle_, 1);
  }
  ~LibusbHandle() override {
    // Interfaces still claimed are released before the close, which lets auto-detach give the
    // kernel driver back.
    for (const uint8_t number : claimed_) libusb_release_interface(handle_, number);
    libusb_close(handle_);
  }

  uint32_t controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                           uint16_t length, unsigned timeoutMs, uint32_t& transferred) override {
    const int result = libusb_control_transfer(handle_, requestType, request, value, index, data, length, timeoutMs);
    // A negative result is an error code, not a count, so transferred is 0 then.
    transferred = result > 0 ? static_cast<uint32_t>(result) : 0;
    return statusOf(result);
  }

  uint32_t claimInterface(uint8_t number) override {
    const int result = libusb_claim_interface(handle_, number);
    // Only a successful claim is recorded, so the destructor releases just what this handle holds.
    if (result == 0) claimed_.insert(number);
    return statusOf(result);
  }

  uint32_t releaseInterface(uint8_t number) override {
    // Releasing an interface this handle never claimed, or already released, fails without calling
    // libusb.
    if (claimed_.erase(number) == 0) return kUsbFailed;
    return statusOf(libusb_release_interface(handle_, number));
  }

  uint32_t setAltSetting(uint8_t number, uint8_t alternate) override {
    return statusOf(libusb_set_interface_alt_setting(handle_, number, alternate));
  }

  uint32_t bulkTransfer(uint8_t endpoint, uint8_t* data, uint32_t length, unsigned timeoutMs,
                        uint32_t& transferred) override {
    int moved = 0;
    // libusb takes an int length, so a request above INT_MAX is cut to INT_MAX and transferred
    // shows how much actually moved.
    const int request = static_cast<int>(length > INT_MAX ? INT_MAX : length);
    const int result = libusb_bulk_transfer(handle_, endpoint, data, request, &moved, timeoutMs);
    transferred = moved > 0 ? static_cast<uint32_t>(moved) : 0;
    // Bytes that came in before the time-out are data, not a failure.
    if (result == LIBUSB_ERROR_TIMEOUT && (endpoint & 0x80) != 0 && transferred > 0) return kUsbSuccess;
    // An OUT time-out stays kUsbTimeout even after partial progress; transferred still tells the
    // caller how far it got.
    return statusOf(result);
  }

  uint32_t clearHalt(uint8_t endpoint) override { return statusOf(libusb_clear_halt(handle_, endpoint)); }

 private:
  libusb_device_handle* handle_;
  std::set<uint8_t> claimed_;
};

// Location packs the bus number into the top byte and up to six hub ports below it, four bits
// each, so a port above 15 keeps only its low bits; bus 3 with ports 1 then 4 gives 0x03140000.
UsbDeviceInfo describe(libusb_device* device, const libusb_device_descriptor& descriptor) {
  UsbDeviceInfo info;
  info.vendor = descriptor.idVendor;
  info.product = descriptor.idProduct;
  info.serialIndex = descriptor.iSerialNumber;
  uint8_t ports[7] = {};
  // An error gives a negative depth, leaving only the bus number in location.
  const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
  info.location = uint32_t{libusb_get_bus_number(device)} << 24;
  for (int i = 0; i < depth && i < 6; ++i) info.location |= uint32_t{ports[i] & 0x0Fu} << (20 - 4 * i);

  libusb_config_descriptor* config = nullptr;
  // Without a readable active configuration the info keeps an empty interface list.
  if (libusb_get_active_config_descriptor(device, &config) != 0 || config == nullptr) return info;
  for (int i = 0; i < config->bNumInterfaces; ++i) {
    const libusb_interface& interface = config->interface[i];
    UsbInterfaceInfo entry;
    for (int a = 0; a < interface.num_altsetting; ++a) {
      const libusb_interface_descriptor& alt = interface.altsetting[a];
      // Every alternate setting names its interface, so the last one read sets entry.number.
      entry.number = alt.bInterfaceNumber;
      UsbAltSettingInfo setting{
          alt.bAlternateSetting, alt.bInterfaceClass, alt.bInterfaceSubClass, alt.bInterfaceProtocol, {}};
      for (int e = 0; e < alt.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& endpoint = alt.endpoint[e];
        // The transfer type is the low two bits of bmAttributes and the packet size the low eleven
        // bits of wMaxPacketSize; the bits above, extra transactions per microframe, are dropped.
        setting.endpoints.push_back({endpoint.bEndpointAddress,
                                     static_cast<UsbTransferType>(endpoint.bmAttributes & 0x03),
                                     static_cast<uint16_t>(endpoint.wMaxPacketSize & 0x07FF)});
      }
      entry.altSettings.push_back(std::move(setting));
    }
    // An interface without alternate settings is left out of the list.
    if (!entry.altSettings.empty()) info.interfaces.push_back(std::move(entry));
  }
  libusb_free_config_descriptor(config);
  return info;
}

class LibusbDevice : public UsbDevice {
 public:
  // Takes its own reference, so the device stays valid after devices() frees the list; the
  // destructor drops that reference.
  LibusbDevice(libusb_device* device, UsbDeviceInfo info)
      : device_(libusb_ref_device(device)), info_(std::move(info)) {}
  ~LibusbDevice() override { libusb_unref_device(device_); }

  const UsbDeviceInfo& info() const override { return info_; }

  std::unique_ptr<UsbDeviceHandle> open(uint32_t& status) override {
    libusb_device_handle* handle = nullptr;
    const int result = libusb_open(device_, &handle);
    status = statusOf(result);
    if (result != 0 || handle == nullptr) {
      // A zero result that still yields no handle is reported as kUsbFailed, never as success.
      if (status == kUsbSuccess) status = kUsbFailed;
      return nullptr;
    }
    return std::make_unique<LibusbHandle>(handle);
  }

 private:
  libusb_device* device_;
  UsbDeviceInfo info_;
};

class LibusbBackend : public UsbBackend {
 public:
  std::vector<std::unique_ptr<UsbDevice>> devices() override {
    std::vector<std::unique_ptr<UsbDevice>> found;
    libusb_context* ctx = context();
    if (ctx == nullptr) return found;
    libusb_device** list = nullptr;
    // A negative count (an error) skips the loop, and the empty list is returned.
    const ssize_t count = libusb_get_device_list(ctx, &list);
    for (ssize_t i = 0; i < count; ++i) {
      libusb_device_descriptor descriptor{};
      // A device whose descriptor cannot be read is skipped and left out of the result.
      if (libusb_get_device_descriptor(list[i], &descriptor) != 0) continue;
      found.push_back(std::make_unique<LibusbDevice>(list[i], describe(list[i], descriptor)));
    }
    // Freeing with unref set drops the list's references; each LibusbDevice keeps its own.
    if (list != nullptr) libusb_free_device_list(list, 1);
    return found;
  }
};

// Null means no test backend; the release store in setUsbBackend pairs with the acquire load in
// usbBackend.
std::atomic<UsbBackend*> installed{nullptr};

}  // namespace

UsbBackend& usbBackend() {
  // The libusb backend is built on first use and lives until the process ends, so falling back
  // after a test backend is removed returns the same object.
  static LibusbBackend libusb;
  UsbBackend* backend = installed.load(std::memory_order_acquire);
  return backend != nullptr ? *backend : libusb;
}

void setUsbBackend(UsbBackend* backend) {
  installed.store(backend, std::memory_order_release);
}

}  // namespace qvr::platform
