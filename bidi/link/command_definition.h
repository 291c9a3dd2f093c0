// What every printer command of the job protocol shares: its definition
// (maintenance-mode flag, request and answer codes), the request job built
// around it, the lookup of its answer, and the request builders.
#pragma once

#include <cstdint>
#include <vector>

#include "bidi/link/job_framing.h"
#include "bidi/link/sequence_ref.h"

namespace QvBidi::commands {

class CommandDefinition {
 public:
  constexpr CommandDefinition() = default;
  constexpr explicit CommandDefinition(bool isMaintenanceModeRequired)
      : isMaintenanceModeRequired_(isMaintenanceModeRequired) {}
  constexpr explicit CommandDefinition(uint16_t requestID) : requestID_(requestID) {}
  constexpr CommandDefinition(bool isMaintenanceModeRequired, uint16_t requestID, uint16_t responseID)
      : isMaintenanceModeRequired_(isMaintenanceModeRequired), requestID_(requestID), responseID_(responseID) {}

  constexpr bool IsMaintenanceModeRequired() const { return isMaintenanceModeRequired_; }
  constexpr uint16_t RequestID() const { return requestID_; }
  constexpr uint16_t ResponseID() const { return responseID_; }

  constexpr CommandDefinition& SetIsMaintenanceModeRequired(bool value) {
    isMaintenanceModeRequired_ = value;
    return *this;
  }
  constexpr CommandDefinition& SetRequestID(uint16_t value) {
    requestID_ = value;
    return *this;
  }
  constexpr CommandDefinition& SetResponseID(uint16_t value) {
    responseID_ = value;
    return *this;
  }

  friend constexpr bool operator==(const CommandDefinition&, const CommandDefinition&) = default;

 private:
  bool isMaintenanceModeRequired_ = false;
  uint16_t requestID_ = 0;
  uint16_t responseID_ = 0;
};

// Argument values as they go on the wire; the families check their ranges.
enum class Resolution : uint8_t {};
enum class PrintHead : uint8_t { Color = 0, White = 1, Special = 2 };
enum class PrintHeadIndex : uint8_t {};

// The smallest payload a request command carries; shorter ones get zeros.
inline constexpr std::size_t kMinimumRequestPayload = 8;

// Job start, the maintenance-mode request when the definition asks for it,
// the command (payload zero-padded to 8 bytes, one answer), job end.
Qvr2RequestJob CreateRequestJob(uint32_t jobId, const CommandDefinition& definition, std::vector<uint8_t> payload);

// The payload of the first answer command with this code, in job order then
// command order; IncorrectResponse (1006) when none carries it. The view
// points into the jobs.
SequenceRef<uint8_t> FindResponsePayload(const SequenceRef<Qvr2Job>& answerJobs, uint16_t responseID);

// A command's request job and its answer parsed by the class: what the
// command facade does for every simple command.
template <typename T>
Qvr2RequestJob CreateRequestJob(uint32_t jobId, const T& command) {
  return CreateRequestJob(jobId, command.GetCommandDefinition(), command.CreateRequestPayload());
}
template <typename T>
auto ParseResponse(const T& command, const SequenceRef<Qvr2Job>& answerJobs) {
  return command.ParseResponse(FindResponsePayload(answerJobs, command.GetCommandDefinition().ResponseID()));
}

// The answer of a command that changes a setting: at least 16 bytes, the
// result in bytes 0-3.
uint32_t ParseUpdateResponse(SequenceRef<uint8_t> payload);

JobStart JobStartForControlJob(uint32_t id);
JobEnd JobEndForControlJob(uint32_t id);
RequestCommand MaintenanceModeRequest();
RequestCommand IdentifierRequest();
RequestCommand RealtimeStatusRequest();
RequestCommand FetchLogRequest();
RequestCommand ListEepromBlocksRequest();
RequestCommand LoadEepromBlockDataRequest(uint32_t block);
RequestCommand InkCartridgeStatusRequest();
RequestCommand FetchPartsLogRequest(uint32_t printerTime, uint32_t kind);

}  // namespace QvBidi::commands
