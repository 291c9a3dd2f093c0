// The printer clock: signed 32-bit seconds since 2000-01-01T00:00:00Z, and its
// conversions to the host's system clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>

namespace QvBidi {

// System-clock instants as the printer link passes them: signed microseconds
// since the Unix epoch.
using SystemTimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

// The printer epoch on the system clock (946684800 s after the Unix epoch).
SystemTimePoint printer_base_time();

// Printer-clock seconds of a time point: the microseconds from the printer
// epoch divided with truncation toward zero, kept in 32 bits.
int32_t convert_to_printer_clock_from_system_clock(SystemTimePoint tp);

// The system-clock instant of printer-clock seconds.
SystemTimePoint convert_to_system_clock_from_printer_clock(int32_t seconds);

// A printer-clock value, held exactly as the printer sent it.
struct DateTime {
  int32_t seconds = 0;

  static DateTime From(SystemTimePoint tp);
  // A UTC calendar time (month 1-12, day 1-31), no daylight saving.
  static DateTime From(int year, int month, int day, int hour, int minute, int second);

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

// "YYYY-MM-DDThh:mm:ssZ" of the instant in UTC; negative values lie before 2000.
void to_json(nlohmann::json& j, const DateTime& value);

}  // namespace QvBidi
