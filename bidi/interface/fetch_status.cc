/*
 * Builds the composite status job and reads its answers. CreateJob wraps the maintenance mode,
 * identifiers and realtime status requests between a control job's start and end. ParseResponse
 * scans every command of every answer job, then decodes the realtime block and copies the serial
 * number.
 */
#include "bidi/interface/fetch_status.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "bidi/link/command_definition.h"
#include "bidi/link/error.h"
#include "bidi/link/network_commands.h"
#include "bidi/link/status_commands.h"

namespace QvBidi::commands {

void to_json(nlohmann::json& j, const FetchStatusResponse& response) {
  // The JSON has only the two decoded fields; the response's result word is not written.
  j = nlohmann::json::object();
  j["realtime_status"] = response.realtimeStatus;
  j["serial_number"] = response.serialNumber;
}

Qvr2RequestJob FetchStatus::CreateJob(uint32_t jobId) {
  return {JobStartForControlJob(jobId),
          {MaintenanceModeRequest(), IdentifierRequest(), RealtimeStatusRequest()},
          JobEndForControlJob(jobId)};
}

FetchStatusResponse FetchStatus::ParseResponse(const SequenceRef<Qvr2Job>& answerJobs) {
  const uint16_t identifiersCode = FetchIdentifiers::kDefinition.ResponseID();
  const uint16_t realtimeCode = commands::FetchRealtimeStatus::kDefinition.ResponseID();
  // An empty answer list is refused before any scanning.
  if (answerJobs.size() == 0) throw Error(ErrorCode::IncorrectResponse);

  std::optional<FetchIdentifiersResponse> identifiers;
  std::optional<std::vector<uint8_t>> realtime;
  // Later answers overwrite earlier ones, so the last answer of each code is the one used.
  for (const Qvr2Job& job : answerJobs) {
    for (const Command& command : job.commands) {
      if (command.code == identifiersCode) {
        identifiers = FetchIdentifiers{}.ParseResponse(SequenceRef<uint8_t>(command.payload));
      } else if (command.code == realtimeCode) {
        realtime = commands::FetchRealtimeStatus{}.ParseResponse(SequenceRef<uint8_t>(command.payload)).data;
      }
    }
  }
  // Checked before the presence test, so a refused identifiers request reports the printer's own
  // code even when the realtime answer is missing.
  if (identifiers && identifiers->result != 0) throw Error::FromResponseCode(identifiers->result);
  if (!identifiers || !realtime) throw Error(ErrorCode::IncorrectResponse);

  FetchStatusResponse response;
  bool ok = false;
  response.realtimeStatus = RealtimeStatus::From(SequenceRef<unsigned char>(realtime->data(), realtime->size()), ok);
  // From clears ok when the block cannot be decoded into the record; that becomes
  // IncorrectResponse.
  if (!ok) throw Error(ErrorCode::IncorrectResponse);
  response.serialNumber = identifiers->identifiers.serialNumber;
  return response;
}

}  // namespace QvBidi::commands
