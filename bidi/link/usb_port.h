// The USB port and stream of a printer: the port opens the device when made
// and closes it when destroyed; the stream carries the job protocol's bytes
// bare over the bulk pipes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bidi/link/connector.h"

namespace QvBidi::communications::mac {

class UsbPort {
 public:
  // Opens the printer of this model and serial. Throws UsbPortBusyException
  // when another client holds it for more than 3 s; a printer that is not
  // attached leaves the port inert (writes succeed, reads return nothing).
  UsbPort(const std::string& vendor, const std::string& model, const std::string& serial);
  ~UsbPort();
  UsbPort(const UsbPort&) = delete;
  UsbPort& operator=(const UsbPort&) = delete;

  // Returns true when every byte was written.
  bool Write(const uint8_t* data, std::size_t count);
  // Reads at most capacity bytes and returns the count; ok is cleared on a
  // failed read. Six reads that time out throw TimeoutException.
  std::size_t Read(uint8_t* buffer, std::size_t capacity, bool& ok);
  // The identifier read while opening; Error 1002 when there is none.
  std::string GetIEEE1284DeviceID() const;
  // The bulk pipes' packet size, 0 when not open.
  std::size_t MaxPacketSize() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class UsbStream : public Stream {
 public:
  UsbStream(const std::string& vendor, const std::string& model, const std::string& serial);

  bool SendData(const uint8_t* data, std::size_t count) override;
  std::size_t RecieveData(std::vector<uint8_t>& buffer, bool& ok) override;
  std::size_t MaxPacketSize() const { return port_.MaxPacketSize(); }

 private:
  UsbPort port_;
};

}  // namespace QvBidi::communications::mac
