// The QVR7 realtime status block: the common prefix, the QVR7 history, platen
// and jobs (the 696-byte base), then three time values (complete at 704).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "bidi/link/sequence_ref.h"
#include "bidi/status/status_fields.h"

namespace QvBidi {

struct RealtimeStatusQvr7Base {
  QVBIDI_STATUS_PREFIX_FIELDS(actuator_firmware_version);
  int16_t ink_level_white = 0;
  int16_t cleaning_solution_level = 0;
  QVBIDI_QVR7_HISTORY_FIELDS;
};

struct RealtimeStatusQvr7 : RealtimeStatusQvr7Base {
  QVBIDI_STATUS_TIME_FIELDS;

  // ok is true from 704 bytes on (the third time value is optional); below
  // 696 bytes the record is all zero. Never throws.
  static RealtimeStatusQvr7 From(SequenceRef<unsigned char> data, bool& ok);
};

// The 55 base keys.
void to_json(nlohmann::json& j, const RealtimeStatusQvr7Base& status);
// The base keys with the three time keys (58 in all).
void to_json(nlohmann::json& j, const RealtimeStatusQvr7& status);

}  // namespace QvBidi
