// The QVR7 live status block: the 696-byte QVR7 base followed by the live
// data (complete at 752 bytes); it carries no time values.
#pragma once

#include "bidi/status/realtime_status_qvr7.h"

namespace QvBidi {

struct LiveStatusQvr7 : RealtimeStatusQvr7Base {
  QVBIDI_QVR7_LIVE_FIELDS;

  // ok is true from 752 bytes on (the left-side readings are optional); a
  // shorter block leaves filled what it reaches. Never throws.
  static LiveStatusQvr7 From(SequenceRef<unsigned char> data, bool& ok);
};

// The 55 base keys with the six live keys (61 in all).
void to_json(nlohmann::json& j, const LiveStatusQvr7& status);

}  // namespace QvBidi
