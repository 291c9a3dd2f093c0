// Setting and reading the printer's local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "bidi/link/setting_command.h"

namespace QvBidi::commands {

// Sends the host's local wall-clock reading at now as seconds since local
// 2000-01-01 00:00, every day counted as 86,400 s (no daylight-saving shift).
// A time the host cannot break into calendar fields is InvalidArgument.
class UpdateLocalTime : public UpdateCommand<128, 80> {
 public:
  explicit UpdateLocalTime(std::time_t now) : now_(now) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  std::time_t now_;
};

struct FetchLocalTimePayload {
  std::time_t utcTime = 0;  // seconds since the Unix epoch
  int32_t utcOffset = 0;    // the printer's offset from UTC, signed seconds

  friend bool operator==(const FetchLocalTimePayload&, const FetchLocalTimePayload&) = default;
};

struct FetchLocalTimeResponse {
  uint32_t result = 0;
  FetchLocalTimePayload payload;
};

// At least 8 bytes, else 1006: the printer clock (unsigned) at 4-7, then the
// offset's sign flag, hours, minutes and seconds at 8-11 (0 when cut).
class FetchLocalTime : public SettingCommand<129, 81> {
 public:
  std::vector<uint8_t> CreateRequestPayload() const { return std::vector<uint8_t>(8, 0); }
  FetchLocalTimeResponse ParseResponse(SequenceRef<uint8_t> payload) const;
};

// {"utc_offset": signed seconds, "utc_time": "Sat Jan  1 00:00:00 2000\n"}:
// the C library's asctime form, newline included, in English whatever the
// process locale.
void to_json(nlohmann::json& j, const FetchLocalTimePayload& payload);

}  // namespace QvBidi::commands
