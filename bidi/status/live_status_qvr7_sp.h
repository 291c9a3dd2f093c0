// The QVR7SP live status block: the 700-byte QVR7SP base followed by the live
// data of the QVR7 block, 4 bytes on (complete at 756 bytes).
#pragma once

#include "bidi/status/realtime_status_qvr7_sp.h"

namespace QvBidi {

struct LiveStatusQvr7Sp : RealtimeStatusQvr7SpBase {
  QVBIDI_QVR7_LIVE_FIELDS;

  // ok is true from 756 bytes on (the left-side readings are optional); a
  // shorter block leaves filled what it reaches. Never throws.
  static LiveStatusQvr7Sp From(SequenceRef<unsigned char> data, bool& ok);
};

// The 57 base keys with the six live keys (63 in all).
void to_json(nlohmann::json& j, const LiveStatusQvr7Sp& status);

}  // namespace QvBidi
