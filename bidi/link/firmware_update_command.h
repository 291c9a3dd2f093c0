// The firmware update job: maintenance mode, then one firmware command per
// image part; the printer answers only the maintenance-mode request.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bidi/link/job_framing.h"
#include "bidi/link/sequence_ref.h"
#include "qvbidi_types.h"

namespace QvBidi::commands {

class UpdateFirmwareQvrCommand {
 public:
  static constexpr uint16_t kPartRequestID = 26;
  static constexpr uint16_t kResponseID = 48;
  static constexpr uint32_t kLastPartType = 8;

  // A view of the caller's parts; they and their data must stay valid until
  // CreateRequest returns.
  UpdateFirmwareQvrCommand(const qvbidi_firmware_tag* parts, std::size_t count) : parts_(parts), count_(count) {}

  // Every part is checked first (type 1-8, reserved 0, size not 0, data
  // present; else 1000 and no job). Each part's bytes are copied once, into
  // a payload sized for them: type, reserved, 2 zeros, size, header value,
  // data, checksum.
  Qvr2RequestJob CreateRequest(uint32_t jobId) const;
  // The result of the maintenance-mode answer (48, at least 16 bytes).
  static uint32_t ParseResponse(const SequenceRef<Qvr2Job>& answerJobs);

 private:
  const qvbidi_firmware_tag* parts_;
  std::size_t count_;
};

}  // namespace QvBidi::commands
