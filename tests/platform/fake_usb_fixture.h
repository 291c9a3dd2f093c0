// A scripted USB bus for tests, installed with qvr::platform::setUsbBackend
// (install() does it and the destructor undoes it). The script gives the
// devices with their interfaces, string descriptors, identifier replies,
// busy claims, a stalling GET_INTERFACE and per-call bulk results; a relay
// device carries its bulk pipes over a Unix stream socket to the printer
// emulator. Every control and bulk transfer is recorded.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/usb_backend.h"

namespace qvr::test {

// The kernel's cap on the buffer memory of the USB transfers in flight (16
// MiB by default): a bulk transfer longer than this fails with kUsbNoMemory
// without reaching the device (1 ms passes on the fake clock).
inline constexpr uint32_t kFakeUsbfsMemory = uint32_t{16} << 20;

// The result of one scripted bulk call.
struct FakeUsbResult {
  uint32_t status = platform::kUsbSuccess;
  // Bytes moved; default: the whole request (OUT) or the data (IN).
  std::optional<uint32_t> count;
  std::vector<uint8_t> data;  // IN: the bytes delivered
  // The time the call takes, told to passTime; default: the call's
  // time-out for kUsbTimeout, else none.
  std::optional<std::chrono::milliseconds> spend;
};

// A string descriptor as the device answers it: its raw bytes, or a failure.
struct FakeUsbString {
  std::vector<uint8_t> bytes;
  uint32_t status = platform::kUsbSuccess;
};

struct FakeUsbDevice {
  platform::UsbDeviceInfo info;
  std::map<uint8_t, FakeUsbString> strings;  // by index; a missing one stalls
  // The raw GET_DEVICE_ID reply (length field included); none: the request fails.
  std::optional<std::vector<uint8_t>> deviceIdReply;
  bool openFails = false;
  int busyClaims = 0;                                 // claims refused as busy before one succeeds; -1: always
  std::chrono::steady_clock::time_point busyUntil{};  // claims before this (by clock) are busy
  bool stallGetInterface = false;
  uint8_t alternateAtClaim = 0;       // what GET_INTERFACE reports until a setting is selected
  std::deque<FakeUsbResult> bulkOut;  // popped per call; empty: every byte is taken
  std::deque<FakeUsbResult> bulkIn;   // popped per call; empty: a time-out with no data
  std::string relayPath;              // not empty: the bulk pipes go to this socket
};

// One recorded call.
struct FakeUsbTransfer {
  enum Kind { Open, Close, Control, Claim, Release, SetAlt, BulkOut, BulkIn, ClearHalt } kind;
  std::size_t device = 0;
  uint8_t requestType = 0;
  uint8_t request = 0;
  uint16_t value = 0;  // control value; the interface's alternate for SetAlt
  uint16_t index = 0;  // control index; the interface number for Claim, Release, SetAlt
  uint32_t length = 0;
  uint8_t endpoint = 0;
  uint32_t status = 0;
  std::vector<uint8_t> data;  // OUT: the bytes taken; IN: the bytes delivered
};

// A descriptor of type 3 holding the UTF-16 code units of text.
std::vector<uint8_t> usbStringDescriptor(const std::u16string& text);
// A GET_DEVICE_ID reply: the big-endian length (counting itself), then id.
std::vector<uint8_t> deviceIdReply(const std::string& id);
// A printer: class 7/1/2 interface 0, bulk OUT 0x01 and IN 0x82 of 512
// bytes, vendor 0x3F0A product 0x7001, the identifier and the serial at
// string index 3.
FakeUsbDevice printerDevice(const std::string& deviceId, const std::u16string& serial);
// printerDevice whose bulk pipes are a connection to socketPath, one per
// claimed interface.
FakeUsbDevice relayDevice(const std::string& socketPath, const std::string& deviceId, const std::u16string& serial);

class FakeUsbBackend : public platform::UsbBackend {
 public:
  explicit FakeUsbBackend(std::vector<FakeUsbDevice> devices = {});
  ~FakeUsbBackend() override;
  FakeUsbBackend(const FakeUsbBackend&) = delete;
  FakeUsbBackend& operator=(const FakeUsbBackend&) = delete;

  // Makes this the process's USB backend until destruction.
  void install();

  std::vector<std::unique_ptr<platform::UsbDevice>> devices() override;

  // Script access; not while another thread uses the bus.
  FakeUsbDevice& device(std::size_t index) { return devices_.at(index); }
  std::vector<FakeUsbTransfer> transfers() const;
  std::vector<FakeUsbTransfer> transfers(FakeUsbTransfer::Kind kind) const;
  // The bytes the device's bulk OUT pipe took, in order.
  std::vector<uint8_t> bulkOutBytes(std::size_t device) const;

  // Told of the time each scripted call takes (a fake clock advances).
  std::function<void(std::chrono::steady_clock::duration)> passTime;
  // The time busyUntil is compared with.
  std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };

 private:
  class Device;
  class Handle;
  friend class Device;
  friend class Handle;

  void record(FakeUsbTransfer transfer);

  mutable std::mutex mutex_;
  std::vector<FakeUsbDevice> devices_;
  std::vector<FakeUsbTransfer> transfers_;
  // (device, interface) -> the handle holding the claim.
  std::map<std::pair<std::size_t, uint8_t>, const void*> claims_;
  bool installed_ = false;
};

}  // namespace qvr::test
