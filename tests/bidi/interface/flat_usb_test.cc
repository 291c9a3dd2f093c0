// The device identifier of a USB printer through the flat interface, on the
// scripted USB bus: read as it is, and a device held by another client.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "bidi/interface/flat_printer.h"
#include "bidi/link/usb_clock.h"
#include "bidi/link/usb_connector.h"
#include "platform/fake_usb_fixture.h"
#include "platform/usb_backend.h"

namespace QvBidi {
namespace {

const std::string kId = "MFG:Vantor;MDL:QVR-7m;CMD:QVR2,PJL;CLS:PRINTER;";

// The fake clock starts an hour past the clock's zero and moves only when fakeSleep is called, so
// a wait inside the USB link advances it at once instead of sleeping.
std::chrono::steady_clock::time_point fakeTime = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
std::chrono::steady_clock::time_point fakeNow() {
  return fakeTime;
}
void fakeSleep(std::chrono::steady_clock::duration d) {
  fakeTime += d;
}

// Each call makes a new handle whose SystemPrinter receives a factory; the connector it builds
// asks for serial "S1", the serial the fake device is given.
std::unique_ptr<qvbidi_printer_tag> usbPrinter() {
  return std::make_unique<qvbidi_printer_tag>(std::make_unique<SystemPrinter>(
      [] { return std::make_unique<communications::mac::UsbConnector>("Vantor", "QVR-7m", "S1", true); }));
}

class FlatUsbTest : public ::testing::Test {
 protected:
  // setUsbClock returns the clock it replaced; TearDown removes the fake backend and then puts
  // that clock back.
  void SetUp() override { previous_ = communications::setUsbClock({&fakeNow, &fakeSleep}); }
  void TearDown() override {
    qvr::platform::setUsbBackend(nullptr);
    communications::setUsbClock(previous_);
  }
  communications::UsbClock previous_;
};

TEST_F(FlatUsbTest, DeviceIdAndABusyDevice) {
  qvr::test::FakeUsbDevice device = qvr::test::printerDevice(kId, u"S1");
  qvr::test::FakeUsbBackend free({device});
  free.clock = &fakeNow;
  free.install();
  const auto printer = usbPrinter();
  // The error starts nonzero with text, so a code of 0 afterwards shows the call overwrote it.
  qvbidi_error_tag error{1006, "earlier"};
  char* id = qvbidi_get_ieee1284_device_id(printer.get(), &error);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(std::string(id), kId);
  EXPECT_EQ(error.code, 0);
  qvbidi_free_string(id);
  EXPECT_EQ(qvbidi_get_connection_interface(printer.get(), &error), 1);

  // The same handle, made once, meets a fresh backend whose copy of the device has busyClaims set;
  // the call then yields null, code 1009 and no text.
  device.busyClaims = -1;
  qvr::test::FakeUsbBackend held({device});
  held.clock = &fakeNow;
  held.install();
  EXPECT_EQ(qvbidi_get_ieee1284_device_id(printer.get(), &error), nullptr);
  EXPECT_EQ(error.code, 1009);
  EXPECT_EQ(error.what, nullptr);
}

}  // namespace
}  // namespace QvBidi
