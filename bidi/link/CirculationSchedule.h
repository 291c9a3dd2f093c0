// The white-ink circulation schedule: up to eight runs a day, each normal or
// long.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "bidi/link/setting_command.h"
#include "qvbidi_types.h"

namespace QvBidi::commands {

// Count 0 goes as one entry of kind 1 at FF:FF (the printer's "empty"); else
// the count word and per entry kind, 0, hour, minute. A count above 8, a kind
// other than 1 or 2, an hour above 23 or a minute above 59 is refused (1000);
// the first bad entry stops the build. Keeps a reference to the caller's
// record, read when the payload is built.
class UpdateCirculationSchedule : public ShortUpdateCommand<130, 82> {
 public:
  explicit UpdateCirculationSchedule(const qvbidi_circulation_schedule_tag& schedule) : schedule_(schedule) {}
  std::vector<uint8_t> CreateRequestPayload() const;

 private:
  const qvbidi_circulation_schedule_tag& schedule_;
};

// The record, so the JSON form is found beside the commands.
struct FetchCirculationSchedulePayload : qvbidi_circulation_schedule_tag {};

struct FetchCirculationScheduleResponse {
  uint32_t result = 0;
  FetchCirculationSchedulePayload payload{};
};

// The count at byte 4 (at most 8) and at least 8 + 4 x count bytes, else
// 1006. An FF:FF entry reads as the empty schedule; a kind other than 1 or 2
// is InvalidArgument (1000), an hour or minute out of range 1006.
class FetchCirculationSchedule : public SettingCommand<131, 83> {
 public:
  std::vector<uint8_t> CreateRequestPayload() const { return std::vector<uint8_t>(8, 0); }
  FetchCirculationScheduleResponse ParseResponse(SequenceRef<uint8_t> payload) const;
};

// {"07:30": "long", "23:05": "normal"}; a kind other than 1 or 2 gives "".
void to_json(nlohmann::json& j, const FetchCirculationSchedulePayload& payload);

}  // namespace QvBidi::commands
