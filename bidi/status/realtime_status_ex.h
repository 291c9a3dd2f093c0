// The extended realtime status block (696 bytes): the basic block followed by
// the platen status and the current and reserved jobs.
#pragma once

#include "bidi/status/realtime_status.h"

namespace QvBidi {

struct RealtimeStatusEx : RealtimeStatus {
  PlatenStatus platen_status;
  PrintJobStatus current_job;
  PrintJobStatus reserved_job;

  // ok is true from 692 bytes on (the reserved job's id is optional); a
  // shorter block leaves filled what it reaches. Never throws.
  static RealtimeStatusEx From(SequenceRef<unsigned char> data, bool& ok);
};

// The 55 keys of the base with "platen_status", "current_job", "reserved_job".
void to_json(nlohmann::json& j, const RealtimeStatusEx& status);

}  // namespace QvBidi
