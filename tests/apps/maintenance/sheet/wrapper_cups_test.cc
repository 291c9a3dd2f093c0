// The wrapper and the sheet's operations on a QVR-7m queue of a private cupsd
// whose printer is the emulator: each kind of request reaches the printer as
// the emulator's log and state show, and the replies come back as plain
// values.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "apps/maintenance/sheet/wizard_sheet.h"
#include "apps/wizard/printer/printer_wrapper.h"
#include "support/loopback.h"
#include "wrapper_fixture.h"

namespace qvr::test {
namespace {

using mainte::NSWizardSheet;
using wizard::QvBidiWrap;

class WrapperRoundTrips : public WrapperCupsTest {};

TEST_F(WrapperRoundTrips, IdentifiersVersionsProbeAndFirmware) {
  startPrinter(loopback(178));
  QvBidiWrap wrap;
  ASSERT_EQ(wrap.open(kQueue), 0);

  std::string code, serial, mac;
  ASSERT_EQ(wrap.getIdentifiers(code, serial, mac), 0);
  EXPECT_EQ(code, "QV7M00000000000001");
  EXPECT_EQ(serial, "QV7M00000001");
  EXPECT_EQ(mac, "00:80:92:01:02:03");

  EXPECT_EQ(wrap.maintenance(), 0);
  printer_->addFault({{"channel", "job"}, {"kind", "result"}, {"code", 22}, {"value", 14}});
  EXPECT_EQ(wrap.maintenance(), 14);

  const std::array<uint8_t, 8> image = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t type = 1;
  const uint32_t size = image.size();
  const uint8_t* data = image.data();
  ASSERT_EQ(wrap.setFirmware(1, &type, &size, 0x01020304, &data), 0);
  auto parts = printer_->admin({{"op", "state"}})["state"]["scenario"]["firmware_parts"];
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0]["type"], 1);
  EXPECT_EQ(parts[0]["version"], 0x01020304);
  EXPECT_EQ(parts[0]["size"], 8);
  EXPECT_EQ(parts[0]["ok"], true);

  // The part's version shows in the next fetch, as the main board's.
  uint32_t count = 0;
  wizard::Versions versions{};
  ASSERT_EQ(wrap.getVersion(count, versions), 0);
  EXPECT_EQ(count, 15u) << "the number of keys in the emulator's version table";
  EXPECT_EQ(versions[0], 0x01020304u);
  wrap.close();
}

TEST_F(WrapperRoundTrips, SheetSettingsReachThePrinter) {
  startPrinter(loopback(179));
  NSWizardSheet sheet;
  sheet.setPrinter(kQueue);

  // Circulation: page times in, printer form left in the caller's array.
  std::array<uint32_t, 8> time = {1830, 600};
  std::array<bool, 8> isLong = {true, false};
  ASSERT_EQ(sheet.setCirculationSchedule(2, time, isLong), 0);
  EXPECT_EQ(time[0], 0x121Eu);
  EXPECT_EQ(time[1], 0x0600u);
  ASSERT_EQ(payloads(130).size(), 1u);
  // Count, then kind, 0, hour, minute per entry.
  EXPECT_EQ(payloads(130)[0],
            "02000000"
            "0200121e"
            "01000600");
  uint32_t count = 0;
  time.fill(0);
  isLong.fill(true);
  ASSERT_EQ(sheet.getCirculationSchedule(count, time, isLong), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(time[0], 600u);
  EXPECT_EQ(time[1], 1830u);
  EXPECT_FALSE(isLong[0]);
  EXPECT_TRUE(isLong[1]);

  // Humidify: 18:30 to none on day 0, 09:00-18:00 on day 3.
  std::array<uint32_t, 7> start = {1830, 0xFFFF, 0xFFFF, 900, 0xFFFF, 0xFFFF, 0xFFFF};
  std::array<uint32_t, 7> stop = {0xFFFF, 0xFFFF, 0xFFFF, 1800, 0xFFFF, 0xFFFF, 0xFFFF};
  ASSERT_EQ(sheet.setHumidifySchedule(7, start, stop), 0);
  EXPECT_EQ(start[0], 0x121Eu);
  EXPECT_EQ(start[1], 0xFFFFu);
  EXPECT_EQ(stop[3], 0x1200u);
  ASSERT_EQ(payloads(153).size(), 1u);
  const std::string humidify = payloads(153)[0];
  // Entry 0 after the count word and its pad: 1, weekday 0, 18:30, none.
  EXPECT_EQ(humidify.substr(16, 16), "0100121effff0000") << humidify;
  start.fill(0);
  stop.fill(0);
  ASSERT_EQ(sheet.getHumidifySchedule(count, start, stop), 0);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(start[0], 1830u);
  EXPECT_EQ(stop[0], 0xFFFFu);
  EXPECT_EQ(start[3], 900u);
  EXPECT_EQ(stop[3], 1800u);
  EXPECT_EQ(start[1], 0xFFFFu);

  // V-ratings from block 32790, with one set through its row first.
  ASSERT_EQ(sheet.setVRate(17, 3), 0);
  uint32_t v[6] = {};
  ASSERT_EQ(sheet.getVRate(v[0], v[1], v[2], v[3], v[4], v[5]), 0);
  for (int i = 0; i < 6; ++i) {
    const uint32_t pattern = (32790 + 3 * (432 + i)) & 0xFF;
    EXPECT_EQ(v[i], i == 3 ? 17u : pattern) << i;
  }

  // IPv4 settings from block 32785, then a new set in host order.
  uint32_t address = 0, mask = 0, gateway = 0;
  ASSERT_EQ(sheet.getAddress(address, mask, gateway), 0);
  EXPECT_EQ(address, 0xC0A8000Au);
  EXPECT_EQ(mask, 0xFFFFFF00u);
  EXPECT_EQ(gateway, 0xC0A80001u);
  ASSERT_EQ(sheet.setAddress(0x0A000002, 0xFF000000, 0x0A000001), 0);
  auto scenario = printer_->admin({{"op", "state"}})["state"]["scenario"];
  EXPECT_EQ(scenario["ipv4_address_set"], "0a000002ff0000000a000001");

  // Firing at resolution 1 on a white row: k = 3 goes first, doubled.
  ASSERT_EQ(sheet.adjustFire(2, 3), 0);
  ASSERT_EQ(payloads(48).size(), 1u);
  EXPECT_EQ(payloads(48)[0], "0101000006000000");

  // Position at resolution 1: x = -3 goes as -6, y = 2 as 4; the stored x
  // reads back through block 32787.
  ASSERT_EQ(sheet.adjustPos(0, -3, 2), 0);
  ASSERT_EQ(payloads(63).size(), 1u);
  EXPECT_EQ(payloads(63)[0].substr(0, 8), "0100fa04");
  uint8_t x = 0;
  ASSERT_EQ(sheet.getPositionX(0, x), 0);
  EXPECT_EQ(x, 0xFA);

  // Host name both ways.
  ASSERT_EQ(sheet.setHostname("QVR7-BENCH"), 0);
  int code = -1;
  EXPECT_EQ(sheet.getHostname(code), "QVR7-BENCH");
  EXPECT_EQ(code, 0);

  // The printer's refusal of a head serial number comes back as its code.
  printer_->addFault({{"channel", "job"}, {"kind", "result"}, {"code", 50}, {"value", 5}});
  EXPECT_EQ(sheet.setHeadNo("X1234567", 1), 5);
}

TEST_F(WrapperRoundTrips, ShortBlocksBadCountsAndMissingPrinters) {
  startPrinter(loopback(180));
  NSWizardSheet sheet;

  // No printer chosen: the open fails and the update reports 1000.
  std::array<uint32_t, 8> time = {1830};
  std::array<bool, 8> isLong = {};
  EXPECT_EQ(sheet.setCirculationSchedule(1, time, isLong), 1000);
  std::string a = "a", b = "b", c = "c";
  EXPECT_EQ(sheet.getIdentifiers(a, b, c), 1000);
  EXPECT_EQ(a, "a");

  // An unknown queue fails on its first request.
  sheet.setPrinter("No such queue");
  EXPECT_EQ(sheet.getIdentifiers(a, b, c), 1001);
  int code = 0;
  EXPECT_FALSE(sheet.getHostname(code));
  EXPECT_EQ(code, 1001);

  // Counts above the record's capacity are refused before anything is sent.
  sheet.setPrinter(kQueue);
  std::array<uint32_t, 8> nine{};
  EXPECT_EQ(sheet.setCirculationSchedule(9, nine, isLong), 1000);
  EXPECT_EQ(sheet.setCirculationSchedule(256, nine, isLong), 1000);
  std::array<uint32_t, 7> start{}, stop{};
  EXPECT_EQ(sheet.setHumidifySchedule(8, start, stop), 1000);
  EXPECT_EQ(jobConnections(), 0);

  // Blocks one byte shorter than read: 1006 and the outputs untouched.
  auto blocks = printer_->admin({{"op", "state"}})["state"]["scenario"]["eeprom_blocks"];
  for (auto& [id, block] : blocks.items()) {
    std::string hex = block["hex"];
    block["hex"] = hex.substr(0, hex.size() - 2);
  }
  printer_->admin({{"op", "state"}, {"set", {{"eeprom_blocks", blocks}}}});
  uint32_t v[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(sheet.getVRate(v[0], v[1], v[2], v[3], v[4], v[5]), 1006);
  EXPECT_EQ(v[0], 9u);
  uint32_t address = 9, mask = 9, gateway = 9;
  EXPECT_EQ(sheet.getAddress(address, mask, gateway), 1006);
  EXPECT_EQ(address, 9u);
  uint8_t x = 9;
  EXPECT_EQ(sheet.getPositionX(1, x), 1006);
  EXPECT_EQ(x, 9);
}

}  // namespace
}  // namespace qvr::test
