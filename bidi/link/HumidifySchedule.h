// The humidify schedule (one period per weekday) and the humidify extension
// level.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "bidi/link/setting_command.h"
#include "qvbidi_types.h"

namespace QvBidi::commands {

// Count 0 goes as one entry of weekday 255 (the printer's "empty"); else the
// count and per entry 1, weekday, start hour and minute, end hour and minute,
// 0, 0. A count above 7, a weekday other than 0-6 or 255, an hour other than
// 0-23 or 255 or a minute other than 0-59 or 255 is refused (1000); the first
// bad entry stops the build. Keeps a reference to the caller's record.
class UpdateHumidifySchedule : public ShortUpdateCommand<153, 99> {
 public:
  explicit UpdateHumidifySchedule(const qvbidi_humidify_schedule_tag& schedule) : schedule_(schedule) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  const qvbidi_humidify_schedule_tag& schedule_;
};

struct FetchHumidifySchedulePayload : qvbidi_humidify_schedule_tag {};

struct FetchHumidifyScheduleResponse {
  uint32_t result = 0;
  FetchHumidifySchedulePayload payload{};
};

// At least 64 bytes, else 1006: seven slots from byte 8. Weekday 255 in a
// slot reads as the empty schedule (the printer's empty form puts it in the
// first); a weekday above 6 is InvalidArgument (1000), an hour or minute out
// of range 1006.
class FetchHumidifySchedule : public SettingCommand<154, 100> {
 public:
  std::vector<uint8_t> CreateRequestPayload() const { return std::vector<uint8_t>(8, 0); }
  FetchHumidifyScheduleResponse ParseResponse(SequenceRef<uint8_t> payload) const;
};

// {"1": "09:00,10:30"}; a time whose hour or minute is 255 is written "".
void to_json(nlohmann::json& j, const FetchHumidifySchedulePayload& payload);

// The level (1 to 3, else 1000) in byte 0.
class UpdateHumidifyExtension : public ShortUpdateCommand<155, 101> {
 public:
  explicit UpdateHumidifyExtension(qvbidi_humidify_extension_t level) : level_(level) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  qvbidi_humidify_extension_t level_;
};

struct FetchHumidifyExtensionResponse {
  uint32_t result = 0;
  qvbidi_humidify_extension_t level = 0;
};

// Any length: the result at 0-3, the level at byte 4 (0 when cut); a level
// outside 1 to 3 is 1006.
class FetchHumidifyExtension : public SettingCommand<156, 102> {
 public:
  std::vector<uint8_t> CreateRequestPayload() const { return std::vector<uint8_t>(8, 0); }
  FetchHumidifyExtensionResponse ParseResponse(SequenceRef<uint8_t> payload) const;
};

}  // namespace QvBidi::commands
