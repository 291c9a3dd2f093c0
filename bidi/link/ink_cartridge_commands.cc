/*
 * Fetches the ink supply states. The job wraps a single cartridge request in control-job framing.
 * The answer's payload is split into six 20-byte entries read in wire order and stored by color.
 */
#include "bidi/link/ink_cartridge_commands.h"

#include "bidi/link/bounded_read.h"
#include "bidi/link/command_definition.h"
#include "bidi/link/error.h"

namespace QvBidi::commands {
namespace {

InkCartridgeStatus entryAt(SequenceRef<uint8_t> payload, std::size_t offset) {
  // An offset past the end gives an empty range: every field reads 0.
  const uint8_t* end = payload.data() + payload.size();
  const uint8_t* begin = offset < payload.size() ? payload.data() + offset : end;
  return ParseInkCartridgeStatus(begin, end);
}

}  // namespace

CmykWhiteInkCartridgeStatus ParseInkCartridgeStatusResponse(SequenceRef<uint8_t> payload) {
  CmykWhiteInkCartridgeStatus s;
  // Offsets step by 20 from 4, because the first 4 bytes hold the result word.
  s.black = entryAt(payload, 4);
  s.yellow = entryAt(payload, 24);
  s.cyan = entryAt(payload, 44);
  s.magenta = entryAt(payload, 64);
  s.white12 = entryAt(payload, 84);
  s.white34 = entryAt(payload, 104);
  return s;
}

Qvr2RequestJob FetchInkCartridgeStatus::CreateJob(uint32_t jobId) {
  return {JobStartForControlJob(jobId), {InkCartridgeStatusRequest()}, JobEndForControlJob(jobId)};
}

FetchInkCartridgeStatusResponse FetchInkCartridgeStatus::ParseResponse(const SequenceRef<Qvr2Job>& answerJobs) {
  const SequenceRef<uint8_t> payload = FindResponsePayload(answerJobs, kResponseID);
  // ParseInkCartridgeStatusResponse accepts any length, but this path demands the full 124 bytes
  // so that no entry silently reads as zero.
  Error::VerifyResponse(payload.size() >= kInkCartridgeAnswerSize);
  // The result word comes from the first four bytes, ahead of the entries.
  return {ReadBe32(payload, 0), ParseInkCartridgeStatusResponse(payload)};
}

}  // namespace QvBidi::commands
