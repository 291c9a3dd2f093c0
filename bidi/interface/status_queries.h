// The status queries beside the command facade: the device information and
// the eight status blocks, each decoded into its record's compact JSON or
// handed over raw. Like the facade, one request job per call over a
// connection of its own; failures leave as QvBidi::Error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bidi/link/connector.h"

namespace QvBidi {

class StatusQueries {
 public:
  // The printer must outlive the queries; nothing else is kept.
  explicit StatusQueries(const Printer& printer) : printer_(&printer) {}

  // {"device", "driver"} from the queue's driver model code; no connection.
  std::string GetDeviceInfo() const;
  // Maintenance mode, identifiers and realtime status in one job:
  // {"realtime_status", "serial_number"}.
  std::string FetchStatus() const;

  // JSON forms: 1006 when the block is too short for its record. Raw forms:
  // the whole answer, whatever its length. Both fail with the block's first
  // byte when it is not 0.
  std::string FetchRealtimeStatus() const;
  std::vector<uint8_t> FetchRealtimeStatusRaw() const;
  std::string FetchRealtimeStatusEx() const;
  std::vector<uint8_t> FetchRealtimeStatusExRaw() const;
  std::string FetchRealtimeStatusQvr7() const;
  std::vector<uint8_t> FetchRealtimeStatusQvr7Raw() const;
  std::string FetchRealtimeStatusQvr7Sp() const;
  std::vector<uint8_t> FetchRealtimeStatusQvr7SpRaw() const;
  std::string FetchRealtimeStatusQvr7SpEnhance() const;
  std::vector<uint8_t> FetchRealtimeStatusQvr7SpEnhanceRaw() const;
  std::string FetchLiveStatus() const;
  std::vector<uint8_t> FetchLiveStatusRaw() const;
  std::string FetchLiveStatusQvr7() const;
  std::vector<uint8_t> FetchLiveStatusQvr7Raw() const;
  std::string FetchLiveStatusQvr7Sp() const;
  std::vector<uint8_t> FetchLiveStatusQvr7SpRaw() const;

 private:
  const Printer* printer_;
};

}  // namespace QvBidi
