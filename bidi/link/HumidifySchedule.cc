/*
 * Encodes and decodes the humidify schedule, up to seven slots each with a weekday and a start and
 * end time, and the humidify extension level. Both directions use 8-byte slots from byte 8. The
 * request carries only count slots, while the answer always holds seven. An hour or minute of 255
 * marks an unset time: it passes validation and shows as an empty side in the JSON.
 */
#include "bidi/link/HumidifySchedule.h"

#include <nlohmann/json.hpp>

#include "bidi/link/bounded_read.h"
#include "bidi/link/string_printf.h"

namespace QvBidi::commands {
namespace {

constexpr std::size_t kSlots = 7;
constexpr std::size_t kEntrySize = 8;
constexpr std::size_t kAnswerSize = 64;
constexpr uint8_t kNone = 255;

bool validHour(uint8_t hour) {
  return hour < 24 || hour == kNone;
}
bool validMinute(uint8_t minute) {
  return minute < 60 || minute == kNone;
}
bool validTimes(const qvbidi_humidify_schedule_entry_tag& e) {
  return validHour(e.start_hour) && validMinute(e.start_minute) && validHour(e.end_hour) && validMinute(e.end_minute);
}

std::string timeText(uint8_t hour, uint8_t minute) {
  return hour == kNone || minute == kNone ? std::string() : string_printf("%02d:%02d", hour, minute);
}

}  // namespace

std::vector<uint8_t> UpdateHumidifySchedule::CreateRequestPayload() const {
  Error::VerifyArgument(schedule_.count <= kSlots);
  // An empty schedule goes as count 1 with a single slot at byte 8 whose weekday byte is 255, in a
  // fixed 16-byte payload.
  if (schedule_.count == 0) return PayloadOf(16, {1, 0, 0, 0, 0, 0, 0, 0, 1, kNone});
  // Each slot holds a 1, the weekday, start hour and minute, end hour and minute, and two zero
  // bytes; count 7 gives 8 + 8 x 7 = 64 bytes.
  std::vector<uint8_t> payload(8 + kEntrySize * schedule_.count, 0);
  payload[0] = schedule_.count;
  for (std::size_t i = 0; i < schedule_.count; ++i) {
    const auto& e = schedule_.entries[i];
    Error::VerifyArgument(e.weekday < 7 || e.weekday == QVBIDI_HUMIDIFY_WEEKDAY_NONE);
    Error::VerifyArgument(validTimes(e));
    uint8_t* at = payload.data() + 8 + kEntrySize * i;
    at[0] = 1;
    at[1] = static_cast<uint8_t>(e.weekday);
    at[2] = e.start_hour;
    at[3] = e.start_minute;
    at[4] = e.end_hour;
    at[5] = e.end_minute;
  }
  return payload;
}

FetchHumidifyScheduleResponse FetchHumidifySchedule::ParseResponse(SequenceRef<uint8_t> payload) const {
  // The answer has no count; 64 bytes covers the 8-byte head and all seven slots.
  Error::VerifyResponse(payload.size() >= kAnswerSize);
  FetchHumidifyScheduleResponse r;
  r.result = ReadBe32(payload, 0);
  r.payload.count = kSlots;
  for (std::size_t i = 0; i < kSlots; ++i) {
    const uint8_t* at = payload.data() + 8 + kEntrySize * i;
    // Any slot whose weekday byte is 255 makes the whole result empty, even after valid slots.
    if (at[1] == kNone) {
      r.payload.count = 0;
      break;
    }
    const qvbidi_humidify_schedule_entry_tag e{at[1], at[2], at[3], at[4], at[5]};
    Error::VerifyArgument(e.weekday < 7);
    Error::VerifyResponse(validTimes(e));
    r.payload.entries[i] = e;
  }
  return r;
}

void to_json(nlohmann::json& j, const FetchHumidifySchedulePayload& payload) {
  j = nlohmann::json::object();
  const std::size_t count = std::min<std::size_t>(payload.count, kSlots);
  for (std::size_t i = 0; i < count; ++i) {
    const auto& e = payload.entries[i];
    // Weekday 2 from 06:00 to 07:15 gives {"2": "06:00,07:15"}; a later slot with the same weekday
    // replaces the earlier one.
    j[string_printf("%u", e.weekday)] =
        timeText(e.start_hour, e.start_minute) + "," + timeText(e.end_hour, e.end_minute);
  }
}

std::vector<uint8_t> UpdateHumidifyExtension::CreateRequestPayload() const {
  // The level goes in byte 0 of an 8-byte payload; the answer's level at byte 4 must lie in the
  // same range.
  Error::VerifyArgument(level_ >= 1 && level_ <= 3);
  return PayloadOf(8, {static_cast<uint8_t>(level_)});
}

FetchHumidifyExtensionResponse FetchHumidifyExtension::ParseResponse(SequenceRef<uint8_t> payload) const {
  FetchHumidifyExtensionResponse r{ReadBe32(payload, 0), ReadU8(payload, 4)};
  Error::VerifyResponse(r.level >= 1 && r.level <= 3);
  return r;
}

}  // namespace QvBidi::commands
