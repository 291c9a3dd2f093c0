/*
 * Implements Bidi's printer operations, each of which builds one command and runs it on the
 * printer the object holds, returning nothing, a value or compact JSON text. Single commands go
 * through Execute; Update then hands the answer to CheckResult, while Fetch checks its result and
 * returns the whole answer for the caller to pick a field from. Commands with a job id use
 * ExchangeJob with a request builder and a parser, and the log fetches use StreamJob, whose
 * parsers feed the caller's callbacks chunk by chunk. The log fetches throw IncorrectResponse when
 * no complete answer arrived.
 */
#include "bidi/interface/bidi.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "bidi/interface/compact_json.h"
#include "bidi/interface/execute_command.h"
#include "bidi/link/CirculationSchedule.h"
#include "bidi/link/HumidifySchedule.h"
#include "bidi/link/adjustment_commands.h"
#include "bidi/link/firmware_update_command.h"
#include "bidi/link/ink_cartridge_commands.h"
#include "bidi/link/local_time_commands.h"
#include "bidi/link/log_commands.h"
#include "bidi/link/network_commands.h"
#include "bidi/link/polyester_commands.h"
#include "bidi/link/status_commands.h"

namespace QvBidi {
namespace {

using namespace commands;
using detail::CheckResult;

// Wraps the command in a Qvr2Command and runs it on the printer through ExecuteCommand; the
// command is taken by value and moved in, so callers hand over temporaries.
template <typename T>
auto Execute(const Printer& printer, T command) {
  return detail::ExecuteCommand(printer, Qvr2Command<T>(std::move(command)));
}

// Commands whose answer is the result alone.
template <typename T>
void Update(const Printer& printer, T command) {
  // The answer is passed whole to CheckResult, and nothing else of it reaches the caller.
  CheckResult(Execute(printer, std::move(command)));
}

// Commands whose answer is the result and a value or record.
template <typename T>
auto Fetch(const Printer& printer, T command) {
  // The result is checked before the answer is handed back, so callers read payload, value, level
  // or name only from an answer that CheckResult let through.
  auto response = Execute(printer, std::move(command));
  CheckResult(response.result);
  return response;
}

// to_json is found by argument-dependent lookup for T, so each payload type needs one beside it;
// CompactJson then turns the tree into text.
template <typename T>
std::string JsonText(const T& value) {
  nlohmann::json j;
  to_json(j, value);
  return detail::CompactJson(j);
}

// Keeps the bit pattern: the conversion is modulo 256, so -1 becomes 255 and -128 becomes 128.
uint8_t Byte(int8_t value) {
  return static_cast<uint8_t>(value);
}

}  // namespace

void Bidi::ExecuteMaintenanceMode() const {
  Update(*printer_, commands::ExecuteMaintenanceMode{});
}

// Fetches that return text send their payload through JsonText; those returning a plain value skip
// it.
std::string Bidi::FetchPrinterStatus() const {
  return JsonText(Fetch(*printer_, commands::FetchPrinterStatus{}).payload);
}

std::string Bidi::FetchFirmwareVersion() const {
  return JsonText(Fetch(*printer_, commands::FetchFirmwareVersion{}).payload);
}

std::string Bidi::FetchFirmwareVersionForQvr7() const {
  return JsonText(Fetch(*printer_, commands::FetchFirmwareVersionForQvr7{}).payload);
}

// The time sent is the one the caller gives, not one read here.
void Bidi::UpdateLocalTime(std::time_t now) const {
  Update(*printer_, commands::UpdateLocalTime(now));
}

std::string Bidi::FetchLocalTime() const {
  return JsonText(Fetch(*printer_, commands::FetchLocalTime{}).payload);
}

void Bidi::UpdateCirculationSchedule(const qvbidi_circulation_schedule_tag& schedule) const {
  Update(*printer_, commands::UpdateCirculationSchedule(schedule));
}

std::string Bidi::FetchCirculationSchedule() const {
  return JsonText(Fetch(*printer_, commands::FetchCirculationSchedule{}).payload);
}

void Bidi::UpdateHumidifySchedule(const qvbidi_humidify_schedule_tag& schedule) const {
  Update(*printer_, commands::UpdateHumidifySchedule(schedule));
}

std::string Bidi::FetchHumidifySchedule() const {
  return JsonText(Fetch(*printer_, commands::FetchHumidifySchedule{}).payload);
}

void Bidi::UpdateHumidifyExtension(const qvbidi_humidify_extension_t& level) const {
  Update(*printer_, commands::UpdateHumidifyExtension(level));
}

qvbidi_humidify_extension_t Bidi::FetchHumidifyExtension() const {
  return Fetch(*printer_, commands::FetchHumidifyExtension{}).level;
}

void Bidi::UpdateIpAddressConfiguration(qvbidi_ip_address_configuration_t method) const {
  Update(*printer_, commands::UpdateIpAddressConfiguration(method));
}

qvbidi_ip_address_configuration_t Bidi::FetchIpAddressConfiguration() const {
  return Fetch(*printer_, commands::FetchIpAddressConfiguration{}).method;
}

void Bidi::UpdateIpv4Address(qvbidi_ipv4_address_set_tag addresses) const {
  Update(*printer_, commands::UpdateIpv4Address(addresses));
}

void Bidi::UpdateHostName(std::string_view name) const {
  Update(*printer_, commands::UpdateHostName(name));
}

std::string Bidi::FetchHostName() const {
  // The host name is returned as it came, not as JSON.
  return Fetch(*printer_, commands::FetchHostName{}).name;
}

// Sends the same command as FetchIdentifiers and keeps only the serial number, as plain text.
std::string Bidi::FetchSerialNumber() const {
  return Fetch(*printer_, commands::FetchIdentifiers{}).identifiers.serialNumber;
}

std::string Bidi::FetchIdentifiers() const {
  return JsonText(Fetch(*printer_, commands::FetchIdentifiers{}).identifiers);
}

std::string Bidi::FetchInkVersions() const {
  // One FetchInkVersions exchange; nlohmann turns the byte vector into a JSON array of numbers, so
  // bytes 1 and 2 become [1,2].
  return detail::CompactJson(nlohmann::json(FetchInkVersionsRaw()));
}

std::vector<uint8_t> Bidi::FetchInkVersionsRaw() const {
  // The raw versions vector is returned as the answer gave it, once the result check passed.
  return Fetch(*printer_, commands::FetchInkVersions{}).versions;
}

std::string Bidi::FetchInkCartridgeStatus() const {
  // This command goes through ExchangeJob: CreateJob builds the request for the job id ExchangeJob
  // hands it, and ParseResponse reads the answer back.
  const auto response = detail::ExchangeJob(*printer_, &commands::FetchInkCartridgeStatus::CreateJob,
                                            &commands::FetchInkCartridgeStatus::ParseResponse);
  CheckResult(response.result);
  return JsonText(response.status);
}

void Bidi::UpdatePolyesterPrintingExpirationTime(const SystemTimePoint& expiration,
                                                 const SystemTimePoint& printerTime) const {
  // The lambda adds the two time points to the job id ExchangeJob passes; only the parsed result
  // is kept and checked.
  CheckResult(detail::ExchangeJob(
      *printer_,
      [&](uint32_t jobId) {
        return commands::UpdatePolyesterPrintingExpirationTime::CreateJob(jobId, expiration, printerTime);
      },
      &commands::UpdatePolyesterPrintingExpirationTime::ParseResponse));
}

std::string Bidi::FetchPolyesterPrintingExpirationTime() const {
  const auto response = detail::ExchangeJob(*printer_, &commands::FetchPolyesterPrintingExpirationTime::CreateJob,
                                            &commands::FetchPolyesterPrintingExpirationTime::ParseResponse);
  CheckResult(response.result);
  return JsonText(response.time);
}

void Bidi::UpdatePrintHeadSeialNumber(qvbidi_print_head_t head, std::string_view serial) const {
  Update(*printer_, commands::UpdatePrintHeadSeialNumber(head, serial));
}

void Bidi::UpdatePrintHeadSeialNumberWithIndex(PrintHead head, PrintHeadIndex index, std::string_view serial) const {
  Update(*printer_, commands::UpdatePrintHeadSeialNumberWithIndex(head, index, serial));
}

void Bidi::UpdateVRating(qvbidi_print_head_t head, uint32_t value) const {
  Update(*printer_, commands::UpdateVRating(head, value));
}

void Bidi::UpdateVRatingWithIndex(PrintHead head, PrintHeadIndex index, uint32_t value) const {
  Update(*printer_, commands::UpdateVRatingWithIndex(head, index, value));
}

void Bidi::UpdateVRatingAdjustment(PrintHead head, int8_t a, int8_t b) const {
  // Both values go through Byte, so signed steps reach the command as their unsigned bit patterns.
  Update(*printer_, commands::UpdateVRatingAdjustment(head, Byte(a), Byte(b)));
}

void Bidi::ResetVRatingAdjustment(PrintHead head) const {
  // The same command built without values is what resets the adjustment.
  Update(*printer_, commands::UpdateVRatingAdjustment(head));
}

// The colour heads take the four values in the payload order d, b, a, c; the
// white and special heads in the order a, d, c, b.
void Bidi::UpdateColorFiringAdjustment(Resolution resolution, int8_t a, int8_t b, int8_t c, int8_t d) const {
  // With a = 1, b = 2, c = 3, d = 4 the colour command gets 4, 2, 1, 3.
  Update(*printer_, UpdateFiringAdjustment(resolution, PrintHead::Color, Byte(d), Byte(b), Byte(a), Byte(c)));
}

void Bidi::UpdateColorFiringAdjustmentWithIndex(Resolution resolution, PrintHeadIndex index, int8_t a, int8_t b,
                                                int8_t c, int8_t d) const {
  Update(*printer_,
         UpdateFiringAdjustmentWithIndex(resolution, PrintHead::Color, index, Byte(d), Byte(b), Byte(a), Byte(c)));
}

void Bidi::UpdateWhiteFiringAdjustment(Resolution resolution, int8_t a, int8_t b, int8_t c, int8_t d) const {
  // With a = 1, b = 2, c = 3, d = 4 the white command gets 1, 4, 3, 2; the special heads below use
  // this same order.
  Update(*printer_, UpdateFiringAdjustment(resolution, PrintHead::White, Byte(a), Byte(d), Byte(c), Byte(b)));
}

void Bidi::UpdateWhiteFiringAdjustmentWithIndex(Resolution resolution, PrintHeadIndex index, int8_t a, int8_t b,
                                                int8_t c, int8_t d) const {
  Update(*printer_,
         UpdateFiringAdjustmentWithIndex(resolution, PrintHead::White, index, Byte(a), Byte(d), Byte(c), Byte(b)));
}

void Bidi::UpdateSpecialFiringAdjustmentWithIndex(Resolution resolution, PrintHeadIndex index, int8_t a, int8_t b,
                                                  int8_t c, int8_t d) const {
  Update(*printer_,
         UpdateFiringAdjustmentWithIndex(resolution, PrintHead::Special, index, Byte(a), Byte(d), Byte(c), Byte(b)));
}

void Bidi::ResetColorFiringAdjustment(Resolution resolution) const {
  // Each reset builds the same command as its update, with no values.
  Update(*printer_, UpdateFiringAdjustment(resolution, PrintHead::Color));
}

void Bidi::ResetColorFiringAdjustmentWithIndex(Resolution resolution, PrintHeadIndex index) const {
  Update(*printer_, UpdateFiringAdjustmentWithIndex(resolution, PrintHead::Color, index));
}

void Bidi::ResetWhiteFiringAdjustment(Resolution resolution) const {
  Update(*printer_, UpdateFiringAdjustment(resolution, PrintHead::White));
}

void Bidi::ResetWhiteFiringAdjustmentWithIndex(Resolution resolution, PrintHeadIndex index) const {
  Update(*printer_, UpdateFiringAdjustmentWithIndex(resolution, PrintHead::White, index));
}

void Bidi::ResetSpecialFiringAdjustmentWithIndex(Resolution resolution, PrintHeadIndex index) const {
  Update(*printer_, UpdateFiringAdjustmentWithIndex(resolution, PrintHead::Special, index));
}

void Bidi::UpdateWhiteColorAlignment(Resolution resolution, int8_t x, int8_t y) const {
  // x and y go in as signed values here, without Byte.
  Update(*printer_, commands::UpdateWhiteColorAlignment(resolution, x, y));
}

void Bidi::ResetWhiteColorAlignment(Resolution resolution) const {
  Update(*printer_, commands::UpdateWhiteColorAlignment(resolution));
}

void Bidi::UpdateWhiteSpecialAlignment(Resolution resolution, int8_t x, int8_t y) const {
  Update(*printer_, commands::UpdateWhiteSpecialAlignment(resolution, x, y));
}

void Bidi::ResetWhiteSpecialAlignment(Resolution resolution) const {
  Update(*printer_, commands::UpdateWhiteSpecialAlignment(resolution));
}

void Bidi::UpdateColorHeadsAlignment(Resolution resolution, int8_t value) const {
  // The same-heads alignment takes one signed value per head group; the reset methods below send
  // it without one.
  Update(*printer_, UpdateSameHeadsAlignment(resolution, PrintHead::Color, value));
}

void Bidi::UpdateWhiteHeadsAlignment(Resolution resolution, int8_t value) const {
  Update(*printer_, UpdateSameHeadsAlignment(resolution, PrintHead::White, value));
}

void Bidi::UpdateSpecialHeadsAlignment(Resolution resolution, int8_t value) const {
  Update(*printer_, UpdateSameHeadsAlignment(resolution, PrintHead::Special, value));
}

void Bidi::ResetColorHeadsAlignment(Resolution resolution) const {
  Update(*printer_, UpdateSameHeadsAlignment(resolution, PrintHead::Color));
}

void Bidi::ResetWhiteHeadsAlignment(Resolution resolution) const {
  Update(*printer_, UpdateSameHeadsAlignment(resolution, PrintHead::White));
}

void Bidi::ResetSpecialHeadsAlignment(Resolution resolution) const {
  Update(*printer_, UpdateSameHeadsAlignment(resolution, PrintHead::Special));
}

void Bidi::ExecuteCarriageSpeedAdjustment(bool flag) const {
  Update(*printer_, commands::ExecuteCarriageSpeedAdjustment(flag));
}

void Bidi::UpdateCarriageRoundTripMisalignmentCorrection(int8_t a, int8_t b) const {
  Update(*printer_, commands::UpdateCarriageRoundTripMisalignmentCorrection(a, b));
}

void Bidi::ResetCarriageRoundTripMisalignmentCorrection() const {
  Update(*printer_, commands::UpdateCarriageRoundTripMisalignmentCorrection());
}

void Bidi::UpdateBeltPitchPrintHeadLengthCorrection(int8_t a, int8_t b, int8_t c, int8_t d) const {
  Update(*printer_, commands::UpdateBeltPitchPrintHeadLengthCorrection(a, b, c, d));
}

void Bidi::UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll(int8_t a, int8_t b, int8_t c, int8_t d) const {
  Update(*printer_, commands::UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll(a, b, c, d));
}

void Bidi::UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll() const {
  // This overload sends the command without correction values, the same way the Reset methods
  // build theirs.
  Update(*printer_, commands::UpdateBeltPitchPrintHeadLengthCorrectionMaxRoll());
}

void Bidi::EmulatePressingPushButton(qvbidi_push_button_t button) const {
  // PushButton is the commands namespace's, reached through the using directive at the top.
  Update(*printer_, PushButton(button));
}

uint32_t Bidi::StartPrint(const uint8_t* data, std::size_t size) const {
  // The print data goes to the command as pointer and size; the value returned is the one the
  // answer carries after its result passed CheckResult.
  return Fetch(*printer_, commands::StartPrint(data, size)).value;
}

void Bidi::AdjustPlatenHeight(qvbidi_platen_height_t height, qvbidi_platen_height_timing_t timing) const {
  Update(*printer_, commands::AdjustPlatenHeight(height, timing));
}

void Bidi::DrivePlatenUnit(qvbidi_platen_unit_operation_t operation) const {
  Update(*printer_, commands::DrivePlatenUnit(operation));
}

void Bidi::FetchLog(const LogCallback& onChunk) const {
  // The parser gets every command the stream delivers and passes log chunks on to onChunk; it
  // lives in this frame, which the lambda refers to.
  commands::FetchLogResponseParser parser(onChunk);
  detail::StreamJob(*printer_, &commands::FetchLog::CreateJob,
                    CommandCallback([&](const Command& command) { parser.OnCommand(command); }));
  // No result is checked: the log is whole when its last chunk came in turn.
  if (!parser.IsComplete()) throw Error::IncorrectResponse(nullptr);
}

std::string Bidi::FetchPartsLog(const SystemTimePoint& since, uint32_t kind, const LogCallback& onData) const {
  // Both parts-log fetches share FetchPartsLogGeneric and differ only in the answer code its
  // parser looks for.
  return FetchPartsLogGeneric(commands::FetchPartsLog::kResponseID, since, kind, onData);
}

std::string Bidi::FetchPartsLogQvr7(const SystemTimePoint& since, uint32_t kind, const LogCallback& onData) const {
  return FetchPartsLogGeneric(commands::FetchPartsLog::kQvr7ResponseID, since, kind, onData);
}

std::string Bidi::FetchPartsLogGeneric(uint32_t answerCode, const SystemTimePoint& since, uint32_t kind,
                                       const LogCallback& onData) const {
  // answerCode selects which answer the parser treats as the log; onData is handed to it for the
  // log data.
  commands::FetchPartsLogResponseParser parser(answerCode, onData);
  detail::StreamJob(
      *printer_, [&](uint32_t jobId) { return commands::FetchPartsLog::CreateJob(jobId, since, kind); },
      PayloadCallback([&](unsigned int code, const uint8_t* data, std::size_t size) {
        parser.OnResponsePayload(code, data, size);
      }));
  // The client stops after one answer of any code: without one under the
  // log's code the printer sent no log, which is no success.
  if (!parser.HasResponse()) throw Error::IncorrectResponse(nullptr);
  // The result is checked only once an answer under the log's code is known to exist, and the log
  // is then returned as JSON.
  const auto& response = parser.GetResponse();
  CheckResult(response.result);
  return JsonText(response.log);
}

std::vector<EepromBlockInfo> Bidi::ListEepromBlocks() const {
  auto response = detail::ExchangeJob(
      *printer_, &commands::ListEepromBlocks::CreateJob,
      [](const SequenceRef<Qvr2Job>& answers) { return commands::ListEepromBlocks::ParseResponse(answers); });
  CheckResult(response.result);
  // The block list is moved out of the local answer rather than copied.
  return std::move(response.blocks);
}

EepromBlockData Bidi::LoadEepromBlockData(uint32_t blockId) const {
  // blockId is captured by reference into the job builder; the parsed answer's data is moved out
  // after its result is checked.
  auto response = detail::ExchangeJob(
      *printer_, [&](uint32_t jobId) { return commands::LoadEepromBlockData::CreateJob(jobId, blockId); },
      [](const SequenceRef<Qvr2Job>& answers) { return commands::LoadEepromBlockData::ParseResponse(answers); });
  CheckResult(response.result);
  return std::move(response.data);
}

void Bidi::StoreEepromBlockData(const EepromBlockData& block) const {
  // Only the result of the store is kept; it goes straight to CheckResult.
  CheckResult(detail::ExchangeJob(
      *printer_, [&](uint32_t jobId) { return commands::StoreEepromBlockData::CreateJob(jobId, block); },
      &commands::StoreEepromBlockData::ParseResponse));
}

void Bidi::UpdateFirmware(const qvbidi_firmware_tag* parts, std::size_t count) const {
  // The command is built once from the firmware parts before the exchange, and the job builder
  // asks it for a request under the job id it is given.
  const commands::UpdateFirmwareQvrCommand command(parts, count);
  CheckResult(detail::ExchangeJob(
      *printer_, [&](uint32_t jobId) { return command.CreateRequest(jobId); },
      &commands::UpdateFirmwareQvrCommand::ParseResponse));
}

}  // namespace QvBidi
