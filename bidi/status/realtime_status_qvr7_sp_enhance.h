// The enhanced QVR7SP realtime status block (792 bytes): the common prefix,
// ten ink levels, the maintenance history, the platen status, the current
// and reserved jobs, and three time values. The status CSV files read the raw
// block by the same offsets.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "bidi/link/sequence_ref.h"
#include "bidi/status/status_fields.h"

namespace QvBidi {

struct RealtimeStatusQvr7SpEnhanceBase {
  QVBIDI_STATUS_PREFIX_FIELDS(actuator_firmware_version);
  int16_t ink_level_white = 0;
  int16_t cleaning_solution_level = 0;
  int16_t ink_level_special1 = 0;
  int16_t ink_level_special2 = 0;
  int16_t ink_level_finishing_fluid1 = 0;
  int16_t ink_level_finishing_fluid2 = 0;
  QVBIDI_QVR7_HISTORY_FIELDS;
};

struct RealtimeStatusQvr7SpEnhance : RealtimeStatusQvr7SpEnhanceBase {
  QVBIDI_STATUS_TIME_FIELDS;

  // ok is true from 776 bytes on (the third time value is optional); below
  // 768 bytes the record is all zero. Never throws.
  static RealtimeStatusQvr7SpEnhance From(SequenceRef<unsigned char> data, bool& ok);
};

// The 59 base keys.
void to_json(nlohmann::json& j, const RealtimeStatusQvr7SpEnhanceBase& status);
// The base keys with the three time keys (62 in all).
void to_json(nlohmann::json& j, const RealtimeStatusQvr7SpEnhance& status);

}  // namespace QvBidi
