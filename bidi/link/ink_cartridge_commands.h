// The job command that fetches the six ink supplies, and the parse of their
// answer shared with the control channel and the live status records.
#pragma once

#include <cstdint>

#include "bidi/link/ink_cartridge_status.h"
#include "bidi/link/job_framing.h"
#include "bidi/link/sequence_ref.h"

namespace QvBidi::commands {

// The result and six 20-byte entries.
inline constexpr std::size_t kInkCartridgeAnswerSize = 124;

struct FetchInkCartridgeStatusResponse {
  uint32_t result = 0;
  CmykWhiteInkCartridgeStatus status;
};

// The six entries from their wire offsets (black 4, yellow 24, cyan 44,
// magenta 64, white12 84, white34 104) into record order. Any length: a
// field the answer does not wholly hold reads 0.
CmykWhiteInkCartridgeStatus ParseInkCartridgeStatusResponse(SequenceRef<uint8_t> payload);

class FetchInkCartridgeStatus {
 public:
  static constexpr uint16_t kRequestID = 142;
  static constexpr uint16_t kResponseID = 93;

  // Job start, the cartridge request, job end; no maintenance mode.
  static Qvr2RequestJob CreateJob(uint32_t jobId);
  // The first answer 93 across the jobs, at least 124 bytes; else 1006.
  static FetchInkCartridgeStatusResponse ParseResponse(const SequenceRef<Qvr2Job>& answerJobs);
};

}  // namespace QvBidi::commands
