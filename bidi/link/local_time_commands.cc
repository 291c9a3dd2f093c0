#include "bidi/link/local_time_commands.h"

#include <nlohmann/json.hpp>

#include "bidi/link/bounded_read.h"
#include "bidi/link/string_printf.h"

namespace QvBidi::commands {
namespace {

constexpr std::time_t kPrinterEpochUnixSeconds = 946684800;

// mktime of local calendar fields read as standard time.
std::time_t standardTime(std::tm fields) {
  fields.tm_isdst = 0;
  return std::mktime(&fields);
}

}  // namespace

std::vector<uint8_t> UpdateLocalTime::CreateRequestPayload() const {
  // The reentrant forms: commands are built on any thread, and localtime's
  // shared buffer would be overwritten under us.
  std::tm now{};
  Error::VerifyArgument(localtime_r(&now_, &now) != nullptr);
  std::tm localEpoch{};
  localEpoch.tm_year = 100;
  localEpoch.tm_mday = 1;
  const std::time_t seconds = standardTime(now) - standardTime(localEpoch);
  return WordsOf(8, {static_cast<uint32_t>(seconds)});
}

FetchLocalTimeResponse FetchLocalTime::ParseResponse(SequenceRef<uint8_t> payload) const {
  Error::VerifyResponse(payload.size() >= 8);
  FetchLocalTimeResponse r;
  r.result = ReadBe32(payload, 0);
  r.payload.utcTime = static_cast<std::time_t>(ReadBe32(payload, 4)) + kPrinterEpochUnixSeconds;
  const int32_t offset = (ReadU8(payload, 9) * 60 + ReadU8(payload, 10)) * 60 + ReadU8(payload, 11);
  r.payload.utcOffset = ReadU8(payload, 8) != 0 ? -offset : offset;
  return r;
}

void to_json(nlohmann::json& j, const FetchLocalTimePayload& payload) {
  // asctime's fixed layout with fixed English names: a Qt application sets
  // the process locale, and the text must not follow it.
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  std::string text;
  if (gmtime_r(&payload.utcTime, &utc) != nullptr) {
    text = string_printf("%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[utc.tm_wday], kMonths[utc.tm_mon], utc.tm_mday,
                         utc.tm_hour, utc.tm_min, utc.tm_sec, 1900 + utc.tm_year);
  }
  j = {{"utc_time", text}, {"utc_offset", payload.utcOffset}};
}

}  // namespace QvBidi::commands
