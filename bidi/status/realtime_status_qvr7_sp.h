// The QVR7SP realtime status block: the QVR7 block with the two special-ink
// levels after the cleaning solution, every later field 4 bytes on (the base
// is 700 bytes, the block complete at 708).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "bidi/link/sequence_ref.h"
#include "bidi/status/status_fields.h"

namespace QvBidi {

struct RealtimeStatusQvr7SpBase {
  QVBIDI_STATUS_PREFIX_FIELDS(actuator_firmware_version);
  int16_t ink_level_white = 0;
  int16_t cleaning_solution_level = 0;
  int16_t ink_level_special1 = 0;
  int16_t ink_level_special2 = 0;
  QVBIDI_QVR7_HISTORY_FIELDS;
};

struct RealtimeStatusQvr7Sp : RealtimeStatusQvr7SpBase {
  QVBIDI_STATUS_TIME_FIELDS;

  // ok is true from 708 bytes on (the third time value is optional); below
  // 700 bytes the record is all zero. Never throws.
  static RealtimeStatusQvr7Sp From(SequenceRef<unsigned char> data, bool& ok);
};

// The 57 base keys.
void to_json(nlohmann::json& j, const RealtimeStatusQvr7SpBase& status);
// The base keys with the three time keys (60 in all).
void to_json(nlohmann::json& j, const RealtimeStatusQvr7Sp& status);

}  // namespace QvBidi
