// The requests of the control channel (TCP 48001). Each answer's command is
// the request's plus 0x100; any other number is IncorrectResponse (1006).
#pragma once

#include <cstdint>
#include <vector>

#include "bidi/link/control_framing.h"
#include "bidi/link/ink_cartridge_status.h"
#include "bidi/link/status_commands.h"

namespace QvBidi::control {

// A request of 4 zero bytes whose answer data is handed over unparsed for
// the status records.
template <uint16_t Command>
class RawStatusRequest {
 public:
  static constexpr uint16_t kRequest = Command;
  static constexpr uint16_t kResponse = Command | 0x100;
  static Request CreateRequest();
  static std::vector<uint8_t> ParseResponse(Response response);
};

class RealtimeStatus : public RawStatusRequest<7> {};
class RealtimeStatusEx : public RawStatusRequest<10> {};
class RealtimeStatusQvr7 : public RawStatusRequest<13> {};
class RealtimeStatusQvr7Sp : public RawStatusRequest<19> {};
class RealtimeStatusQvr7SpEnhance : public RawStatusRequest<24> {};
class LiveStatus : public RawStatusRequest<12> {};
class LiveStatusQvr7 : public RawStatusRequest<14> {};
class LiveStatusQvr7Sp : public RawStatusRequest<20> {};

class InkVersions {
 public:
  static constexpr uint16_t kRequest = 25;
  static constexpr uint16_t kResponse = 0x119;
  static Request CreateRequest();
  // As the job command's answer: at least 6 bytes, result in byte 0.
  static commands::FetchInkVersionsResponse ParseResponse(const Response& response);
};

class InkCartridgeStatus {
 public:
  static constexpr uint16_t kRequest = 9;
  static constexpr uint16_t kResponse = 0x109;
  static Request CreateRequest();
  // The six cartridges; at least 124 bytes. No result code is read: callers
  // use the cartridges only.
  static commands::CmykWhiteInkCartridgeStatus ParseResponse(const Response& response);
};

// Its answer goes through the parts-log parser.
class PartsLog {
 public:
  static constexpr uint16_t kRequest = 11;
  static constexpr uint16_t kResponse = 0x10B;
  // printerTime then kind, big-endian.
  static Request CreateRequest(uint32_t printerTime, uint32_t kind);
};

}  // namespace QvBidi::control
