/*
 * Turns the status bit fields, enumerations and small records into JSON and compares each dump
 * with exact text. It also checks that an enumeration without a name writes nothing into the JSON
 * value it is given.
 */
#include "bidi/status/status_types.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace QvBidi {
namespace {

TEST(StatusTypes, BitFieldsEnumerationsAndDeviceInfo) {
  // Bits map to flags, not counts. 0x7F sets all seven printer flags, while 0x80 sets none.
  // stopping is true for platen 0 but false for both 0x20 and 0x1F. Bit 40 alone sets
  // under_maintenance, which needs the 64-bit argument.
  const struct {
    const char* what;
    nlohmann::json got;
    // Expected objects list keys in sorted order because nlohmann::json keeps them in a std::map.
    // DeviceInfo{ModelCode{1}, ModelCode{0}} shows that the first argument fills "driver" (qvr2)
    // and the second fills "device" (unknown).
    const char* expected;
  } cases[] = {
      {"printer 0x7F", ParsePrinterStatus(0x7F),
       R"({"error":true,"initialized":true,"menu_active":true,"platen_operation_completed":true,"printing":true,"ready":true,"standby":true})"},
      {"printer 0x80", ParsePrinterStatus(0x80),
       R"({"error":false,"initialized":false,"menu_active":false,"platen_operation_completed":false,"printing":false,"ready":false,"standby":false})"},
      {"platen 0", ParsePlatenStatus(0),
       R"({"line_feeding":false,"loading":false,"operating":false,"settling":false,"stopping":true,"unloading":false})"},
      {"platen 0x20", ParsePlatenStatus(0x20),
       R"({"line_feeding":false,"loading":false,"operating":false,"settling":false,"stopping":false,"unloading":false})"},
      {"platen 0x1F", ParsePlatenStatus(0x1F),
       R"({"line_feeding":true,"loading":true,"operating":true,"settling":true,"stopping":false,"unloading":true})"},
      {"qvr7 platen 0x01", ParsePlatenStatusQvr7(0x01),
       R"({"line_feeding":false,"loading":false,"stopping_at_unload_position":false,"unloading":false})"},
      {"qvr7 platen 0x80", ParsePlatenStatusQvr7(0x80),
       R"({"line_feeding":false,"loading":false,"stopping_at_unload_position":true,"unloading":false})"},
      {"maintaining 2^40", ParseMaintainingStatus(uint64_t{1} << 40),
       R"({"auto_cleaning":false,"closure_cleaning":false,"subtank_refill":false,"under_maintenance":true,"white_ink_circulation":false,"white_ink_refill":false,"white_tank_agitation":false})"},
      {"maintaining 0x3F", ParseMaintainingStatus(0x3F),
       R"({"auto_cleaning":true,"closure_cleaning":true,"subtank_refill":true,"under_maintenance":true,"white_ink_circulation":true,"white_ink_refill":true,"white_tank_agitation":true})"},
      {"model 0", ModelCode{0}, R"("unknown")"},
      {"model 2", ModelCode::QvrMax, R"("qvr_max")"},
      {"model 7", ModelCode{7}, R"("unknown")"},
      {"device info", DeviceInfo{ModelCode{1}, ModelCode{0}}, R"({"device":"unknown","driver":"qvr2"})"},
      {"parts replacement", PartsReplacementStatus{7, DateTime{-1}},
       R"({"last_cleaned_at":"1999-12-31T23:59:59Z","prints_since_last_cleaned":7})"},
      // Enumerations without a name leave the value as it was: null in a record.
      {"screen timeout 5", nlohmann::json{{"k", ScreenTimeout{5}}}, R"({"k":null})"},
      {"temperature unit 2", nlohmann::json{{"k", TemperatureUnit{2}}}, R"({"k":null})"},
      {"print direction 1", nlohmann::json{{"k", PrintDirection{1}}}, R"({"k":null})"},
      {"print direction 6", PrintDirection{6}, R"("auto")"},
      {"menu timeout 2", MenuTimeout{2}, R"("after_5_minutes")"},
      {"timing 1", AutoCleaningStartTiming{1}, R"("conduct_after_printing")"},
      {"job", PrintJobStatus{"", 0}, R"({"job_id":0,"name":""})"},
      {"environment", EnvironmentStatus{-10, 55}, R"({"humidity":55,"temperature":-10})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got.dump(), c.expected) << c.what;

  // The key is created as null before to_json runs. A name-less enumeration does not assign, so
  // the null stays, as the records test expects for print_direction and similar keys.
  nlohmann::json untouched = "kept";
  to_json(untouched, TemperatureUnit{2});
  EXPECT_EQ(untouched, "kept");
}

}  // namespace
}  // namespace QvBidi
