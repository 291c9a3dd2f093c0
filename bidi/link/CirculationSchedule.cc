/*
 * Builds the circulation schedule update payload, reads the fetch answer back into the same record
 * and gives it a JSON form keyed by time. Entries are 4 bytes: kind, a zero byte, hour and minute.
 * They start at byte 4 in the request and at byte 8 in the answer, which puts a 4-byte result and
 * the count first.
 */
#include "bidi/link/CirculationSchedule.h"

#include <nlohmann/json.hpp>

#include "bidi/link/bounded_read.h"
#include "bidi/link/string_printf.h"

namespace QvBidi::commands {
namespace {

constexpr std::size_t kMaxEntries = 8;
constexpr std::size_t kEntrySize = 4;
constexpr std::size_t kFirstEntry = 8;  // in the answer, after result and count
constexpr uint8_t kNone = 0xFF;

bool validKind(uint32_t kind) {
  return kind == QVBIDI_CIRCULATION_NORMAL || kind == QVBIDI_CIRCULATION_LONG;
}

}  // namespace

std::vector<uint8_t> UpdateCirculationSchedule::CreateRequestPayload() const {
  Error::VerifyArgument(schedule_.count <= kMaxEntries);
  // An empty schedule goes as count 1 with one normal entry at FF:FF, the printer's empty marker,
  // in a fixed 8-byte payload.
  if (schedule_.count == 0) return PayloadOf(8, {1, 0, 0, 0, QVBIDI_CIRCULATION_NORMAL, 0, kNone, kNone});
  // Count 2 gives 4 + 4 x 2 = 12 bytes, with the second entry at offset 8; only byte 0 of the
  // count word is written.
  std::vector<uint8_t> payload(4 + kEntrySize * schedule_.count, 0);
  payload[0] = schedule_.count;
  for (std::size_t i = 0; i < schedule_.count; ++i) {
    const auto& e = schedule_.entries[i];
    Error::VerifyArgument(validKind(e.kind));
    Error::VerifyArgument(e.hour < 24);
    Error::VerifyArgument(e.minute < 60);
    uint8_t* at = payload.data() + 4 + kEntrySize * i;
    at[0] = static_cast<uint8_t>(e.kind);
    at[2] = e.hour;
    at[3] = e.minute;
  }
  return payload;
}

FetchCirculationScheduleResponse FetchCirculationSchedule::ParseResponse(SequenceRef<uint8_t> payload) const {
  FetchCirculationScheduleResponse r;
  r.result = ReadBe32(payload, 0);
  const uint8_t count = ReadU8(payload, 4);
  // Checked before any entry is read: count 3 needs at least 8 + 4 x 3 = 20 bytes.
  Error::VerifyResponse(count <= kMaxEntries && payload.size() >= kFirstEntry + kEntrySize * count);
  r.payload.count = count;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kFirstEntry + kEntrySize * i;
    const uint8_t kind = payload[at];
    const uint8_t hour = payload[at + 2];
    const uint8_t minute = payload[at + 3];
    // An FF:FF entry empties the whole result, even after valid entries, because count is reset to
    // 0.
    if (hour == kNone && minute == kNone) {
      r.payload.count = 0;
      break;
    }
    Error::VerifyArgument(validKind(kind));
    Error::VerifyResponse(hour < 24 && minute < 60);
    r.payload.entries[i] = {hour, minute, kind};
  }
  return r;
}

void to_json(nlohmann::json& j, const FetchCirculationSchedulePayload& payload) {
  j = nlohmann::json::object();
  // Clamped so that a record with a count above 8 never reads past entries.
  const std::size_t count = std::min<std::size_t>(payload.count, kMaxEntries);
  for (std::size_t i = 0; i < count; ++i) {
    const auto& e = payload.entries[i];
    const char* kind = e.kind == QVBIDI_CIRCULATION_NORMAL ? "normal" : e.kind == QVBIDI_CIRCULATION_LONG ? "long" : "";
    // Two entries at the same time share one key, so the later kind replaces the earlier.
    j[string_printf("%02d:%02d", e.hour, e.minute)] = kind;
  }
}

}  // namespace QvBidi::commands
