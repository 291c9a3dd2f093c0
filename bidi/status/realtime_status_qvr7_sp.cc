/*
 * Binds the QVR7SP realtime records to the same QVR7-family helpers as QVR7, which are
 * instantiated here for this record's wider layout. The full record's JSON is the base object with
 * the three time keys merged onto it.
 */
#include "bidi/status/realtime_status_qvr7_sp.h"

#include "bidi/status/qvr7_family.h"
#include "bidi/status/record_parsers.h"

namespace QvBidi {

bool ParseRealtimeStatusQvr7SpBaseData(const SequenceRef<unsigned char>& data, RealtimeStatusQvr7SpBase& status) {
  return qvr7_family::parseBase(data, status);
}

RealtimeStatusQvr7Sp RealtimeStatusQvr7Sp::From(SequenceRef<unsigned char> data, bool& ok) {
  return qvr7_family::realtimeFrom<RealtimeStatusQvr7Sp>(data, ok);
}

void to_json(nlohmann::json& j, const RealtimeStatusQvr7SpBase& status) {
  qvr7_family::baseToJson(j, status);
}

void to_json(nlohmann::json& j, const RealtimeStatusQvr7Sp& status) {
  // Converting through the base reference selects the base overload, so the base keys come from
  // the same code as for a bare base record.
  nlohmann::json o = static_cast<const RealtimeStatusQvr7SpBase&>(status);
  o.merge_patch(status_fields::timeValuesPatch(status));
  j = std::move(o);
}

}  // namespace QvBidi
