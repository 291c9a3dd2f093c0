/*
 * Parses and serialises the QVR7SP live record through the shared QVR7-family templates; its
 * special-ink fields make them shift every offset from 352 on by 4 bytes, live data included.
 */
#include "bidi/status/live_status_qvr7_sp.h"

#include "bidi/status/qvr7_family.h"

namespace QvBidi {

LiveStatusQvr7Sp LiveStatusQvr7Sp::From(SequenceRef<unsigned char> data, bool& ok) {
  return qvr7_family::liveFrom<LiveStatusQvr7Sp>(data, ok);
}

void to_json(nlohmann::json& j, const LiveStatusQvr7Sp& status) {
  nlohmann::json o = static_cast<const RealtimeStatusQvr7SpBase&>(status);
  o.merge_patch(status_fields::qvr7LivePatch(status));
  j = std::move(o);
}

}  // namespace QvBidi
