#include "bidi/status/live_status_qvr7_sp.h"

#include "bidi/status/qvr7_family.h"
#include "bidi/status/record_parsers.h"

namespace QvBidi {

LiveStatusQvr7Sp LiveStatusQvr7Sp::From(SequenceRef<unsigned char> data, bool& ok) {
  LiveStatusQvr7Sp status;
  ok = ParseRealtimeStatusQvr7SpBaseData(data, status) &&
       status_fields::parseQvr7Live(BlockReader(data), status, qvr7_family::kBaseEnd<LiveStatusQvr7Sp>);
  return status;
}

void to_json(nlohmann::json& j, const LiveStatusQvr7Sp& status) {
  nlohmann::json o = static_cast<const RealtimeStatusQvr7SpBase&>(status);
  o.merge_patch(status_fields::qvr7LivePatch(status));
  j = std::move(o);
}

}  // namespace QvBidi
