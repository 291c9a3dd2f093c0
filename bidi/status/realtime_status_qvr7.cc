/*
 * Binds the QVR7 realtime records to the shared QVR7-family helpers. Parsing and the base JSON are
 * handed to those helpers, and the full record's JSON is the base object with the three time keys
 * merged onto it.
 */
#include "bidi/status/realtime_status_qvr7.h"

#include "bidi/status/qvr7_family.h"
#include "bidi/status/record_parsers.h"

namespace QvBidi {

bool ParseRealtimeStatusQvr7BaseData(const SequenceRef<unsigned char>& data, RealtimeStatusQvr7Base& status) {
  return qvr7_family::parseBase(data, status);
}

RealtimeStatusQvr7 RealtimeStatusQvr7::From(SequenceRef<unsigned char> data, bool& ok) {
  return qvr7_family::realtimeFrom<RealtimeStatusQvr7>(data, ok);
}

void to_json(nlohmann::json& j, const RealtimeStatusQvr7Base& status) {
  qvr7_family::baseToJson(j, status);
}

void to_json(nlohmann::json& j, const RealtimeStatusQvr7& status) {
  // Converting through the base reference selects the base overload, so a full record and a bare
  // base record get their base keys from the same code.
  nlohmann::json o = static_cast<const RealtimeStatusQvr7Base&>(status);
  o.merge_patch(status_fields::timeValuesPatch(status));
  j = std::move(o);
}

}  // namespace QvBidi
