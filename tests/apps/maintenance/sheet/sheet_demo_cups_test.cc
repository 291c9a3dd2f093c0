// Demonstration mode with a real queue and printer up: nothing reaches the
// printer or the print system, every code is 0 and every output has its
// demonstration value. And the printer list over a private cupsd.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "apps/maintenance/sheet/wizard_sheet.h"
#include "apps/wizard/printer/printer_list.h"
#include "support/loopback.h"
#include "wrapper_fixture.h"

namespace qvr::test {
namespace {

using mainte::NSWizardSheet;
using wizard::PrinterList;
using wizard::QvPrinter;

// Reuses the CUPS wrapper fixture as it stands, with its daemon, printer emulator and queue.
class SheetDemoTest : public WrapperCupsTest {};

// A real emulator is started and the sheet is pointed at the queue before demonstration mode is
// switched on. The final checks prove that nothing reached the printer.
TEST_F(SheetDemoTest, AnswersWithoutThePrinter) {
  startPrinter(loopback(183));
  NSWizardSheet sheet;
  sheet.setPrinter(kQueue);
  sheet.setDemoMode(true);
  EXPECT_TRUE(sheet.getDemoMode());

  // In demonstration mode the list holds a single virtual entry, not the daemon's queues.
  EXPECT_EQ(sheet.getPrinterList(), (PrinterList{{"Virtual Printer", 0x40000100}}));

  std::string code, serial, mac;
  ASSERT_EQ(sheet.getIdentifiers(code, serial, mac), 0);
  EXPECT_EQ(code, "KQVR317W5551111");
  EXPECT_EQ(serial, "A0000000");
  EXPECT_EQ(mac, "00-00-00-00-00-00");

  uint32_t v[6] = {};
  ASSERT_EQ(sheet.getVRate(v[0], v[1], v[2], v[3], v[4], v[5]), 0);
  EXPECT_EQ((std::array<uint32_t, 6>{v[0], v[1], v[2], v[3], v[4], v[5]}),
            (std::array<uint32_t, 6>{6, 6, 9, 9, 12, 12}));

  // Each output is preset to 9, so a 0 read back shows the sheet actually wrote it.
  uint8_t byte = 9;
  ASSERT_EQ(sheet.getPositionX(0, byte), 0);
  EXPECT_EQ(byte, 0);
  byte = 9;
  ASSERT_EQ(sheet.getAssign(byte), 0);
  EXPECT_EQ(byte, 0);
  ASSERT_EQ(sheet.getHumidifyExtension(byte), 0);
  EXPECT_EQ(byte, 1);

  uint32_t address = 0, mask = 0, gateway = 0;
  ASSERT_EQ(sheet.getAddress(address, mask, gateway), 0);
  EXPECT_EQ(address, 0xC0A80000u);
  EXPECT_EQ(mask, 0xFFFFFF00u);
  EXPECT_EQ(gateway, 0xCAA800FEu);

  // result starts at -1 so that the 0 afterwards shows it was set.
  int result = -1;
  EXPECT_EQ(sheet.getHostname(result), "QVR7");
  EXPECT_EQ(result, 0);

  // Only the first long flag is set; the page's others keep their values.
  uint32_t count = 0;
  std::array<uint32_t, 8> time{};
  // The isLong entry at index 2 is preset true and stays true after the call.
  std::array<bool, 8> isLong = {false, false, true};
  ASSERT_EQ(sheet.getCirculationSchedule(count, time, isLong), 0);
  EXPECT_EQ(count, 6u);
  // Six times are reported, and the last two slots stay 0.
  EXPECT_EQ(time, (std::array<uint32_t, 8>{0, 300, 600, 900, 1200, 1800, 0, 0}));
  EXPECT_EQ(isLong, (std::array<bool, 8>{true, false, true}));

  std::array<uint32_t, 7> start{}, stop{};
  ASSERT_EQ(sheet.getHumidifySchedule(count, start, stop), 0);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(start, (std::array<uint32_t, 7>{0xFFFF, 900, 0xFFFF, 900, 0xFFFF, 0xFFFF, 900}));
  EXPECT_EQ(stop, (std::array<uint32_t, 7>{0xFFFF, 1800, 0xFFFF, 1800, 0xFFFF, 0xFFFF, 1800}));

  // The setters still convert the page's times in place.
  time = {1830, 0xFFFF};
  ASSERT_EQ(sheet.setCirculationSchedule(2, time, isLong), 0);
  // 1830 becomes 0x121E: hour 18 (0x12) in the high byte and minute 30 (0x1E) in the low byte.
  // 0xFFFF passes through unchanged. The humidify times at 687 follow the same layout: 900 becomes
  // 0x0900 and 1800 becomes 0x1200.
  EXPECT_EQ(time[0], 0x121Eu);
  EXPECT_EQ(time[1], 0xFFFFu);
  start = {900};
  stop = {1800};
  ASSERT_EQ(sheet.setHumidifySchedule(1, start, stop), 0);
  EXPECT_EQ(start[0], 0x0900u);
  EXPECT_EQ(stop[0], 0x1200u);

  // Every other operation and test print: 0.
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(sheet.setHeadNo("X1234567", row), 0);
    EXPECT_EQ(sheet.setVRate(10, row), 0);
    EXPECT_EQ(sheet.resetFireAndSendCheckFire(row), 0);
    EXPECT_EQ(sheet.adjustFire(row, 2), 0);
  }
  for (int head = 0; head < 3; ++head) {
    EXPECT_EQ(sheet.resetColorAndSendCheckColor(head, true), 0);
    EXPECT_EQ(sheet.adjustColor(head, 1), 0);
    EXPECT_EQ(sheet.sendCheckPos(head, true), 0);
    EXPECT_EQ(sheet.adjustPos(head, 1, 1), 0);
    EXPECT_EQ(sheet.sendCheckSameHead(head, true), 0);
    EXPECT_EQ(sheet.adjustSameHead(head, 1), 0);
  }
  EXPECT_EQ(sheet.resetFeedAndSendCheckFeed1(), 0);
  EXPECT_EQ(sheet.sendCheckFeed2(), 0);
  EXPECT_EQ(sheet.adjustFeed(1, 2), 0);
  EXPECT_EQ(sheet.setBeltAndHead2(1, 2, 3, 4), 0);
  EXPECT_EQ(sheet.setAssign(1), 0);
  EXPECT_EQ(sheet.setAddress(1, 2, 3), 0);
  EXPECT_EQ(sheet.setHostname("X"), 0);
  EXPECT_EQ(sheet.setLocalTime(1700000000), 0);
  EXPECT_EQ(sheet.resetCirculationSchedule(), 0);
  EXPECT_EQ(sheet.resetHumidifySchedule(), 0);
  EXPECT_EQ(sheet.setHumidifyExtension(2), 0);

  // The log download only counts: 42002 calls, answers ignored, no file.
  const std::string path = daemon_->root() + "/out/demo.log";
  int calls = 0;
  EXPECT_EQ(sheet.getLog(path,
                         [&](int chunk) {
                           EXPECT_EQ(chunk, 0);
                           ++calls;
                           return false;
                         }),
            0);
  EXPECT_EQ(calls, 42002);
  EXPECT_FALSE(std::filesystem::exists(path));

  // No job connection was opened, the raw port got no bytes, and the queue holds no jobs.
  EXPECT_EQ(jobConnections(), 0);
  EXPECT_TRUE(printer_->raw().empty());
  EXPECT_TRUE(daemon_->jobStates(kQueue).empty());
}

// Only QVR-7m queues that are neither paused nor a file output appear. The QVR-2 queue is left out
// even though it is reachable.
TEST_F(SheetDemoTest, PrinterListShowsReachableQvr7mQueues) {
  ASSERT_TRUE(daemon_->addQueue("QVR7m_LAN", "socket://" + loopback(184) + "?snmp=false", "Vantor QVR-7m"));
  ASSERT_TRUE(daemon_->addQueue("QVR7m_USB", "usb://Vantor/QVR-7m?serial=7", "Vantor QVR-7m"));
  ASSERT_TRUE(daemon_->addQueue("QVR7m_Paused", "usb://Vantor/QVR-7m?serial=8", "Vantor QVR-7m"));
  ASSERT_TRUE(daemon_->addQueue("QVR7m_FileOutput", "file:///dev/null", "Vantor QVR-7m"));
  ASSERT_TRUE(daemon_->addQueue("Other", "socket://" + loopback(185) + "?snmp=false", "Vantor QVR-2"));
  ASSERT_TRUE(daemon_->pauseQueue("QVR7m_Paused"));

  // The network queue and the USB queue carry different type values. The mapper at 747 picks only
  // the network flag from them.
  const PrinterList expected{{"QVR7m_LAN", 0x20000100}, {"QVR7m_USB", 0x40000100}};
  EXPECT_EQ(QvPrinter::getList(), expected);
  // A sheet without demonstration mode returns the same list as QvPrinter::getList.
  EXPECT_EQ(NSWizardSheet().getPrinterList(), expected);
  // The value stored is the caller's choice, here the network flag.
  EXPECT_EQ(QvPrinter::getList([](uint32_t type) { return (type & wizard::kTypeNetwork) ? 1u : 0u; }),
            (PrinterList{{"QVR7m_LAN", 1}, {"QVR7m_USB", 0}}));
}

}  // namespace
}  // namespace qvr::test
