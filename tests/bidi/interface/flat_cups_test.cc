// The flat interface on print queues of a private cupsd: open by the name
// QVR_EnumPrinter reports, the connection interface of a USB and a network
// queue, an unknown queue, and the device information of a queue.
#include <gtest/gtest.h>

#include <string>

#include "cups/cupsd_fixture.h"
#include "emulator/emulator_fixture.h"
#include "qvbidi.h"
#include "support/loopback.h"

namespace {

using qvr::test::loopback;

class FlatCupsTest : public qvr::test::CupsTest {};

std::string take(char* text) {
  if (text == nullptr) return "<null>";
  std::string copy(text);
  qvbidi_free_string(text);
  return copy;
}

TEST_F(FlatCupsTest, QueuesByName) {
  qvr::test::PrinterEmulator emulator(loopback(219));
  ASSERT_EQ(emulator.problem(), "");
  ASSERT_TRUE(daemon_->addQueue("QVR7m_Flat", "socket://" + loopback(219) + ":9100", "Vantor QVR-7m", "Flat Net"))
      << daemon_->problem();
  ASSERT_TRUE(daemon_->addQueue("QVR7m_FlatUsb", "usb://Vantor/QVR-7m?serial=T1", "Vantor QVR-7m", "Flat Usb"))
      << daemon_->problem();

  qvbidi_error_tag error{1006, "earlier"};
  qvbidi_printer_tag* network = qvbidi_open_printer("Flat Net", &error);
  ASSERT_NE(network, nullptr);
  EXPECT_EQ(error.code, 0);
  qvbidi_printer_tag* usb = qvbidi_open_printer("Flat Usb", &error);
  ASSERT_NE(usb, nullptr);

  EXPECT_EQ(qvbidi_get_connection_interface(usb, &error), 1);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(qvbidi_get_connection_interface(network, &error), 2);
  EXPECT_EQ(error.code, 0);
  // Nothing reached the printer.
  EXPECT_EQ(emulator.admin({{"op", "state"}})["state"]["connections"].value("job", -1), 0);

  EXPECT_EQ(take(qvbidi_get_device_info(usb, &error)), R"({"device":"unknown","driver":"qvr2"})");
  EXPECT_EQ(error.code, 0);

  // An operation through the network queue reaches the emulator.
  EXPECT_NE(take(qvbidi_fetch_identifiers(network, &error)), "<null>");
  EXPECT_EQ(error.code, 0);

  qvbidi_close_printer(usb);
  qvbidi_close_printer(network);
}

TEST_F(FlatCupsTest, UnknownQueueOpensAndFailsOnFirstUse) {
  qvbidi_error_tag error{1006, "earlier"};
  qvbidi_printer_tag* printer = qvbidi_open_printer("No such printer", &error);
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(qvbidi_fetch_identifiers(printer, &error), nullptr);
  EXPECT_EQ(error.code, 1001);
  EXPECT_EQ(qvbidi_get_connection_interface(printer, &error), 0);
  EXPECT_EQ(error.code, 1001);
  qvbidi_close_printer(printer);
}

}  // namespace
