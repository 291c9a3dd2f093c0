// The facade of the control channel (TCP 48001) of network printers: the
// status blocks of every model family, the ink versions, the ink cartridges
// and the parts log, each with one control request over a connection of its
// own. No maintenance mode is needed; a USB printer is refused with 1002
// before anything is sent. Failures leave as QvBidi::Error (1006 for an
// answer under another code or too short for its record), as the transport's
// TimeoutException, or as the JSON library's type_error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bidi/link/connector.h"
#include "bidi/link/date_time.h"

namespace QvBidi {

class NetworkControl {
 public:
  // Receives each piece of log data; the value returned is not consulted.
  using LogCallback = std::function<bool(const uint8_t*, std::size_t)>;

  // The printer must outlive the facade; nothing else is kept.
  explicit NetworkControl(const Printer& printer) : printer_(printer) {}

  // JSON forms: the record's compact JSON; 1006 when the answer is too short
  // for the record. No result inside the block is checked. Raw forms: the
  // answer payload as it came, whatever its length.
  std::string FetchRealtimeStatus() const;
  std::string FetchRealtimeStatusEx() const;
  std::string FetchRealtimeStatusQvr7() const;
  std::string FetchRealtimeStatusQvr7Sp() const;
  std::string FetchRealtimeStatusQvr7SpEnhance() const;
  std::string FetchLiveStatus() const;
  std::string FetchLiveStatusQvr7() const;
  std::string FetchLiveStatusQvr7Sp() const;
  std::vector<uint8_t> FetchRealtimeStatusRaw() const;
  std::vector<uint8_t> FetchRealtimeStatusExRaw() const;
  std::vector<uint8_t> FetchRealtimeStatusQvr7Raw() const;
  std::vector<uint8_t> FetchRealtimeStatusQvr7SpRaw() const;
  std::vector<uint8_t> FetchRealtimeStatusQvr7SpEnhanceRaw() const;
  std::vector<uint8_t> FetchLiveStatusRaw() const;
  std::vector<uint8_t> FetchLiveStatusQvr7Raw() const;
  std::vector<uint8_t> FetchLiveStatusQvr7SpRaw() const;

  // The ink-version bytes (answer from byte 4; at least 6 answer bytes, else
  // 1006) as a JSON array of numbers, and as they are. The result byte is
  // not examined.
  std::string FetchInkVersions();
  std::vector<uint8_t> FetchInkVersionsRaw();
  // The six cartridges' JSON; at least 124 answer bytes, else 1006.
  std::string FetchInkCartridgeStatus();
  // The parts log of the kind since a time: the log bytes go to callback in
  // pieces of at most 1024 bytes, then once as (nullptr, 0); returns
  // {"digits_18_code", "log_size", "serial_number"}. A non-zero result in the
  // answer's header fails with that code and delivers nothing; no answer
  // under the parts log's code is 1006. Bytes handed over before a failure
  // stay with the callback.
  std::string FetchPartsLog(const SystemTimePoint& since, uint32_t kind, const LogCallback& callback);

 private:
  const Printer& printer_;
};

}  // namespace QvBidi
