/*
 * Implements the scripted USB bus: devices() wraps each scripted FakeUsbDevice in a Device,
 * Device::open hands out a Handle, and the Handle answers control, claim, release,
 * alternate-setting and bulk calls from the script kept in the backend. The script, the claims
 * keyed by device and interface number, and the call log sit in the backend behind one mutex.
 * Methods lock it to read or change them and unlock before logging through record(), which locks
 * it again. Relay devices open one Unix socket per claimed interface and carry bulk data over it.
 */
#include "platform/fake_usb_fixture.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace qvr::test {

using platform::kUsbExclusiveAccess;
using platform::kUsbFailed;
using platform::kUsbPipeStalled;
using platform::kUsbSuccess;
using platform::kUsbTimeout;

std::vector<uint8_t> usbStringDescriptor(const std::u16string& text) {
  // The length byte counts the two header bytes plus two per code unit, and each unit is stored
  // low byte first: u"AB" gives 6, 3, 'A', 0, 'B', 0.
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(2 + 2 * text.size()), 3};
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

std::vector<uint8_t> deviceIdReply(const std::string& id) {
  // The two-byte length counts itself: "MFG:X;" gives 8, stored as 0, 8 before the text.
  const std::size_t length = id.size() + 2;
  std::vector<uint8_t> bytes(length);
  bytes[0] = static_cast<uint8_t>(length >> 8);
  bytes[1] = static_cast<uint8_t>(length & 0xFF);
  std::copy(id.begin(), id.end(), bytes.begin() + 2);
  return bytes;
}

FakeUsbDevice printerDevice(const std::string& deviceId, const std::u16string& serial) {
  FakeUsbDevice device;
  device.info.vendor = 0x3F0A;
  device.info.product = 0x7001;
  device.info.location = 0x01100000;
  device.info.serialIndex = 3;
  device.info.interfaces = {
      {0,
       {{0, 7, 1, 2, {{0x01, platform::UsbTransferType::Bulk, 512}, {0x82, platform::UsbTransferType::Bulk, 512}}}}}};
  // Index 3 matches serialIndex, so a string request for the serial finds this descriptor.
  device.strings[3] = {usbStringDescriptor(serial), kUsbSuccess};
  device.deviceIdReply = deviceIdReply(deviceId);
  return device;
}

FakeUsbDevice relayDevice(const std::string& socketPath, const std::string& deviceId, const std::u16string& serial) {
  FakeUsbDevice device = printerDevice(deviceId, serial);
  device.relayPath = socketPath;
  return device;
}

namespace {

int connectUnix(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must fit sun_path together with its terminating zero, which the memcpy below copies.
  if (path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

FakeUsbTransfer entry(FakeUsbTransfer::Kind kind, std::size_t device) {
  // Value-initialised, so every field a caller does not set is logged as zero or empty.
  FakeUsbTransfer transfer{};
  transfer.kind = kind;
  transfer.device = device;
  return transfer;
}

bool hasAlt(const platform::UsbDeviceInfo& info, uint8_t number, uint8_t alternate) {
  for (const auto& interface : info.interfaces) {
    if (interface.number != number) continue;
    for (const auto& alt : interface.altSettings) {
      if (alt.alternate == alternate) return true;
    }
  }
  return false;
}

}  // namespace

class FakeUsbBackend::Handle : public platform::UsbDeviceHandle {
 public:
  Handle(FakeUsbBackend& bus, std::size_t device) : bus_(bus), device_(device) {}

  ~Handle() override {
    {
      // The lock is released before record(), which locks the same non-recursive mutex.
      std::lock_guard lock(bus_.mutex_);
      // Drops every claim this handle still holds, so another handle can claim those interfaces
      // afterwards.
      for (auto it = bus_.claims_.begin(); it != bus_.claims_.end();) {
        if (it->second == this) {
          it = bus_.claims_.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (auto& [number, fd] : relays_) close(fd);
    bus_.record(entry(FakeUsbTransfer::Close, device_));
  }

  // Three requests are answered from the script: 0xA1/0 (GET_DEVICE_ID), 0x80/6 for a string
  // descriptor whose index is the low byte of value, and 0x81/0x0A (GET_INTERFACE), which reports
  // this handle's alternate for the interface in index, 0 if it was never claimed or set. Any
  // other request succeeds with no reply. The time-out argument is ignored.
  uint32_t controlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                           uint16_t length, unsigned, uint32_t& transferred) override {
    transferred = 0;
    uint32_t status = kUsbSuccess;
    std::vector<uint8_t> reply;
    {
      std::lock_guard lock(bus_.mutex_);
      FakeUsbDevice& device = bus_.devices_[device_];
      if (requestType == 0xA1 && request == 0) {
        if (device.deviceIdReply) {
          reply = *device.deviceIdReply;
        } else {
          status = kUsbFailed;
        }
      } else if (requestType == 0x80 && request == 6 && (value >> 8) == 3) {
        const auto found = device.strings.find(static_cast<uint8_t>(value & 0xFF));
        if (found == device.strings.end()) {
          status = kUsbPipeStalled;
        } else {
          status = found->second.status;
          reply = found->second.bytes;
        }
      } else if (requestType == 0x81 && request == 0x0A) {
        if (device.stallGetInterface) {
          status = kUsbPipeStalled;
        } else {
          reply = {alternates_[static_cast<uint8_t>(index)]};
        }
      }
    }
    // Only device-to-host requests (bit 7 of requestType) return data, cut to the caller's length:
    // an 8-byte reply read with length 4 moves 4 bytes.
    if (status == kUsbSuccess && (requestType & 0x80) != 0) {
      transferred = static_cast<uint32_t>(std::min<std::size_t>(reply.size(), length));
      std::copy_n(reply.begin(), transferred, data);
    }
    auto record = entry(FakeUsbTransfer::Control, device_);
    record.requestType = requestType;
    record.request = request;
    record.value = value;
    record.index = index;
    record.length = length;
    record.status = status;
    // The log keeps the bytes delivered for IN requests and the caller's whole buffer for OUT
    // ones.
    record.data.assign(data, data + ((requestType & 0x80) != 0 ? transferred : length));
    bus_.record(std::move(record));
    return status;
  }

  // Checks run in order: an interface with neither alternate 0 nor 1 fails; a busyClaims of -1 or
  // a clock before busyUntil is refused as busy; a positive busyClaims is counted down by one
  // refusal each, so 2 means two refusals, then success; a claim held by another handle is
  // refused, while the same handle may claim again.
  uint32_t claimInterface(uint8_t number) override {
    uint32_t status = kUsbSuccess;
    std::string relay;
    uint8_t alternate = 0;
    {
      std::lock_guard lock(bus_.mutex_);
      FakeUsbDevice& device = bus_.devices_[device_];
      alternate = device.alternateAtClaim;
      const auto key = std::make_pair(device_, number);
      if (!hasAlt(device.info, number, 0) && !hasAlt(device.info, number, 1)) {
        status = kUsbFailed;
      } else if (device.busyClaims < 0 || bus_.clock() < device.busyUntil) {
        status = kUsbExclusiveAccess;
      } else if (device.busyClaims > 0) {
        --device.busyClaims;
        status = kUsbExclusiveAccess;
      } else if (bus_.claims_.count(key) != 0 && bus_.claims_[key] != this) {
        status = kUsbExclusiveAccess;
      } else {
        bus_.claims_[key] = this;
        relay = device.relayPath;
      }
    }
    // The relay connects outside the lock; if it fails, the fresh claim is withdrawn and the claim
    // fails.
    if (status == kUsbSuccess && !relay.empty()) {
      const int fd = connectUnix(relay);
      if (fd < 0) {
        std::lock_guard lock(bus_.mutex_);
        bus_.claims_.erase(std::make_pair(device_, number));
        status = kUsbFailed;
      } else {
        relays_[number] = fd;
      }
    }
    // Runs on every attempt, whatever the status, so GET_INTERFACE reports alternateAtClaim again.
    alternates_[number] = alternate;
    auto record = entry(FakeUsbTransfer::Claim, device_);
    record.index = number;
    record.status = status;
    bus_.record(std::move(record));
    return status;
  }

  // Only the holding handle can release; the interface's relay socket is closed even when the
  // release fails.
  uint32_t releaseInterface(uint8_t number) override {
    uint32_t status = kUsbSuccess;
    {
      std::lock_guard lock(bus_.mutex_);
      const auto found = bus_.claims_.find(std::make_pair(device_, number));
      if (found == bus_.claims_.end() || found->second != this) {
        status = kUsbFailed;
      } else {
        bus_.claims_.erase(found);
      }
    }
    if (const auto relay = relays_.find(number); relay != relays_.end()) {
      close(relay->second);
      relays_.erase(relay);
    }
    auto record = entry(FakeUsbTransfer::Release, device_);
    record.index = number;
    record.status = status;
    bus_.record(std::move(record));
    return status;
  }

  uint32_t setAltSetting(uint8_t number, uint8_t alternate) override {
    uint32_t status = kUsbSuccess;
    {
      std::lock_guard lock(bus_.mutex_);
      // Needs no claim: it only checks that the device's descriptors list this alternate for the
      // interface.
      status = hasAlt(bus_.devices_[device_].info, number, alternate) ? kUsbSuccess : kUsbFailed;
    }
    if (status == kUsbSuccess) alternates_[number] = alternate;
    auto record = entry(FakeUsbTransfer::SetAlt, device_);
    record.index = number;
    record.value = alternate;
    record.status = status;
    bus_.record(std::move(record));
    return status;
  }

  // The kernel submits a transfer's whole buffer at once and refuses one
  // above its memory cap before the device sees anything.
  uint32_t refuseOverCap(bool in, uint8_t endpoint, uint32_t length) {
    auto record = entry(in ? FakeUsbTransfer::BulkIn : FakeUsbTransfer::BulkOut, device_);
    record.endpoint = endpoint;
    record.length = length;
    record.status = platform::kUsbNoMemory;
    bus_.record(std::move(record));
    if (bus_.passTime) bus_.passTime(std::chrono::milliseconds(1));
    return platform::kUsbNoMemory;
  }

  uint32_t bulkTransfer(uint8_t endpoint, uint8_t* data, uint32_t length, unsigned timeoutMs,
                        uint32_t& transferred) override {
    // Bit 7 of the endpoint address marks an IN pipe.
    const bool in = (endpoint & 0x80) != 0;
    if (length > kFakeUsbfsMemory) return refuseOverCap(in, endpoint, length);
    std::optional<FakeUsbResult> scripted;
    {
      std::lock_guard lock(bus_.mutex_);
      auto& queue = in ? bus_.devices_[device_].bulkIn : bus_.devices_[device_].bulkOut;
      if (!queue.empty()) {
        scripted = std::move(queue.front());
        queue.pop_front();
      }
    }
    uint32_t status = kUsbSuccess;
    transferred = 0;
    std::chrono::steady_clock::duration spent{};
    if (scripted) {
      status = scripted->status;
      if (in) {
        // IN delivers the smallest of count (by default the data size), length and the data size:
        // 10 scripted bytes with count 3 and length 4 give 3.
        transferred = std::min<uint32_t>(scripted->count.value_or(static_cast<uint32_t>(scripted->data.size())),
                                         std::min<uint32_t>(length, static_cast<uint32_t>(scripted->data.size())));
        std::copy_n(scripted->data.begin(), transferred, data);
      } else {
        // OUT takes count bytes, capped at length, or all of them when count is unset.
        transferred = std::min(scripted->count.value_or(length), length);
      }
      spent = scripted->spend.value_or(std::chrono::milliseconds(status == kUsbTimeout ? timeoutMs : 0));
    } else if (!relays_.empty()) {
      // Without a script, a relay handle uses the socket of its lowest claimed interface number,
      // because the map is ordered.
      status = relay(relays_.begin()->second, in, data, length, timeoutMs, transferred);
    } else if (in) {
      status = kUsbTimeout;
      spent = std::chrono::milliseconds(timeoutMs);
    } else {
      transferred = length;
    }
    auto record = entry(in ? FakeUsbTransfer::BulkIn : FakeUsbTransfer::BulkOut, device_);
    record.endpoint = endpoint;
    record.length = length;
    record.status = status;
    record.data.assign(data, data + transferred);
    bus_.record(std::move(record));
    // The clock moves after the record is logged, and only for a positive duration with passTime
    // set.
    if (spent.count() > 0 && bus_.passTime) bus_.passTime(spent);
    return status;
  }

  // Always succeeds; the call is only logged.
  uint32_t clearHalt(uint8_t endpoint) override {
    auto record = entry(FakeUsbTransfer::ClearHalt, device_);
    record.endpoint = endpoint;
    bus_.record(std::move(record));
    return kUsbSuccess;
  }

 private:
  // OUT sends until the whole buffer is gone, with MSG_NOSIGNAL so a closed peer gives an error
  // rather than SIGPIPE; transferred then keeps the bytes sent before the failure. IN waits up to
  // the time-out for readability, then takes what one non-blocking recv returns, at most length
  // bytes; a peer that has closed (recv gives 0) fails.
  static uint32_t relay(int fd, bool in, uint8_t* data, uint32_t length, unsigned timeoutMs, uint32_t& transferred) {
    if (!in) {
      while (transferred < length) {
        const ssize_t sent = send(fd, data + transferred, length - transferred, MSG_NOSIGNAL);
        if (sent <= 0) return kUsbFailed;
        transferred += static_cast<uint32_t>(sent);
      }
      return kUsbSuccess;
    }
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(timeoutMs));
    if (polled == 0) return kUsbTimeout;
    if (polled < 0) return kUsbFailed;
    const ssize_t got = recv(fd, data, length, MSG_DONTWAIT);
    if (got <= 0) return kUsbFailed;
    transferred = static_cast<uint32_t>(got);
    return kUsbSuccess;
  }

  FakeUsbBackend& bus_;
  std::size_t device_;
  std::map<uint8_t, int> relays_;
  std::map<uint8_t, uint8_t> alternates_;
};

class FakeUsbBackend::Device : public platform::UsbDevice {
 public:
  // info is a copy taken when devices() ran, so later script changes to the descriptors don't
  // reach it, while open() and the handles read the live script.
  Device(FakeUsbBackend& bus, std::size_t index, platform::UsbDeviceInfo info)
      : bus_(bus), index_(index), info_(std::move(info)) {}

  const platform::UsbDeviceInfo& info() const override { return info_; }

  std::unique_ptr<platform::UsbDeviceHandle> open(uint32_t& status) override {
    bool fails = false;
    {
      std::lock_guard lock(bus_.mutex_);
      // openFails is read live, so a test may change it after listing the devices.
      fails = bus_.devices_[index_].openFails;
    }
    status = fails ? kUsbFailed : kUsbSuccess;
    auto record = entry(FakeUsbTransfer::Open, index_);
    record.status = status;
    bus_.record(std::move(record));
    if (fails) return nullptr;
    return std::make_unique<Handle>(bus_, index_);
  }

 private:
  FakeUsbBackend& bus_;
  std::size_t index_;
  platform::UsbDeviceInfo info_;
};

FakeUsbBackend::FakeUsbBackend(std::vector<FakeUsbDevice> devices) : devices_(std::move(devices)) {}

FakeUsbBackend::~FakeUsbBackend() {
  // Only a backend that installed itself clears the process's backend.
  if (installed_) platform::setUsbBackend(nullptr);
}

void FakeUsbBackend::install() {
  installed_ = true;
  platform::setUsbBackend(this);
}

// Builds new Device wrappers on each call, each indexed by its position in the script.
std::vector<std::unique_ptr<platform::UsbDevice>> FakeUsbBackend::devices() {
  std::lock_guard lock(mutex_);
  std::vector<std::unique_ptr<platform::UsbDevice>> found;
  for (std::size_t i = 0; i < devices_.size(); ++i)
    found.push_back(std::make_unique<Device>(*this, i, devices_[i].info));
  return found;
}

void FakeUsbBackend::record(FakeUsbTransfer transfer) {
  std::lock_guard lock(mutex_);
  transfers_.push_back(std::move(transfer));
}

std::vector<FakeUsbTransfer> FakeUsbBackend::transfers() const {
  std::lock_guard lock(mutex_);
  return transfers_;
}

std::vector<FakeUsbTransfer> FakeUsbBackend::transfers(FakeUsbTransfer::Kind kind) const {
  std::vector<FakeUsbTransfer> picked;
  // Filters a snapshot of the log; moving out of that copy leaves the log itself untouched.
  for (auto& transfer : transfers()) {
    if (transfer.kind == kind) picked.push_back(std::move(transfer));
  }
  return picked;
}

std::vector<uint8_t> FakeUsbBackend::bulkOutBytes(std::size_t device) const {
  std::vector<uint8_t> bytes;
  for (const auto& transfer : transfers(FakeUsbTransfer::BulkOut)) {
    // Concatenates the bytes each OUT call took, so refused calls or calls that took nothing add
    // nothing.
    if (transfer.device == device) bytes.insert(bytes.end(), transfer.data.begin(), transfer.data.end());
  }
  return bytes;
}

}  // namespace qvr::test
