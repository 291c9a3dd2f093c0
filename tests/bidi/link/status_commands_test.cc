// Versions and status queries: their answers and JSON forms against texts
// written from the protocol tables.
#include "bidi/link/status_commands.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bidi/link/error.h"
#include "bidi/link/error_code_fixture.h"
#include "bidi/link/string_printf.h"
#include "bidi/link/wire_fixture.h"

namespace QvBidi::commands {
namespace {

using qvr::test::codeOf;

using qvr::test::Bytes;
using qvr::test::cat;
using qvr::test::hex;

template <typename T>
std::string jsonText(const T& value) {
  // This uses the default dump, which is compact with sorted keys, matching the expected texts.
  nlohmann::json j;
  to_json(j, value);
  return j.dump();
}

// Builds one 16-byte firmware entry: a big-endian component, two EE filler bytes, a big-endian
// version and eight more EE bytes. For example, entry(0x0100, 0x01020304) gives 01 00 EE EE 01 02
// 03 04 EE×8. The filler shows that the parser ignores those bytes.
Bytes entry(uint16_t component, uint32_t version) {
  return cat({{static_cast<uint8_t>(component >> 8), static_cast<uint8_t>(component), 0xEE, 0xEE},
              qvr::test::be32(version),
              Bytes(8, 0xEE)});
}

TEST(PrinterStatus, ShortAnswersFillWhatTheyReach) {
  // Ten bytes fill the result word 7 and then six single-byte fields in wire order. Byte 5 is
  // white 1 and byte 6 is white 4, and fields past the end keep their defaults.
  const auto r = FetchPrinterStatus().ParseResponse(hex("00 00 00 07 0A 0B 0C 0D 0E 0F"));
  EXPECT_EQ(r.result, 7u);
  FetchPrinterStatusPayload want;
  want.machineType = 0x0A;
  want.optionalEquipment = 0x0B;
  want.wiperSensor1 = 0x0C;
  want.wiperSensor2 = 0x0D;
  want.inkCartridgeSensorWhite1 = 0x0E;
  want.inkCartridgeSensorWhite4 = 0x0F;
  EXPECT_EQ(r.payload, want);
  // An empty answer does not throw and leaves the result at 0.
  EXPECT_EQ(FetchPrinterStatus().ParseResponse({}).result, 0u);
  // 2 bytes: no result word.
  EXPECT_EQ(FetchPrinterStatus().ParseResponse(hex("FF FF")).result, 0u);
}

TEST(PrinterStatus, FullAnswerAndJson) {
  // The answer is 32 bytes: the result word, 12 single-byte fields, then four words. These are
  // parts error 16, warning 17, LCD code 18, and a flag of 0x80000013, which is 2147483667.
  const Bytes answer = cat({hex("00 00 00 00 01 02 03 04 05 06 07 08 09 0A 0B 0C"), hex("00 00 00 10"),
                            hex("00 00 00 11"), hex("00 00 00 12"), hex("80 00 00 13")});
  const auto r = FetchPrinterStatus().ParseResponse(answer);
  EXPECT_EQ(jsonText(r.payload),
            R"({"inkcartridge_sensor_black":9,"inkcartridge_sensor_cyan":11,"inkcartridge_sensor_magenta":10,)"
            R"("inkcartridge_sensor_white_1":5,"inkcartridge_sensor_white_2":8,"inkcartridge_sensor_white_3":7,)"
            R"("inkcartridge_sensor_white_4":6,"inkcartridge_sensor_yellow":12,"lcd_displayed_error_code":18,)"
            R"("machine_type":1,"maintenance_parts_error":16,"maintenance_parts_warning":17,)"
            R"("optional_equipment":2,"system_status_flag":2147483667,"wiper_sensor_1":3,"wiper_sensor_2":4})");
}

TEST(FirmwareVersions, GenericAnswer) {
  // The version splits as byte.byte.halfword, so 0x01020304 gives "01.02.0304". Components that
  // are absent print as "00.00.0000".
  const auto r = FetchFirmwareVersion().ParseResponse(cat({hex("00 00 00 00"), entry(0x0100, 0x01020304)}));
  EXPECT_EQ(r.result, 0u);
  EXPECT_EQ(jsonText(r.payload),
            R"({"font_data":"00.00.0000","head_firmware_color":"00.00.0000","head_firmware_white":"00.00.0000",)"
            R"("lcd_firmware":"00.00.0000","main_pcb_firmware":"01.02.0304",)"
            R"("maintenance_pcb_firmware_color":"00.00.0000","maintenance_pcb_firmware_white":"00.00.0000",)"
            R"("message_data":"00.00.0000","test_print_data":"00.00.0000"})");

  // Component 0x0700 appears twice and the last one wins. Component 0x0900 fills nothing in the
  // generic payload, and bottle_firmware shows in the JSON only here, where it is set.
  const Bytes all = cat({hex("00 00 00 05"), entry(0x0800, 0x0A0B0C0D), entry(0x0900, 0x01010101), entry(0x0700, 1),
                         entry(0x0700, 0xFFFFFFFF)});
  const auto r2 = FetchFirmwareVersion().ParseResponse(all);
  EXPECT_EQ(r2.result, 5u);
  FetchFirmwareVersionPayload want;
  want.bottleFirmware = 0x0A0B0C0D;
  want.lcdFirmware = 0xFFFFFFFF;  // the last of a repeated component
  EXPECT_EQ(r2.payload, want);
  EXPECT_NE(jsonText(r2.payload).find(R"("bottle_firmware":"0a.0b.0c0d")"), std::string::npos);
  EXPECT_NE(jsonText(r2.payload).find(R"("lcd_firmware":"ff.ff.ffff")"), std::string::npos);
}

TEST(FirmwareVersions, LengthsOtherThanFourPlusSixteenN) {
  // Valid lengths are 4+16n. None of these sizes fit (20 and 36 would), so both parsers throw
  // 1006.
  for (std::size_t size : {0, 3, 5, 19, 21, 36 + 1}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(codeOf([&] { FetchFirmwareVersion().ParseResponse(Bytes(size, 0)); }), 1006);
    EXPECT_EQ(codeOf([&] { FetchFirmwareVersionForQvr7().ParseResponse(Bytes(size, 0)); }), 1006);
  }
  // Four bytes is a result word with no entries, which yields a default payload.
  const auto r = FetchFirmwareVersion().ParseResponse(Bytes(4, 0));
  EXPECT_EQ(r.payload, FetchFirmwareVersionPayload{});
}

TEST(FirmwareVersions, Qvr7KeySets) {
  const auto parse = [](std::initializer_list<Bytes> entries) {
    // The helper puts a zero result word in front of the entries.
    Bytes answer = hex("00 00 00 00");
    for (const Bytes& e : entries) answer.insert(answer.end(), e.begin(), e.end());
    return FetchFirmwareVersionForQvr7().ParseResponse(answer).payload;
  };
  const std::string common = R"("actuator_pcb_firmware_1":"00.00.0000","actuator_pcb_firmware_2":"00.00.0000",)"
                             R"("actuator_pcb_firmware_3":"00.00.0000",)";
  const std::string rest =
      R"("font_data":"00.00.0000","head_firmware_color_a":"00.00.0000","head_firmware_color_b":"00.00.0000",)";
  const std::string tail =
      R"("head_firmware_white_a":"00.00.0000","head_firmware_white_b":"00.00.0000",)"
      R"("lcd_firmware":"00.00.0000","main_pcb_firmware":"01.00.0001","message_data":"00.00.0000",)"
      R"("test_print_data":"00.00.0000"})";
  // Both special heads 0: twelve keys even with the fourth actuator set.
  EXPECT_EQ(jsonText(parse({entry(0x0100, 0x01000001), entry(0x0203, 0x04000000), entry(0x0900, 5)})),
            "{" + common + rest + tail);
  // A special head: fourteen keys without the fourth actuator...
  EXPECT_EQ(
      jsonText(parse({entry(0x0100, 0x01000001), entry(0x0605, 0x02000003)})),
      "{" + common + rest + R"("head_firmware_special_a":"00.00.0000","head_firmware_special_b":"02.00.0003",)" + tail);
  // ...fifteen with it.
  EXPECT_EQ(jsonText(parse({entry(0x0100, 0x01000001), entry(0x0604, 0x02000003), entry(0x0203, 0x04000000)})),
            "{" + common + R"("actuator_pcb_firmware_4":"04.00.0000",)" + rest +
                R"("head_firmware_special_a":"02.00.0003","head_firmware_special_b":"00.00.0000",)" + tail);
}

TEST(InkVersions, AnswerAndKeyedJson) {
  // Only the first byte is the result. The AA BB CC bytes are skipped, and the rest are id/version
  // pairs: 03 with 0x12 gives magenta 18.
  const auto r = ParseInkVersionsResponse(hex("07 AA BB CC 03 12"));
  EXPECT_EQ(r.result, 7u);  // the first byte alone
  EXPECT_EQ(r.versions, hex("03 12"));
  EXPECT_EQ(jsonText(SequenceRef<uint8_t>(r.versions)), R"({"magenta_ink":18})");
  // A version list with an odd length makes the parse throw 1006.
  EXPECT_EQ(codeOf([] { ParseInkVersionsResponse(hex("00 00 00 00 03")); }), 1006);
  EXPECT_EQ(FetchInkVersions().ParseResponse(hex("00 00 00 00 03 12")).versions, hex("03 12"));

  // Ids 00 to 09 each map to a name, and the lone trailing 01 adds nothing, just like the single
  // "05" below.
  const Bytes all = hex("00 01 01 02 02 03 03 04 04 05 05 06 06 07 07 08 08 09 09 FF 01");
  EXPECT_EQ(jsonText(SequenceRef<uint8_t>(all)),
            R"({"black_ink":1,"cleaning_solution":8,"cyan_ink":3,"finishing_fluid_1":9,"finishing_fluid_2":255,)"
            R"("green_ink":6,"magenta_ink":4,"orange_ink":7,"white_ink":5,"yellow_ink":2})");
  EXPECT_EQ(jsonText(SequenceRef<uint8_t>(hex("05"))), "{}");
  EXPECT_EQ(jsonText(SequenceRef<uint8_t>()), "{}");
  // The unknown id 0A makes the JSON conversion throw 1006.
  EXPECT_EQ(codeOf([] { jsonText(SequenceRef<uint8_t>(hex("03 12 0A 01"))); }), 1006);
}

TEST(StatusBlocks, ResultIsTheFirstByteAndTheWholeAnswerIsKept) {
  // The result is the first byte, and the kept data still includes that byte.
  const auto r = FetchRealtimeStatusQvr7SpEnhance().ParseResponse(hex("05 00 00 09"));
  EXPECT_EQ(r.result, 5u);
  EXPECT_EQ(r.data, hex("05 00 00 09"));
  // Three bytes are too short, while a 792-byte answer is kept whole.
  EXPECT_EQ(codeOf([] { ParseRealtimeStatusResponse(hex("00 00 00")); }), 1006);
  EXPECT_EQ(ParseRealtimeStatusResponse(Bytes(792, 1)).data.size(), 792u);
}

TEST(MaintenanceMode, ResultWord) {
  // Sixteen bytes are accepted and give the first word, 0x1001. Fifteen bytes throw 1006.
  EXPECT_EQ(ExecuteMaintenanceMode().ParseResponse(cat({hex("00 00 10 01"), Bytes(12, 0)})), 0x1001u);
  EXPECT_EQ(codeOf([] { ExecuteMaintenanceMode().ParseResponse(Bytes(15, 0)); }), 1006);
}

TEST(StringPrintf, ExactLength) {
  EXPECT_EQ(string_printf("%02x.%02x.%04x", 1, 2, 0x304), "01.02.0304");
  // A 300-character argument comes back whole, so the output is not cut to any short length.
  EXPECT_EQ(string_printf("%s-%d", std::string(300, 'a').c_str(), 42), std::string(300, 'a') + "-42");
  EXPECT_EQ(string_printf("plain"), "plain");
}

}  // namespace
}  // namespace QvBidi::commands
