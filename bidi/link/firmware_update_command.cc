/*
 * Builds the firmware update request job and reads its answer. CreateRequest first validates every
 * part, then frames a maintenance-mode request followed by one command 26 per part. partPayload
 * lays out each command's bytes from the part's fields, its data and a word-sum checksum.
 */
#include "bidi/link/firmware_update_command.h"

#include <algorithm>

#include "bidi/link/command_definition.h"
#include "bidi/link/error.h"
#include "bidi/link/word_checksum.h"
#include "platform/byte_order.h"

namespace QvBidi::commands {
namespace {

constexpr std::size_t kPartHeaderSize = 12;
constexpr std::size_t kChecksumSize = 4;

std::vector<uint8_t> partPayload(const qvbidi_firmware_tag& part) {
  const auto* data = static_cast<const uint8_t*>(part.data);
  std::vector<uint8_t> payload;
  // The sum is formed in 64 bits so that a size near the 32-bit limit does not wrap. A 1000-byte
  // part reserves 12 + 1000 + 4 = 1016 bytes, so the later insert and resize stay within capacity.
  payload.reserve(uint64_t{kPartHeaderSize} + part.size + kChecksumSize);
  // The header starts zero-filled, so bytes 2-3 stay 0.
  payload.resize(kPartHeaderSize, 0);
  payload[0] = static_cast<uint8_t>(part.type);
  payload[1] = part.reserved;
  qvr::store_be32(payload.data() + 4, part.size);
  qvr::store_be32(payload.data() + 8, part.version);
  payload.insert(payload.end(), data, data + part.size);
  payload.resize(payload.size() + kChecksumSize);
  // The checksum covers only the data, not the header, and sits right after it: for a 1000-byte
  // part it fills bytes 1012-1015.
  qvr::store_be32(payload.data() + kPartHeaderSize + part.size, WordSumChecksum(data, part.size));
  return payload;
}

}  // namespace

Qvr2RequestJob UpdateFirmwareQvrCommand::CreateRequest(uint32_t jobId) const {
  // A null parts_ is accepted only with count 0, which yields a job holding just the
  // maintenance-mode request.
  Error::VerifyArgument(count_ == 0 || parts_ != nullptr);
  const SequenceRef<qvbidi_firmware_tag> parts(parts_, count_);
  // Every part is checked before any payload is built, so one bad part throws without doing any
  // copying.
  for (const qvbidi_firmware_tag& part : parts) {
    Error::VerifyArgument(part.type >= 1 && part.type <= kLastPartType && part.reserved == 0 && part.size != 0 &&
                          part.data != nullptr);
  }
  Qvr2RequestJob job;
  job.start = JobStartForControlJob(jobId);
  job.commands.reserve(1 + count_);
  job.commands.push_back(MaintenanceModeRequest());
  // A required count of 0 means no answer is awaited for this command, so RequiredResponseCount
  // counts only the maintenance-mode request.
  for (const qvbidi_firmware_tag& part : parts) job.commands.push_back({{kPartRequestID, partPayload(part)}, 0});
  job.end = JobEndForControlJob(jobId);
  return job;
}

uint32_t UpdateFirmwareQvrCommand::ParseResponse(const SequenceRef<Qvr2Job>& answerJobs) {
  return ParseUpdateResponse(FindResponsePayload(answerJobs, kResponseID));
}

}  // namespace QvBidi::commands
