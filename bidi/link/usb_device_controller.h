// The USB printer device controller: finds the printer among the attached
// devices by model and serial number, opens interface 0 with exclusive
// access, finds its bulk pipes and reads the IEEE 1284 device identifier.
// VNUSBController is the general device part, VNUSBDeviceController the
// printer selection. One controller belongs to one port and one thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/usb_backend.h"

namespace QvBidi::communications::mac {

// Reads string descriptor `index` in `language` into text, as UTF-8, at
// most bufSize - 1 bytes. Returns 0 or the USB status of the failing step.
uint32_t GetStringDescriptor(qvr::platform::UsbDeviceHandle& device, uint8_t index, std::string& text,
                             std::size_t bufSize, uint16_t language);

// Writes one UTF-16 code unit as 1 to 3 UTF-8 bytes into out (surrogates
// are encoded one by one, not combined); returns the count.
int SimpleUnicodeToUTF8(uint16_t unit, char out[3]);

class VNUSBController {
 public:
  VNUSBController() = default;
  virtual ~VNUSBController();
  VNUSBController(const VNUSBController&) = delete;
  VNUSBController& operator=(const VNUSBController&) = delete;

  uint32_t maxPacketSize() const { return m_maxBulkPacketSize; }
  void setDeviceToValid() { mDeviceValid = true; }
  void setDeviceToInvalid() { mDeviceValid = false; }
  bool deviceIsValid() const { return mDeviceValid; }

  const std::optional<std::string>& deviceName() const { return mDeviceName; }
  const std::optional<std::string>& vendorName() const { return mVendorName; }
  const std::optional<std::string>& serialNumber() const { return m_serialNumber; }
  std::optional<uint16_t> vendorID() const { return m_vendorID; }
  std::optional<uint16_t> productID() const { return m_productID; }

  // Splits text at every separator, each piece at keyValueSeparator; the
  // first two parts of a piece are key and value, a later key wins.
  static std::map<std::string, std::string> dictionaryWithString(const std::string& text, char separator,
                                                                 char keyValueSeparator);

 protected:
  // Examines the open interface's endpoints 1..m_numPipes; a missing one
  // closes the interface.
  void dealWithPipes();
  // Clears the bulk pipes' stalls, releases the interface and the device.
  void closePipes();
  // Clears the stalls of the bulk IN and OUT pipes, ignoring failures.
  void clearEndpoints();
  uint32_t clearEndpointStall(uint8_t pipeRef);
  // Bulk OUT transfers of at most 1 MiB each, in order, until all is written
  // or one fails (its status is returned, written counts the bytes moved);
  // with no open interface nothing is written and 0 is returned with every
  // byte counted.
  uint32_t writePipeWithBuffer(const uint8_t* buffer, uint32_t size, uint32_t& written);
  // Releases the claimed interface (if any) and forgets it.
  void releaseInterface();
  // The properties of pipe pipeRef (1-based) of the open interface.
  const qvr::platform::UsbEndpointInfo* pipeProperties(uint8_t pipeRef) const;

  uint8_t m_bulkPipeOut = 0;
  uint8_t m_bulkPipeIn = 0;
  uint8_t m_intPipeIn = 0;
  uint8_t m_numPipes = 0;
  uint32_t m_maxBulkPacketSize = 0;
  uint32_t m_maxIntPacketSize = 0;
  bool mDeviceValid = false;
  std::optional<uint32_t> m_locationID;
  std::optional<uint16_t> m_vendorID;
  std::optional<uint16_t> m_productID;
  std::optional<std::string> mDeviceName;
  std::optional<std::string> m_serialNumber;
  std::optional<std::string> mVendorName;
  // The matched device and its open handle; the handle stays open while the
  // interface is claimed, closing it would drop the claim.
  std::unique_ptr<qvr::platform::UsbDevice> mIOService;
  std::unique_ptr<qvr::platform::UsbDeviceHandle> mHandle;
  // The claimed interface (m_inf) and the alternate setting its pipes are of.
  std::optional<qvr::platform::UsbInterfaceInfo> m_inf;
  std::size_t mAltIndex = 0;
};

class VNUSBDeviceController : public VNUSBController {
 public:
  // The model selects the device, the serial (an empty one too) must equal
  // its serial string; the vendor text is kept until a device matches.
  VNUSBDeviceController(const std::string& vendorName, const std::string& modelName, const std::string& serialNumber);
  ~VNUSBDeviceController() override;

  // Finds and opens the printer. Returns 0, kUsbExclusiveAccess when a
  // matching printer is held by another client, kUsbFailed otherwise.
  uint32_t openUSBDevice();
  void closeUSBDevice();
  const std::optional<std::string>& IEEE1284DeviceID() const { return mIEEE1284DeviceID; }
  const std::vector<std::string>& deviceCMD() const { return mDeviceCMD; }

  // Writes the bytes, retrying a failing transfer from where it stopped for
  // up to 3.0 s (then kUsbBadArgument): at once, or after a short pause when
  // the kernel had no transfer memory. The time-outs are unused.
  uint32_t writePipeWithBuffer(const uint8_t* buffer, uint32_t size, uint32_t noDataTimeout,
                               uint32_t completionTimeout);
  // One 250 ms read of the bulk IN pipe; size is the capacity in, the count
  // read out. With no open interface it reads nothing and returns 0.
  uint32_t readPipeToBuffer(uint8_t* buffer, uint32_t& size);

  void cancelPipe() { mCancel = 1; }

  // Matching steps, public so that their rules can be checked one by one.
  uint32_t dealWithDevice(std::unique_ptr<qvr::platform::UsbDevice>& device);
  uint32_t dealWithInterface(const qvr::platform::UsbInterfaceInfo& interface);
  static std::optional<std::string> requestDeviceID(qvr::platform::UsbDeviceHandle& device);
  static std::optional<std::map<std::string, std::string>> requestDevice(const std::optional<std::string>& deviceID);
  static std::optional<std::string> requestVendorName(const std::optional<std::string>& deviceID);
  static std::optional<std::string> requestDeviceName(const std::optional<std::string>& deviceID);
  static std::vector<std::string> requestDeviceCMD(const std::optional<std::string>& deviceID);

 private:
  void clearCancelPipe() { mCancel = 0; }
  bool didCanceled() const { return mCancel != 0; }
  // Gives up on the matched device: interface released, handle closed.
  void dropDevice();

  std::optional<std::string> mIEEE1284DeviceID;
  std::vector<std::string> mDeviceCMD;
  std::atomic<int32_t> mCancel{0};
};

}  // namespace QvBidi::communications::mac
