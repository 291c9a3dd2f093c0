/*
 * Parses the extended realtime block, which is the basic 428 bytes followed by the platen state
 * and the current and reserved jobs, and serialises it as the basic record's JSON with three keys
 * added. Its parser fills only the fields after 428, so it runs after the basic one.
 */
#include "bidi/status/realtime_status_ex.h"

#include <nlohmann/json.hpp>

#include "bidi/status/record_parsers.h"

namespace QvBidi {

bool ParseRealtimeStatusDataEx(const SequenceRef<unsigned char>& data, RealtimeStatusEx& r) {
  const std::size_t n = data.size();
  if (n < 428) return false;
  const BlockReader in(data);
  // A block cut inside the platen word still decodes it, from 0: "stopping".
  r.platen_status = ParsePlatenStatus(in.u32(428));
  if (n < 432) return false;
  r.current_job.name = in.text(432, 128);
  // With 432 to 563 bytes the current job name is read but not its ID.
  if (n < 564) return false;
  r.current_job.job_id = in.u32(560);
  r.reserved_job.name = in.text(564, 128);
  // A block of 692 to 695 bytes passes this check, yet the reserved job ID reads 0 because its 4
  // bytes are not whole.
  if (n < 692) return false;
  r.reserved_job.job_id = in.u32(692);
  return true;
}

RealtimeStatusEx RealtimeStatusEx::From(SequenceRef<unsigned char> data, bool& ok) {
  RealtimeStatusEx status;
  // If the basic stage fails, the extended fields are left untouched.
  ok = ParseRealtimeStatusData(data, status) && ParseRealtimeStatusDataEx(data, status);
  return status;
}

void to_json(nlohmann::json& j, const RealtimeStatusEx& r) {
  nlohmann::json o = static_cast<const RealtimeStatus&>(r);
  o.merge_patch({{"platen_status", r.platen_status}, {"current_job", r.current_job}, {"reserved_job", r.reserved_job}});
  j = std::move(o);
}

}  // namespace QvBidi
