/*
 * Builds control-channel requests and checks their answers. The status and ink queries send four
 * zero bytes, and the parts log sends two big-endian words. Any answer whose command differs from
 * the expected response number is rejected with 1006 before its data is returned or parsed.
 */
#include "bidi/link/control_requests.h"

#include "bidi/link/error.h"
#include "bidi/link/ink_cartridge_commands.h"
#include "platform/byte_order.h"

namespace QvBidi::control {
namespace {

Request zeroRequest(uint16_t command) {
  return {command, std::vector<uint8_t>(4, 0)};
}

void expect(const Response& response, uint16_t command) {
  Error::VerifyResponse(response.command == command);
}

}  // namespace

template <uint16_t Command>
Request RawStatusRequest<Command>::CreateRequest() {
  return zeroRequest(kRequest);
}

template <uint16_t Command>
std::vector<uint8_t> RawStatusRequest<Command>::ParseResponse(Response response) {
  // For RawStatusRequest<7> the expected command is 7 | 0x100 = 0x107; the data is moved out of
  // the by-value response.
  expect(response, kResponse);
  return std::move(response.data);
}

// The template's members are defined only here, so each command used by a subclass needs its
// explicit instantiation in this list or the link fails.
template class RawStatusRequest<7>;
template class RawStatusRequest<10>;
template class RawStatusRequest<13>;
template class RawStatusRequest<19>;
template class RawStatusRequest<24>;
template class RawStatusRequest<12>;
template class RawStatusRequest<14>;
template class RawStatusRequest<20>;

Request InkVersions::CreateRequest() {
  return zeroRequest(kRequest);
}

commands::FetchInkVersionsResponse InkVersions::ParseResponse(const Response& response) {
  expect(response, kResponse);
  return commands::ParseInkVersionsResponse(response.data);
}

Request InkCartridgeStatus::CreateRequest() {
  return zeroRequest(kRequest);
}

commands::CmykWhiteInkCartridgeStatus InkCartridgeStatus::ParseResponse(const Response& response) {
  expect(response, kResponse);
  Error::VerifyResponse(response.data.size() >= commands::kInkCartridgeAnswerSize);
  return commands::ParseInkCartridgeStatusResponse(response.data);
}

Request PartsLog::CreateRequest(uint32_t printerTime, uint32_t kind) {
  Request request{kRequest, std::vector<uint8_t>(8, 0)};
  qvr::store_be32(request.payload.data(), printerTime);
  qvr::store_be32(request.payload.data() + 4, kind);
  return request;
}

}  // namespace QvBidi::control
