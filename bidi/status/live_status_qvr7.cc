/*
 * Parses and serialises the QVR7 live record through the shared QVR7-family templates, which apply
 * no offset shift since this type has no special-ink fields.
 */
#include "bidi/status/live_status_qvr7.h"

#include "bidi/status/qvr7_family.h"

namespace QvBidi {

LiveStatusQvr7 LiveStatusQvr7::From(SequenceRef<unsigned char> data, bool& ok) {
  return qvr7_family::liveFrom<LiveStatusQvr7>(data, ok);
}

void to_json(nlohmann::json& j, const LiveStatusQvr7& status) {
  nlohmann::json o = static_cast<const RealtimeStatusQvr7Base&>(status);
  o.merge_patch(status_fields::qvr7LivePatch(status));
  j = std::move(o);
}

}  // namespace QvBidi
