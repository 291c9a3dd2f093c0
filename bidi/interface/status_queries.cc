/*
 * Serves the status queries against the held printer. Each Fetch pair sends one status command,
 * wrapped in Qvr2Command, through detail::ExecuteCommand and checks its result. The JSON form then
 * decodes the returned block as its record type through RecordJson, and the Raw form returns the
 * bytes. GetDeviceInfo builds no command: it maps the driver model code of the printer's name onto
 * ModelCode. FetchStatus runs one whole job through detail::ExchangeJob and serializes the parsed
 * response.
 */
#include "bidi/interface/status_queries.h"

#include <nlohmann/json.hpp>

#include "bidi/interface/compact_json.h"
#include "bidi/interface/execute_command.h"
#include "bidi/interface/fetch_status.h"
#include "bidi/interface/qvr2_command.h"
#include "bidi/interface/record_json.h"
#include "bidi/link/error.h"
#include "bidi/link/status_commands.h"
#include "bidi/status/live_status.h"
#include "bidi/status/live_status_qvr7.h"
#include "bidi/status/live_status_qvr7_sp.h"
#include "bidi/status/realtime_status.h"
#include "bidi/status/realtime_status_ex.h"
#include "bidi/status/realtime_status_qvr7.h"
#include "bidi/status/realtime_status_qvr7_sp.h"
#include "bidi/status/realtime_status_qvr7_sp_enhance.h"
#include "bidi/status/status_types.h"

namespace QvBidi {
namespace {

// The whole block after a successful answer (first byte 0).
template <typename Command>
std::vector<uint8_t> Block(const Printer& printer) {
  // Command{} is default-constructed, so every status block here is requested with no parameters.
  auto response = detail::ExecuteCommand(printer, commands::Qvr2Command<Command>(Command{}));
  // The result is checked before the data is handed on, so a failed answer never reaches
  // RecordJson or a Raw caller.
  detail::CheckResult(response.result);
  // Moving the data hands the block out without copying it.
  return std::move(response.data);
}

// Record decides how the block is decoded and Command which block is asked for. A failure in Block
// ends the call before any decoding, and any length check on the block is left to RecordJson.
template <typename Record, typename Command>
std::string Decoded(const Printer& printer) {
  return detail::RecordJson<Record>(Block<Command>(printer));
}

}  // namespace

std::string StatusQueries::GetDeviceInfo() const {
  DeviceInfo info;
  // With no printer name, driver keeps the default of DeviceInfo.
  if (const auto& name = printer_->PrinterName()) {
    const std::string code = communications::GetDriverModelCode(*name);
    // Only these two exact codes are mapped: "QVR2xx" gives ModelCode::Qvr2, and any other code
    // leaves driver at its default.
    if (code == "QVR2xx") {
      info.driver = ModelCode::Qvr2;
    } else if (code == "QVRmax") {
      info.driver = ModelCode::QvrMax;
    }
  }
  nlohmann::json j;
  to_json(j, info);
  return detail::CompactJson(j);
}

std::string StatusQueries::FetchStatus() const {
  // CreateJob and ParseResponse go in as member pointers, so ExchangeJob builds the request and
  // parses the answer of this single job.
  const auto response =
      detail::ExchangeJob(*printer_, &commands::FetchStatus::CreateJob, &commands::FetchStatus::ParseResponse);
  detail::CheckResult(response.result);
  nlohmann::json j;
  to_json(j, response);
  return detail::CompactJson(j);
}

std::string StatusQueries::FetchRealtimeStatus() const {
  return Decoded<RealtimeStatus, commands::FetchRealtimeStatus>(*printer_);
}
// Uses the same command as FetchRealtimeStatus but skips RecordJson, so no record length applies
// to the bytes returned.
std::vector<uint8_t> StatusQueries::FetchRealtimeStatusRaw() const {
  return Block<commands::FetchRealtimeStatus>(*printer_);
}
std::string StatusQueries::FetchRealtimeStatusEx() const {
  return Decoded<RealtimeStatusEx, commands::FetchRealtimeStatusEx>(*printer_);
}
std::vector<uint8_t> StatusQueries::FetchRealtimeStatusExRaw() const {
  return Block<commands::FetchRealtimeStatusEx>(*printer_);
}
std::string StatusQueries::FetchRealtimeStatusQvr7() const {
  return Decoded<RealtimeStatusQvr7, commands::FetchRealtimeStatusQvr7>(*printer_);
}
std::vector<uint8_t> StatusQueries::FetchRealtimeStatusQvr7Raw() const {
  return Block<commands::FetchRealtimeStatusQvr7>(*printer_);
}
std::string StatusQueries::FetchRealtimeStatusQvr7Sp() const {
  return Decoded<RealtimeStatusQvr7Sp, commands::FetchRealtimeStatusQvr7Sp>(*printer_);
}
std::vector<uint8_t> StatusQueries::FetchRealtimeStatusQvr7SpRaw() const {
  return Block<commands::FetchRealtimeStatusQvr7Sp>(*printer_);
}
std::string StatusQueries::FetchRealtimeStatusQvr7SpEnhance() const {
  return Decoded<RealtimeStatusQvr7SpEnhance, commands::FetchRealtimeStatusQvr7SpEnhance>(*printer_);
}
std::vector<uint8_t> StatusQueries::FetchRealtimeStatusQvr7SpEnhanceRaw() const {
  return Block<commands::FetchRealtimeStatusQvr7SpEnhance>(*printer_);
}
std::string StatusQueries::FetchLiveStatus() const {
  return Decoded<LiveStatus, commands::FetchLiveStatus>(*printer_);
}
std::vector<uint8_t> StatusQueries::FetchLiveStatusRaw() const {
  return Block<commands::FetchLiveStatus>(*printer_);
}
std::string StatusQueries::FetchLiveStatusQvr7() const {
  return Decoded<LiveStatusQvr7, commands::FetchLiveStatusQvr7>(*printer_);
}
std::vector<uint8_t> StatusQueries::FetchLiveStatusQvr7Raw() const {
  return Block<commands::FetchLiveStatusQvr7>(*printer_);
}
std::string StatusQueries::FetchLiveStatusQvr7Sp() const {
  return Decoded<LiveStatusQvr7Sp, commands::FetchLiveStatusQvr7Sp>(*printer_);
}
std::vector<uint8_t> StatusQueries::FetchLiveStatusQvr7SpRaw() const {
  return Block<commands::FetchLiveStatusQvr7Sp>(*printer_);
}

}  // namespace QvBidi
