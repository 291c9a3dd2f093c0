/*
 * Converts between printer-clock seconds, system-clock microseconds and UTC calendar text. The
 * printer epoch is a fixed microsecond offset from the Unix epoch, and the conversions add or
 * subtract it. The calendar path goes through day counts, computed in both directions with integer
 * civil-date arithmetic.
 */
#include "bidi/link/date_time.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace QvBidi {
namespace {

constexpr int64_t kPrinterEpochMicros = 946684800000000;

// Days since 1970-01-01 of a proleptic Gregorian date, and back. Pure integer
// arithmetic: the printer clock spans 1931 to 2068, and gmtime/timegm would
// tie the text to the host's C library and time_t width for no gain.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so the leap day falls at a year's end; 2000-02-29 counts in year
  // 1999. The era division rounds down for negative years.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Worked case: z = 0 becomes 719468, giving era 4 and doe 135080. That yields yoe 369, doy 306 and
// mp 10, hence day 1, month 1 and year 369 + 1600 + 1 = 1970.
void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

}  // namespace

SystemTimePoint printer_base_time() {
  return SystemTimePoint(std::chrono::microseconds(kPrinterEpochMicros));
}

int32_t convert_to_printer_clock_from_system_clock(SystemTimePoint tp) {
  const int64_t micros = tp.time_since_epoch().count() - kPrinterEpochMicros;
  // The division truncates toward zero, so -1500000 microseconds gives -1, not -2. The unsigned
  // casts keep the low 32 bits, so counts beyond the int32 range wrap modulo 2^32.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(micros / 1000000)));
}

SystemTimePoint convert_to_system_clock_from_printer_clock(int32_t seconds) {
  return SystemTimePoint(std::chrono::microseconds(kPrinterEpochMicros + int64_t{seconds} * 1000000));
}

DateTime DateTime::From(SystemTimePoint tp) {
  return DateTime{convert_to_printer_clock_from_system_clock(tp)};
}

DateTime DateTime::From(int year, int month, int day, int hour, int minute, int second) {
  const int64_t unixSeconds = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                              int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
  return From(SystemTimePoint(std::chrono::microseconds(unixSeconds * 1000000)));
}

void to_json(nlohmann::json& j, const DateTime& value) {
  const int64_t unixSeconds = kPrinterEpochMicros / 1000000 + value.seconds;
  int64_t days = unixSeconds / 86400;
  int64_t rest = unixSeconds % 86400;
  // C++ % keeps the dividend's sign. One second before the Unix epoch gives days 0 and rest -1,
  // corrected here to days -1 and rest 86399, that is 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t year = 0;
  unsigned month = 0, day = 0;
  civilFromDays(days, year, month, day);
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(year), month, day,
                static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
  j = text;
}

}  // namespace QvBidi
