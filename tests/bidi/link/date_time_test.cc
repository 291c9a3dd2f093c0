/*
 * Tests DateTime, a signed 32-bit count of seconds from the printer epoch given by
 * printer_base_time. The tests cover its JSON text form, construction from calendar fields, and
 * conversion to and from system_clock in microseconds.
 */
#include "bidi/link/date_time.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace QvBidi {
namespace {

using std::chrono::microseconds;

// Both int32 extremes format without overflow, and negative counts fall before the epoch.
TEST(DateTime, TextOfPrinterClockSeconds) {
  const struct {
    int32_t seconds;
    const char* text;
  } cases[] = {
      {0, "2000-01-01T00:00:00Z"},         {86400, "2000-01-02T00:00:00Z"},     {-1, "1999-12-31T23:59:59Z"},
      {-86400, "1999-12-31T00:00:00Z"},    {449996889, "2014-04-05T07:08:09Z"}, {INT32_MAX, "2068-01-19T03:14:07Z"},
      {INT32_MIN, "1931-12-13T20:45:52Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nlohmann::json(DateTime{c.seconds}).get<std::string>(), c.text) << c.seconds;
  }
}

TEST(DateTime, CalendarAndSystemClockConversions) {
  EXPECT_EQ(DateTime::From(2000, 1, 2, 0, 0, 0).seconds, 86400);
  EXPECT_EQ(DateTime::From(1999, 12, 31, 23, 59, 59).seconds, -1);
  EXPECT_EQ(DateTime::From(2024, 3, 5, 7, 8, 9), DateTime::From(printer_base_time() + microseconds(762937689000000)));
  // The printer epoch is 946684800 seconds after the system clock epoch, counted here in
  // microseconds.
  EXPECT_EQ(printer_base_time().time_since_epoch().count(), 946684800000000);
  EXPECT_EQ(convert_to_printer_clock_from_system_clock(printer_base_time()), 0);
  // Conversion truncates toward zero: -1.5 s gives -1 and +1.5 s gives 1.
  EXPECT_EQ(convert_to_printer_clock_from_system_clock(printer_base_time() - microseconds(1500000)), -1);
  EXPECT_EQ(convert_to_printer_clock_from_system_clock(printer_base_time() + microseconds(1500000)), 1);
  EXPECT_EQ(convert_to_system_clock_from_printer_clock(0), printer_base_time());
  EXPECT_EQ(convert_to_system_clock_from_printer_clock(-2).time_since_epoch().count(), 946684798000000);
}

}  // namespace
}  // namespace QvBidi
