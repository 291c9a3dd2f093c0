#include "bidi/status/live_status_qvr7.h"

#include "bidi/status/qvr7_family.h"
#include "bidi/status/record_parsers.h"

namespace QvBidi {

LiveStatusQvr7 LiveStatusQvr7::From(SequenceRef<unsigned char> data, bool& ok) {
  LiveStatusQvr7 status;
  ok = ParseRealtimeStatusQvr7BaseData(data, status) &&
       status_fields::parseQvr7Live(BlockReader(data), status, qvr7_family::kBaseEnd<LiveStatusQvr7>);
  return status;
}

void to_json(nlohmann::json& j, const LiveStatusQvr7& status) {
  nlohmann::json o = static_cast<const RealtimeStatusQvr7Base&>(status);
  o.merge_patch(status_fields::qvr7LivePatch(status));
  j = std::move(o);
}

}  // namespace QvBidi
