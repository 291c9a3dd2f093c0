/*
 * Assembles control-channel request jobs: job start, an optional maintenance-mode request, the
 * command, and job end, all under one id. It also finds a command's answer among the answer jobs.
 */
#include "bidi/link/command_definition.h"

#include "bidi/link/error.h"
#include "platform/byte_order.h"

namespace QvBidi::commands {
namespace {

constexpr uint8_t kControlJobKind = 0x0C;
constexpr uint8_t kControlJobClass = 'C';

RequestCommand request(uint16_t code, std::vector<uint8_t> payload) {
  // The 1 is the single answer the command expects.
  return {{code, std::move(payload)}, 1};
}

RequestCommand zeroRequest(uint16_t code) {
  return request(code, std::vector<uint8_t>(kMinimumRequestPayload, 0));
}

std::vector<uint8_t> twoWords(uint32_t first, uint32_t second) {
  // Block 5 becomes 00 00 00 05 00 00 00 00.
  std::vector<uint8_t> payload(8, 0);
  qvr::store_be32(payload.data(), first);
  qvr::store_be32(payload.data() + 4, second);
  return payload;
}

}  // namespace

Qvr2RequestJob CreateRequestJob(uint32_t jobId, const CommandDefinition& definition, std::vector<uint8_t> payload) {
  // A 3-byte payload gains five zero bytes; longer payloads are kept whole.
  if (payload.size() < kMinimumRequestPayload) payload.resize(kMinimumRequestPayload, 0);
  Qvr2RequestJob job;
  job.start = JobStartForControlJob(jobId);
  // The maintenance-mode request goes ahead of the command in the same job.
  if (definition.IsMaintenanceModeRequired()) job.commands.push_back(MaintenanceModeRequest());
  job.commands.push_back(request(definition.RequestID(), std::move(payload)));
  job.end = JobEndForControlJob(jobId);
  return job;
}

SequenceRef<uint8_t> FindResponsePayload(const SequenceRef<Qvr2Job>& answerJobs, uint16_t responseID) {
  // The first match wins; later answers with the same code are ignored.
  for (const Qvr2Job& job : answerJobs) {
    for (const Command& command : job.commands) {
      if (command.code == responseID) return SequenceRef<uint8_t>(command.payload);
    }
  }
  throw Error::IncorrectResponse(nullptr);
}

uint32_t ParseUpdateResponse(SequenceRef<uint8_t> payload) {
  // All 16 bytes must be present even though only the first four are read.
  Error::VerifyResponse(payload.size() >= 16);
  return qvr::load_be32(payload.data());
}

JobStart JobStartForControlJob(uint32_t id) {
  return {kControlJobKind, kControlJobClass, id};
}
JobEnd JobEndForControlJob(uint32_t id) {
  return {0, id};
}
RequestCommand MaintenanceModeRequest() {
  return zeroRequest(22);
}
RequestCommand IdentifierRequest() {
  return zeroRequest(108);
}
RequestCommand RealtimeStatusRequest() {
  return zeroRequest(135);
}
RequestCommand FetchLogRequest() {
  return zeroRequest(35);
}
RequestCommand ListEepromBlocksRequest() {
  return zeroRequest(85);
}
RequestCommand LoadEepromBlockDataRequest(uint32_t block) {
  return request(28, twoWords(block, 0));
}
RequestCommand InkCartridgeStatusRequest() {
  return zeroRequest(142);
}
RequestCommand FetchPartsLogRequest(uint32_t printerTime, uint32_t kind) {
  return request(151, twoWords(printerTime, kind));
}

}  // namespace QvBidi::commands
