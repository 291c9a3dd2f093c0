/*
 * Builds and parses the two polyester-expiration commands, converting between system time points
 * and the printer's clock of 32-bit seconds. The update sends maintenance mode, then one request
 * carrying both times as big-endian words, between a control job's start and end. The fetch sends
 * eight zero bytes the same way. It then reads the result, both times and the flag back from the
 * answer found under its response ID. to_json renders the fetched values as UTC text.
 */
#include "bidi/link/polyester_commands.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "bidi/link/bounded_read.h"
#include "bidi/link/command_definition.h"
#include "bidi/link/error.h"
#include "bidi/link/setting_command.h"

namespace QvBidi::commands {
namespace {

// The printer clock is signed 32-bit seconds from its epoch.
bool onPrinterClock(SystemTimePoint tp) {
  // Offsets from 0 up to 2147483647 seconds pass. An offset of exactly 2^31 (2147483648) is
  // rejected, because a signed 32-bit value cannot hold it.
  const auto offset = tp - printer_base_time();
  return offset >= std::chrono::seconds(0) && offset < std::chrono::seconds(int64_t{1} << 31);
}

std::string utcText(SystemTimePoint tp) {
  // Sub-second parts are floored away. A gmtime_r failure gives an empty string, and so does a
  // strftime that does not fit, since it returns length 0.
  const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(tp));
  std::tm parts{};
  if (gmtime_r(&seconds, &parts) == nullptr) return {};
  char text[64];
  // Only numeric fields: the locale cannot change the text.
  const std::size_t length = std::strftime(text, sizeof text, "%FT%TZ", &parts);
  return std::string(text, length);
}

}  // namespace

void to_json(nlohmann::json& j, const PolyesterPrintingExpirationTime& value) {
  j = nlohmann::json{{"expiration_time", utcText(value.expirationTime)},
                     {"printer_time", utcText(value.printerTime)},
                     {"polyester_disabled", value.polyesterDisabled}};
}

Qvr2RequestJob UpdatePolyesterPrintingExpirationTime::CreateJob(uint32_t jobId, SystemTimePoint expiration,
                                                                SystemTimePoint printerTime) {
  Error::VerifyArgument(onPrinterClock(expiration) && onPrinterClock(printerTime));
  const auto word = [](SystemTimePoint tp) {
    return static_cast<uint32_t>(convert_to_printer_clock_from_system_clock(tp));
  };
  return {JobStartForControlJob(jobId),
          {MaintenanceModeRequest(), {{kRequestID, WordsOf(8, {word(expiration), word(printerTime)})}, 1}},
          JobEndForControlJob(jobId)};
}

uint32_t UpdatePolyesterPrintingExpirationTime::ParseResponse(const SequenceRef<Qvr2Job>& answerJobs) {
  return ParseUpdateResponse(FindResponsePayload(answerJobs, kResponseID));
}

Qvr2RequestJob FetchPolyesterPrintingExpirationTime::CreateJob(uint32_t jobId) {
  return {JobStartForControlJob(jobId),
          {MaintenanceModeRequest(), {{kRequestID, std::vector<uint8_t>(8, 0)}, 1}},
          JobEndForControlJob(jobId)};
}

FetchPolyesterPrintingExpirationTimeResponse FetchPolyesterPrintingExpirationTime::ParseResponse(
    const SequenceRef<Qvr2Job>& answerJobs) {
  const SequenceRef<uint8_t> payload = FindResponsePayload(answerJobs, kResponseID);
  Error::VerifyResponse(payload.size() >= 16);
  const auto time = [&](std::size_t at) {
    // Each time is four big-endian bytes read as signed, at bytes 4 and 8, before conversion back
    // to the system clock.
    return convert_to_system_clock_from_printer_clock(static_cast<int32_t>(ReadBe32(payload, at)));
  };
  return {ReadBe32(payload, 0), {time(4), time(8), ReadU8(payload, 12) != 0}};
}

}  // namespace QvBidi::commands
