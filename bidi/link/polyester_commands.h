// The printer's expiration time for polyester printing, the printer time it
// was set against, and whether polyester printing is disabled.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>

#include "bidi/link/date_time.h"
#include "bidi/link/job_framing.h"
#include "bidi/link/sequence_ref.h"

namespace QvBidi::commands {

struct PolyesterPrintingExpirationTime {
  SystemTimePoint expirationTime;
  SystemTimePoint printerTime;
  bool polyesterDisabled = false;
};

struct FetchPolyesterPrintingExpirationTimeResponse {
  uint32_t result = 0;
  PolyesterPrintingExpirationTime time;
};

// {"expiration_time", "printer_time"} as "%FT%TZ" in UTC, "polyester_disabled".
void to_json(nlohmann::json& j, const PolyesterPrintingExpirationTime& value);

class UpdatePolyesterPrintingExpirationTime {
 public:
  static constexpr uint16_t kRequestID = 145;
  static constexpr uint16_t kResponseID = 95;

  // Maintenance mode, then both times in printer-clock seconds. A time
  // outside the printer clock (before 2000-01-01T00:00:00Z, or at or after
  // 2068-01-19T03:14:08Z, where its 32 bits would wrap) is 1000, no job.
  static Qvr2RequestJob CreateJob(uint32_t jobId, SystemTimePoint expiration, SystemTimePoint printerTime);
  static uint32_t ParseResponse(const SequenceRef<Qvr2Job>& answerJobs);
};

class FetchPolyesterPrintingExpirationTime {
 public:
  static constexpr uint16_t kRequestID = 146;
  static constexpr uint16_t kResponseID = 96;

  static Qvr2RequestJob CreateJob(uint32_t jobId);
  // At least 16 bytes: result, the two times, the flag at byte 12.
  static FetchPolyesterPrintingExpirationTimeResponse ParseResponse(const SequenceRef<Qvr2Job>& answerJobs);
};

}  // namespace QvBidi::commands
