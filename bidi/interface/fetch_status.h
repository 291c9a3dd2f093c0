// The composite status command: maintenance mode, the identifiers and the
// basic realtime status in one job, answered with the serial number and the
// decoded realtime status.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "bidi/link/job_framing.h"
#include "bidi/link/sequence_ref.h"
#include "bidi/status/realtime_status.h"

namespace QvBidi::commands {

struct FetchStatusResponse {
  uint32_t result = 0;
  std::string serialNumber;
  RealtimeStatus realtimeStatus;
};

// {"realtime_status", "serial_number"}.
void to_json(nlohmann::json& j, const FetchStatusResponse& response);

class FetchStatus {
 public:
  // Commands 22, 108 and 135; three answers.
  static Qvr2RequestJob CreateJob(uint32_t jobId);
  // The last identifiers and realtime answers of all jobs: a non-zero
  // identifiers result is its error; a missing answer, a short answer or a
  // realtime block too short for its record is 1006. The realtime answer's
  // own result byte is not looked at.
  static FetchStatusResponse ParseResponse(const SequenceRef<Qvr2Job>& answerJobs);
};

}  // namespace QvBidi::commands
