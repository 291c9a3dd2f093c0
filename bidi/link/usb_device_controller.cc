/*
 * Finds and opens a USB printer through the platform backend and moves bytes over its bulk pipes.
 * openUSBDevice walks the devices, and dealWithDevice filters each one by vendor, location,
 * printer-class interface 0, the model from the IEEE 1284 identifier and the serial string. It
 * then claims interface 0 through dealWithInterface, which picks the alternate setting whose
 * endpoints dealWithPipes turns into pipe references. The claimed interface (m_inf) and the open
 * handle (mHandle) are the state later reads and writes depend on, and closePipes undoes them.
 * Writes go as bulk transfers of at most 1 MiB.
 */
#include "bidi/link/usb_device_controller.h"

#include <algorithm>
#include <chrono>

#include "bidi/link/usb_clock.h"

namespace QvBidi::communications::mac {

using namespace qvr::platform;

namespace {

constexpr uint16_t kAppleVendor = 0x05AC;
constexpr uint8_t kPrinterClass = 7;
constexpr unsigned kControlTimeoutMs = 5000;
// The write's no-data and completion time-outs (5 s, 10 s) as one.
constexpr unsigned kBulkOutTimeoutMs = 10000;
constexpr unsigned kBulkInTimeoutMs = 250;
constexpr auto kWriteRetryLimit = std::chrono::milliseconds(3000);
// OUT data goes in pieces of this size: the kernel caps the memory of all
// transfers in flight (usbfs_memory_mb, 16 MiB by default) and a transfer's
// whole buffer is submitted at once.
constexpr uint32_t kBulkOutPiece = uint32_t{1} << 20;
// The pause before a write is tried again after the kernel ran short of
// transfer memory (other transfers in flight need time to finish).
constexpr auto kNoMemoryPause = std::chrono::milliseconds(10);
constexpr std::size_t kDescriptorBuffer = 256;

// Standard requests.
constexpr uint8_t kGetDescriptor = 6;
constexpr uint8_t kGetInterface = 0x0A;
constexpr uint16_t kStringDescriptor = 0x0300;

// Returns the entry with that alternate number, not the one at that index; null when the interface
// lacks it.
const UsbAltSettingInfo* altSetting(const UsbInterfaceInfo& interface, uint8_t alternate) {
  for (const auto& alt : interface.altSettings) {
    if (alt.alternate == alternate) return &alt;
  }
  return nullptr;
}

// GET_DEVICE_ID goes only to a device with a printer-class interface 0:
// the kernel lets the request reach a printer interface unclaimed, while for
// another class it would claim an unrelated device's interface for us.
bool hasPrinterInterfaceZero(const UsbDeviceInfo& info) {
  for (const auto& interface : info.interfaces) {
    if (interface.number != 0) continue;
    for (const auto& alt : interface.altSettings) {
      if (alt.interfaceClass == kPrinterClass) return true;
    }
  }
  return false;
}

// The value of key, as a text formatter shows a missing object.
std::optional<std::string> valueOrNull(const std::optional<std::string>& deviceID, const char* key) {
  // A missing identifier gives none, and a present one without the key gives the text "(null)";
  // for example, an identifier with no MDL entry yields "(null)" as the model.
  const auto dictionary = VNUSBDeviceController::requestDevice(deviceID);
  if (!dictionary) return std::nullopt;
  const auto found = dictionary->find(key);
  return found != dictionary->end() ? found->second : std::string("(null)");
}

}  // namespace

// Encodes one UTF-16 unit on its own in one to three bytes; for example, 0xE9 becomes 0xC3 0xA9,
// since 0xE9 >> 6 is 3, giving 0xC3, and 0xE9 & 0x3F is 0x29, giving 0xA9.
int SimpleUnicodeToUTF8(uint16_t unit, char out[3]) {
  if (unit < 0x80) {
    out[0] = static_cast<char>(unit);
    return 1;
  }
  if (unit < 0x800) {
    out[0] = static_cast<char>(0xC0 | (unit >> 6));
    out[1] = static_cast<char>(0x80 | (unit & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (unit >> 12));
  out[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (unit & 0x3F));
  return 3;
}

uint32_t GetStringDescriptor(UsbDeviceHandle& device, uint8_t index, std::string& text, std::size_t bufSize,
                             uint16_t language) {
  text.clear();
  if (bufSize < 6) return kUsbBadArgument;
  uint8_t buffer[kDescriptorBuffer] = {};
  const uint16_t value = kStringDescriptor + index;
  uint32_t got = 0;
  // The descriptor is read in up to three requests: two header bytes to learn its length, a
  // full-buffer request if the short one is refused, then exactly that length.
  uint32_t status = device.controlTransfer(0x80, kGetDescriptor, value, language, buffer, 2, kControlTimeoutMs, got);
  // An overrun only says the descriptor is longer than the two bytes asked for, which is expected.
  if (status != kUsbSuccess && status != kUsbOverrun) {
    std::fill(std::begin(buffer), std::end(buffer), 0);
    status =
        device.controlTransfer(0x80, kGetDescriptor, value, language, buffer, sizeof buffer, kControlTimeoutMs, got);
    // Underrun is the normal outcome of asking for more bytes than the descriptor has.
    if (status != kUsbSuccess && status != kUsbUnderrun) return status;
  }
  // Bytes that did not arrive stay zero.
  if (got < 2) std::fill(buffer + std::min<uint32_t>(got, 2), buffer + 2, 0);
  std::size_t length = buffer[0];
  // A zero first byte gives an empty text with success.
  if (length == 0) return kUsbSuccess;
  if (buffer[1] != 3) return kUsbNotAString;
  // The body is UTF-16 units after a two-byte header, so an odd length is rounded down: 11 becomes
  // 10.
  length &= ~std::size_t{1};

  std::fill(std::begin(buffer), std::end(buffer), 0);
  got = 0;
  status = device.controlTransfer(0x80, kGetDescriptor, value, language, buffer, static_cast<uint16_t>(length),
                                  kControlTimeoutMs, got);
  if (status != kUsbSuccess) return status;
  if (buffer[1] != 3) return kUsbNotAString;
  length = std::min<std::size_t>(length, got);
  if (length < 4) return kUsbSuccess;
  for (std::size_t i = 2; i + 1 < length; i += 2) {
    const uint16_t unit = static_cast<uint16_t>(buffer[i] | buffer[i + 1] << 8);
    if (unit == 0) break;
    char encoded[3];
    const int n = SimpleUnicodeToUTF8(unit, encoded);
    // Room is kept for the terminating zero of a buffer of bufSize bytes.
    if (text.size() + static_cast<std::size_t>(n) < bufSize) text.append(encoded, static_cast<std::size_t>(n));
  }
  return kUsbSuccess;
}

// ------------------------------------------------------------ VNUSBController

VNUSBController::~VNUSBController() {
  if (mDeviceValid) closePipes();
}

std::map<std::string, std::string> VNUSBController::dictionaryWithString(const std::string& text, char separator,
                                                                         char keyValueSeparator) {
  std::map<std::string, std::string> dictionary;
  std::size_t start = 0;
  // Using <= also visits the piece after a trailing separator and the whole of an empty text;
  // neither holds a key, so neither adds anything.
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(start, end - start);
    const std::size_t colon = piece.find(keyValueSeparator);
    if (colon != std::string::npos) {
      const std::size_t next = piece.find(keyValueSeparator, colon + 1);
      // The value stops at a second key-value separator if one follows, and a repeated key keeps
      // its last value; "MDL:X:Y" gives MDL = "X".
      dictionary[piece.substr(0, colon)] = piece.substr(colon + 1, next == std::string::npos ? next : next - colon - 1);
    }
    start = end + 1;
  }
  return dictionary;
}

const UsbEndpointInfo* VNUSBController::pipeProperties(uint8_t pipeRef) const {
  // Pipe references count the current alternate setting's endpoints from 1, and 0 stands for no
  // pipe.
  if (!m_inf || pipeRef == 0 || mAltIndex >= m_inf->altSettings.size()) return nullptr;
  const auto& endpoints = m_inf->altSettings[mAltIndex].endpoints;
  return pipeRef <= endpoints.size() ? &endpoints[pipeRef - 1] : nullptr;
}

void VNUSBController::dealWithPipes() {
  for (unsigned ref = 1; ref <= m_numPipes; ++ref) {
    const UsbEndpointInfo* pipe = pipeProperties(static_cast<uint8_t>(ref));
    // The interface is released, so the caller goes on to the next interface.
    if (pipe == nullptr) {
      releaseInterface();
      return;
    }
    const bool in = (pipe->address & 0x80) != 0;
    // Only the first bulk IN, first bulk OUT and first interrupt IN endpoints are taken; the bulk
    // packet size is that of whichever of the two bulk pipes came later.
    if (pipe->type == UsbTransferType::Bulk && in && m_bulkPipeIn == 0) {
      m_bulkPipeIn = static_cast<uint8_t>(ref);
      m_maxBulkPacketSize = pipe->maxPacketSize;
    } else if (pipe->type == UsbTransferType::Bulk && !in && m_bulkPipeOut == 0) {
      m_bulkPipeOut = static_cast<uint8_t>(ref);
      m_maxBulkPacketSize = pipe->maxPacketSize;
    } else if (pipe->type == UsbTransferType::Interrupt && in && m_intPipeIn == 0) {
      m_intPipeIn = static_cast<uint8_t>(ref);
      m_maxIntPacketSize = pipe->maxPacketSize;
    }
  }
}

uint32_t VNUSBController::clearEndpointStall(uint8_t pipeRef) {
  const UsbEndpointInfo* pipe = pipeProperties(pipeRef);
  if (pipe == nullptr || !mHandle) return kUsbFailed;
  return mHandle->clearHalt(pipe->address);
}

void VNUSBController::clearEndpoints() {
  if (!m_inf) return;
  clearEndpointStall(m_bulkPipeIn);
  clearEndpointStall(m_bulkPipeOut);
}

void VNUSBController::releaseInterface() {
  if (m_inf && mHandle) mHandle->releaseInterface(m_inf->number);
  m_inf.reset();
  mAltIndex = 0;
}

void VNUSBController::closePipes() {
  clearEndpoints();
  releaseInterface();
  mHandle.reset();
}

uint32_t VNUSBController::writePipeWithBuffer(const uint8_t* buffer, uint32_t size, uint32_t& written) {
  written = 0;
  if (!m_inf) {
    // With no claimed interface, the write reports every byte as written and success.
    written = size;
    return kUsbSuccess;
  }
  const UsbEndpointInfo* pipe = pipeProperties(m_bulkPipeOut);
  if (pipe == nullptr || !mHandle) return kUsbFailed;
  // libusb takes a non-const buffer for both directions; OUT only reads it.
  // Each piece has the whole OUT time-out; a piece that fails ends the write
  // with the bytes moved so far.
  while (written < size) {
    // For example, 2.5 MiB goes as 1 MiB, 1 MiB and 0.5 MiB.
    const uint32_t piece = std::min(size - written, kBulkOutPiece);
    uint32_t moved = 0;
    const uint32_t status = mHandle->bulkTransfer(pipe->address, const_cast<uint8_t*>(buffer) + written, piece,
                                                  kBulkOutTimeoutMs, moved);
    written += std::min(moved, piece);
    if (status != kUsbSuccess) return status;
    // A short transfer ends the loop with success and a partial count; the caller decides whether
    // to go on.
    if (moved < piece) return kUsbSuccess;
  }
  return kUsbSuccess;
}

// ------------------------------------------------------ VNUSBDeviceController

VNUSBDeviceController::VNUSBDeviceController(const std::string& vendorName, const std::string& modelName,
                                             const std::string& serialNumber) {
  mVendorName = vendorName;
  mDeviceName = modelName;
  m_serialNumber = serialNumber;
}

VNUSBDeviceController::~VNUSBDeviceController() = default;

uint32_t VNUSBDeviceController::openUSBDevice() {
  clearCancelPipe();
  auto devices = usbBackend().devices();
  uint32_t result = kUsbFailed;
  // The loop stops at the first device whose interface was claimed, or at one held by another
  // client; otherwise every device is tried.
  for (auto& device : devices) {
    if (m_inf) break;
    const uint32_t status = dealWithDevice(device);
    if (status == kUsbExclusiveAccess) {
      result = status;
      break;
    }
  }
  if (m_inf) {
    setDeviceToValid();
    return kUsbSuccess;
  }
  setDeviceToInvalid();
  // kUsbFailed when no device matched, kUsbExclusiveAccess when one was busy.
  return result;
}

void VNUSBDeviceController::closeUSBDevice() {
  closePipes();
  setDeviceToInvalid();
}

void VNUSBDeviceController::dropDevice() {
  releaseInterface();
  mHandle.reset();
}

uint32_t VNUSBDeviceController::dealWithDevice(std::unique_ptr<UsbDevice>& device) {
  // Returning kUsbSuccess here means only "not this device, keep looking"; a match shows as m_inf
  // being set, and kUsbExclusiveAccess stops the search.
  const UsbDeviceInfo& info = device->info();
  if (info.vendor == kAppleVendor) return kUsbSuccess;
  // The constructor leaves m_vendorID unset, but a match below fills it, so a later open accepts
  // only that vendor.
  if (m_vendorID && *m_vendorID != info.vendor) return kUsbSuccess;
  if (m_locationID && *m_locationID != info.location) return kUsbSuccess;
  if (!hasPrinterInterfaceZero(info)) return kUsbSuccess;

  // Control requests need an open handle; one that cannot be opened
  // (usually for want of permission) is skipped.
  uint32_t status = kUsbFailed;
  auto handle = device->open(status);
  // A busy device stops the search; any other open failure just skips it.
  if (!handle) return status == kUsbExclusiveAccess ? status : kUsbSuccess;

  const auto deviceID = requestDeviceID(*handle);
  const auto model = requestDeviceName(deviceID);
  // A device without an identifier has no model and fails this test whenever a model was asked
  // for.
  if (mDeviceName && model != mDeviceName) return kUsbSuccess;

  std::optional<std::string> serial;
  // Index 0 means the device has no serial string, which matches only when no serial was asked
  // for.
  if (info.serialIndex != 0) {
    std::string text;
    if (GetStringDescriptor(*handle, info.serialIndex, text, kDescriptorBuffer, 0) == kUsbSuccess) serial = text;
  }
  if (m_serialNumber && serial != m_serialNumber) return kUsbSuccess;

  // The device's own values replace the requested ones, so later opens and getters see what the
  // printer reports.
  m_vendorID = info.vendor;
  m_productID = info.product;
  mIEEE1284DeviceID = deviceID;
  mVendorName = requestVendorName(deviceID);
  mDeviceName = model;
  m_serialNumber = serial;
  mDeviceCMD = requestDeviceCMD(deviceID);

  mHandle = std::move(handle);
  uint32_t last = kUsbSuccess;
  for (const auto& interface : info.interfaces) {
    // Each interface is tried until one is kept; last holds only the most recent result.
    if (m_inf) break;
    last = dealWithInterface(interface);
  }
  if (!m_inf) {
    mHandle.reset();
    return last == kUsbExclusiveAccess ? last : kUsbSuccess;
  }

  const uint8_t openedAlternate = m_inf->altSettings[mAltIndex].alternate;
  uint8_t alternate = 0;
  uint32_t got = 0;
  // GET_INTERFACE on interface 0, the only one dealWithInterface keeps, reads the setting the
  // device is actually in.
  status = mHandle->controlTransfer(0x81, kGetInterface, 0, 0, &alternate, 1, kControlTimeoutMs, got);
  if (status == kUsbPipeStalled) {
    // The current setting is unknown then; the interface stays as it is.
    clearEndpoints();
  } else if (status != kUsbSuccess) {
    // Any other failure gives up on this device and lets the search go on.
    dropDevice();
    return kUsbSuccess;
  } else if (got == 1 && alternate != openedAlternate) {
    // Back to the setting whose pipes were found: 0, or 1 after the fallback
    // (setting 0 has no pipes then, and selecting it would strand them).
    if (mHandle->setAltSetting(m_inf->number, openedAlternate) != kUsbSuccess) {
      dropDevice();
      return kUsbSuccess;
    }
  }
  mIOService = std::move(device);
  return kUsbSuccess;
}

uint32_t VNUSBDeviceController::dealWithInterface(const UsbInterfaceInfo& interface) {
  const uint32_t status = mHandle->claimInterface(interface.number);
  // A claim held by another client ends the search; any other failure moves on to the next
  // interface.
  if (status == kUsbExclusiveAccess) return status;
  if (status != kUsbSuccess) return kUsbSuccess;
  m_inf = interface;
  mAltIndex = 0;
  const auto giveUp = [this] {
    releaseInterface();
    return kUsbSuccess;
  };
  // Only interface 0 is used; any other claimed interface is released again.
  if (interface.number != 0) return giveUp();
  const UsbAltSettingInfo* first = altSetting(interface, 0);
  if (first == nullptr) return giveUp();
  mAltIndex = static_cast<std::size_t>(first - interface.altSettings.data());
  m_numPipes = static_cast<uint8_t>(std::min<std::size_t>(first->endpoints.size(), 255));
  if (m_numPipes != 0) {
    dealWithPipes();
    return kUsbSuccess;
  }
  // No endpoints in setting 0: the pipes are in setting 1.
  const UsbAltSettingInfo* second = altSetting(interface, 1);
  if (second == nullptr || mHandle->setAltSetting(interface.number, 1) != kUsbSuccess) return giveUp();
  mAltIndex = static_cast<std::size_t>(second - interface.altSettings.data());
  m_numPipes = static_cast<uint8_t>(std::min<std::size_t>(second->endpoints.size(), 255));
  dealWithPipes();
  return kUsbSuccess;
}

std::optional<std::string> VNUSBDeviceController::requestDeviceID(UsbDeviceHandle& device) {
  uint8_t reply[256] = {};
  uint32_t got = 0;
  if (device.controlTransfer(0xA1, 0, 0, 0, reply, sizeof reply, kControlTimeoutMs, got) != kUsbSuccess) {
    return std::nullopt;
  }
  // The length counts its own two bytes; what did not arrive is not read.
  std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(reply[0] << 8 | reply[1]), 255);
  length = std::min<std::size_t>(length, got);
  std::string text;
  for (std::size_t i = 2; i < length; ++i) {
    const uint8_t byte = reply[i];
    // Bytes above 0x7F are kept as the characters they are in Latin-1 so
    // that the text stays valid UTF-8.
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
    } else {
      text.push_back(static_cast<char>(0xC0 | byte >> 6));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text;
}

std::optional<std::map<std::string, std::string>> VNUSBDeviceController::requestDevice(
    const std::optional<std::string>& deviceID) {
  if (!deviceID) return std::nullopt;
  return dictionaryWithString(*deviceID, ';', ':');
}

std::optional<std::string> VNUSBDeviceController::requestVendorName(const std::optional<std::string>& deviceID) {
  return valueOrNull(deviceID, "MFG");
}

std::optional<std::string> VNUSBDeviceController::requestDeviceName(const std::optional<std::string>& deviceID) {
  return valueOrNull(deviceID, "MDL");
}

std::vector<std::string> VNUSBDeviceController::requestDeviceCMD(const std::optional<std::string>& deviceID) {
  std::vector<std::string> commands;
  const auto value = valueOrNull(deviceID, "CMD");
  // An absent identifier gives no commands; an identifier without CMD gives the single entry
  // "(null)".
  if (!value) return commands;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value->find(',', start);
    // Splits at commas, keeping empty entries: "PCL,,PS" gives PCL, an empty text and PS.
    commands.push_back(value->substr(start, comma == std::string::npos ? comma : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return commands;
}

uint32_t VNUSBDeviceController::writePipeWithBuffer(const uint8_t* buffer, uint32_t size, uint32_t, uint32_t) {
  // Retries until every byte is out, the pipe is cancelled or 3 s have passed; past the limit the
  // status is kUsbBadArgument.
  const auto start = usbNow();
  uint32_t done = 0;
  while (true) {
    uint32_t written = 0;
    const uint32_t result = VNUSBController::writePipeWithBuffer(buffer + done, size - done, written);
    // A retry goes on from what arrived: resending would give the printer
    // the first bytes twice.
    done += std::min(written, size - done);
    if (result == kUsbSuccess && done == size) return kUsbSuccess;
    // After a cancel the last status is returned, even when it is success with bytes missing.
    if (didCanceled()) return result;
    if (usbNow() - start > kWriteRetryLimit) return kUsbBadArgument;
    // Only a no-memory failure pauses 10 ms before the next try; other failures and short writes
    // are tried again at once.
    if (result == kUsbNoMemory) usbSleep(kNoMemoryPause);
  }
}

uint32_t VNUSBDeviceController::readPipeToBuffer(uint8_t* buffer, uint32_t& size) {
  if (!m_inf) {
    size = 0;
    return kUsbSuccess;
  }
  const UsbEndpointInfo* pipe = pipeProperties(m_bulkPipeIn);
  if (pipe == nullptr || !mHandle) {
    size = 0;
    return kUsbFailed;
  }
  uint32_t read = 0;
  // One bulk IN transfer with a 250 ms time-out; size then holds the bytes read, never more than
  // asked for.
  const uint32_t status = mHandle->bulkTransfer(pipe->address, buffer, size, kBulkInTimeoutMs, read);
  size = std::min(read, size);
  return status;
}

}  // namespace QvBidi::communications::mac
