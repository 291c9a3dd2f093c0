/*
 * Each fetch builds a fresh control-channel client from the printer's connector, sends the one
 * request its request class builds, and hands the answer to that class's ParseResponse. The JSON
 * forms then decode the parsed block through a status record and serialise it compactly, while the
 * raw forms return the parsed payload unchanged. The parts log instead streams its answer through
 * a response parser that passes log bytes to the caller's callback as they arrive, and checks the
 * header result only after the connection has closed. Apart from the referenced printer, no state
 * is kept between calls, so the calls can come in any order.
 */
#include "bidi/interface/network_control.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "bidi/interface/compact_json.h"
#include "bidi/interface/execute_command.h"
#include "bidi/interface/record_json.h"
#include "bidi/link/control_client.h"
#include "bidi/link/control_requests.h"
#include "bidi/link/error.h"
#include "bidi/link/log_commands.h"
#include "bidi/status/live_status.h"
#include "bidi/status/live_status_qvr7.h"
#include "bidi/status/live_status_qvr7_sp.h"
#include "bidi/status/realtime_status.h"
#include "bidi/status/realtime_status_ex.h"
#include "bidi/status/realtime_status_qvr7.h"
#include "bidi/status/realtime_status_qvr7_sp.h"
#include "bidi/status/realtime_status_qvr7_sp_enhance.h"

namespace QvBidi {
namespace {

// One request and its checked answer over a new connection, closed on every
// path. Request: a control request class (CreateRequest, ParseResponse).
template <typename Request>
auto Exchange(const Printer& printer) {
  // The client exists only for this call, so each fetch connects on its own. The client is still
  // in scope while ParseResponse runs, so a parse that throws still goes through its destructor.
  NetworkControlClient client(printer.CreateConnector());
  return Request::ParseResponse(client.Request(Request::CreateRequest()));
}

// Both parameters are given explicitly by the callers, record first and request second; neither is
// deduced.
template <typename Record, typename Request>
std::string Decoded(const Printer& printer) {
  // RecordJson throws IncorrectResponse when the parsed block is too short for Record, so a length
  // check happens only on this path.
  return detail::RecordJson<Record>(Exchange<Request>(printer));
}

}  // namespace

std::string NetworkControl::FetchRealtimeStatus() const {
  return Decoded<RealtimeStatus, control::RealtimeStatus>(printer_);
}
std::string NetworkControl::FetchRealtimeStatusEx() const {
  return Decoded<RealtimeStatusEx, control::RealtimeStatusEx>(printer_);
}
std::string NetworkControl::FetchRealtimeStatusQvr7() const {
  return Decoded<RealtimeStatusQvr7, control::RealtimeStatusQvr7>(printer_);
}
std::string NetworkControl::FetchRealtimeStatusQvr7Sp() const {
  return Decoded<RealtimeStatusQvr7Sp, control::RealtimeStatusQvr7Sp>(printer_);
}
std::string NetworkControl::FetchRealtimeStatusQvr7SpEnhance() const {
  return Decoded<RealtimeStatusQvr7SpEnhance, control::RealtimeStatusQvr7SpEnhance>(printer_);
}
std::string NetworkControl::FetchLiveStatus() const {
  return Decoded<LiveStatus, control::LiveStatus>(printer_);
}
std::string NetworkControl::FetchLiveStatusQvr7() const {
  return Decoded<LiveStatusQvr7, control::LiveStatusQvr7>(printer_);
}
std::string NetworkControl::FetchLiveStatusQvr7Sp() const {
  return Decoded<LiveStatusQvr7Sp, control::LiveStatusQvr7Sp>(printer_);
}

// No record is applied here, so an answer of any length that ParseResponse accepts is returned as
// it came.
std::vector<uint8_t> NetworkControl::FetchRealtimeStatusRaw() const {
  return Exchange<control::RealtimeStatus>(printer_);
}
std::vector<uint8_t> NetworkControl::FetchRealtimeStatusExRaw() const {
  return Exchange<control::RealtimeStatusEx>(printer_);
}
std::vector<uint8_t> NetworkControl::FetchRealtimeStatusQvr7Raw() const {
  return Exchange<control::RealtimeStatusQvr7>(printer_);
}
std::vector<uint8_t> NetworkControl::FetchRealtimeStatusQvr7SpRaw() const {
  return Exchange<control::RealtimeStatusQvr7Sp>(printer_);
}
std::vector<uint8_t> NetworkControl::FetchRealtimeStatusQvr7SpEnhanceRaw() const {
  return Exchange<control::RealtimeStatusQvr7SpEnhance>(printer_);
}
std::vector<uint8_t> NetworkControl::FetchLiveStatusRaw() const {
  return Exchange<control::LiveStatus>(printer_);
}
std::vector<uint8_t> NetworkControl::FetchLiveStatusQvr7Raw() const {
  return Exchange<control::LiveStatusQvr7>(printer_);
}
std::vector<uint8_t> NetworkControl::FetchLiveStatusQvr7SpRaw() const {
  return Exchange<control::LiveStatusQvr7Sp>(printer_);
}

std::string NetworkControl::FetchInkVersions() {
  // The JSON is built from the raw form, so a byte vector such as {3, 7} becomes the array [3,7].
  return detail::CompactJson(nlohmann::json(FetchInkVersionsRaw()));
}

std::vector<uint8_t> NetworkControl::FetchInkVersionsRaw() {
  // Only the versions field of the parsed answer is returned; anything else ParseResponse extracts
  // is dropped.
  return Exchange<control::InkVersions>(printer_).versions;
}

std::string NetworkControl::FetchInkCartridgeStatus() {
  nlohmann::json j;
  // to_json is called unqualified and is found through the answer type's namespace.
  to_json(j, Exchange<control::InkCartridgeStatus>(printer_));
  return detail::CompactJson(j);
}

std::string NetworkControl::FetchPartsLog(const SystemTimePoint& since, uint32_t kind, const LogCallback& callback) {
  // The parser is declared outside the client's block so that its collected response is still
  // available after the connection closes at the closing brace.
  commands::FetchPartsLogResponseParser parser(control::PartsLog::kResponse, callback);
  {
    NetworkControlClient client(printer_.CreateConnector());
    // The start time is converted to the printer's clock and narrowed to the 32 bits the request
    // carries.
    const auto printerTime = static_cast<uint32_t>(convert_to_printer_clock_from_system_clock(since));
    // Every payload piece arrives with its answer code; the parser, given the parts log's code at
    // construction, decides which pieces count as the response.
    client.Request(
        control::PartsLog::CreateRequest(printerTime, kind),
        [&](unsigned int code, const uint8_t* data, std::size_t size) { parser.OnResponsePayload(code, data, size); });
  }
  // Nothing under the parts log's code means the printer sent no log, which
  // is no success.
  if (!parser.HasResponse()) throw Error::IncorrectResponse(nullptr);
  const auto& response = parser.GetResponse();
  // Checked only after the whole exchange, so log pieces the parser already forwarded stay with
  // the callback even when this throws.
  detail::CheckResult(response.result);
  nlohmann::json j;
  to_json(j, response.log);
  return detail::CompactJson(j);
}

}  // namespace QvBidi
