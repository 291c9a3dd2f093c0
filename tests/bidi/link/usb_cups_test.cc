// A USB print queue of a private cupsd leads the link to a relay device on
// the scripted USB bus, whose bulk pipes reach the printer emulator.
#include <gtest/gtest.h>

#include <istream>

#include "bidi/link/connector.h"
#include "bidi/link/job_framing.h"
#include "bidi/link/stream_reader_fixture.h"
#include "bidi/link/usb_connector.h"
#include "cups/cupsd_fixture.h"
#include "emulator/emulator_fixture.h"
#include "platform/fake_usb_fixture.h"
#include "support/loopback.h"

namespace QvBidi {
namespace {

using qvr::test::loopback;

class UsbCupsTest : public qvr::test::CupsTest {};

TEST_F(UsbCupsTest, UsbQueueReachesThePrinterThroughTheRelay) {
  qvr::test::PrinterEmulator printer(loopback(48));
  ASSERT_EQ(printer.problem(), "");
  const std::string deviceId = printer.admin({{"op", "state"}})["state"]["scenario"]["device_id"];
  qvr::test::FakeUsbBackend bus({qvr::test::relayDevice(printer.stateDir() + "/state/usb.sock", deviceId, u"ABC 123")});
  bus.install();
  ASSERT_TRUE(daemon_->addQueue("QVR7m_Usb", "usb://Vantor/QVR-7m?serial=ABC%20123", "Vantor QVR-7m", "Usb Link"))
      << daemon_->problem();

  const auto connector = SystemPrinter::FromName("Usb Link")->CreateConnector();
  ASSERT_NE(dynamic_cast<communications::mac::UsbConnector*>(connector.get()), nullptr);
  const Qvr2RequestJob request{{0x0C, 'C', 91}, {{{22, std::vector<uint8_t>(8, 0)}, 1}}, {0, 91}};
  const auto bytes = request.Serialize();
  {
    const auto stream = connector->OpenUsb();
    EXPECT_EQ(connector->MaxPacketSize(), 512u);
    ASSERT_TRUE(stream->SendData(bytes.data(), bytes.size()));
    qvr::test::StreamReader reader(*stream, connector->MaxPacketSize());
    std::istream in(&reader);
    const auto job = ParseQvr2Job(in);
    EXPECT_EQ(job.start.jobId, 91u);
    ASSERT_EQ(job.commands.size(), 1u);
    EXPECT_EQ(job.commands[0].code, 48);
    EXPECT_EQ(job.commands[0].payload, std::vector<uint8_t>(16, 0));
  }
  // The bulk OUT pipe carried the request bare, and the printer took it as sent.
  EXPECT_EQ(bus.bulkOutBytes(0), bytes);
  const auto log = printer.log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0]["channel"], "usb");
  EXPECT_EQ(log[0]["violations"], nlohmann::json::array());
  EXPECT_EQ(log[0]["length"], bytes.size());
  EXPECT_EQ(log[0]["job_id"], 91);
  EXPECT_EQ(log[0]["commands"], nlohmann::json::parse(R"([{"code": 22, "payload": "0000000000000000"}])"));

  EXPECT_EQ(connector->GetIEEE1284DeviceID(), deviceId);
}

}  // namespace
}  // namespace QvBidi
