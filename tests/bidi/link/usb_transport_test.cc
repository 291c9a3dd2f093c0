// The USB transport on the scripted bus and a fake clock: device matching,
// identifier and string descriptors, interface opening, the busy, read and
// write schedules, and the inert port of a printer that is not attached.
// Two checks run on the real parts: the real clock and the real libusb.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bidi/link/error.h"
#include "bidi/link/job_client.h"
#include "bidi/link/usb_clock.h"
#include "bidi/link/usb_connector.h"
#include "bidi/link/usb_device_controller.h"
#include "bidi/link/usb_port.h"
#include "platform/fake_usb_fixture.h"

namespace QvBidi::communications {
namespace {

using namespace std::chrono_literals;
using mac::UsbPort;
using mac::VNUSBDeviceController;
using qvr::test::FakeUsbBackend;
using qvr::test::FakeUsbDevice;
using qvr::test::FakeUsbResult;
using qvr::test::FakeUsbTransfer;
using qvr::test::printerDevice;
namespace platform = qvr::platform;

// The CMD field lists two commands, and the matching test expects deviceCMD to return them split
// at the comma.
const std::string kId = "MFG:Vantor;MDL:QVR-7m;CMD:QVR2,PJL;CLS:PRINTER;";

// Time stands still unless a sleep or a scripted transfer passes it.
std::chrono::steady_clock::time_point fakeTime;
// Each sleep is recorded here, so a test can check its length and whether any sleep happened at
// all.
std::vector<std::chrono::steady_clock::duration> fakeSleeps;
std::chrono::steady_clock::time_point fakeNow() {
  return fakeTime;
}
void fakeSleep(std::chrono::steady_clock::duration d) {
  fakeSleeps.push_back(d);
  fakeTime += d;
}

class UsbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts at the same fake instant, an hour past the clock's epoch, with no sleeps
    // recorded.
    fakeTime = std::chrono::steady_clock::time_point{} + 1h;
    fakeSleeps.clear();
    // setUsbClock hands back the clock that was installed before; TearDown puts it back, so the
    // tests without this fixture run on the real clock.
    previous_ = setUsbClock({&fakeNow, &fakeSleep});
  }
  void TearDown() override { setUsbClock(previous_); }

  // emplace destroys the previous backend, so each case of a table test starts on a fresh bus with
  // empty transfer logs.
  FakeUsbBackend& bus(std::vector<FakeUsbDevice> devices) {
    bus_.emplace(std::move(devices));
    // A scripted transfer that takes time moves the fake clock forward without going through
    // fakeSleep, so fakeSleeps only ever holds real pauses.
    bus_->passTime = [](std::chrono::steady_clock::duration d) { fakeTime += d; };
    // The bus reads the same fake clock, so time-based device states such as busyUntil follow the
    // test's time.
    bus_->clock = &fakeNow;
    bus_->install();
    return *bus_;
  }

  // The devices that were asked for their identifier.
  std::set<std::size_t> askedForId() const {
    std::set<std::size_t> asked;
    for (const auto& t : bus_->transfers(FakeUsbTransfer::Control)) {
      if (t.requestType == 0xA1 && t.request == 0) asked.insert(t.device);
    }
    return asked;
  }
  // The devices holding a claim when the controller is open.
  std::set<std::size_t> claimed() const {
    std::set<std::size_t> held;
    // Claims and releases are replayed in order: a failed claim (status other than 0) adds
    // nothing, and a later release removes the device again.
    for (const auto& t : bus_->transfers()) {
      if (t.kind == FakeUsbTransfer::Claim && t.status == 0) held.insert(t.device);
      if (t.kind == FakeUsbTransfer::Release) held.erase(t.device);
    }
    return held;
  }

  std::optional<FakeUsbBackend> bus_;
  UsbClock previous_;
};

FakeUsbDevice withVendor(FakeUsbDevice device, uint16_t vendor) {
  device.info.vendor = vendor;
  return device;
}

FakeUsbDevice withClass(FakeUsbDevice device, uint8_t interfaceClass, uint8_t number) {
  device.info.interfaces[0].number = number;
  device.info.interfaces[0].altSettings[0].interfaceClass = interfaceClass;
  return device;
}

// With no serial given, serialIndex 0 leaves the device with no serial string at all; otherwise
// the descriptor at string index 3 is replaced.
FakeUsbDevice withSerialString(FakeUsbDevice device, std::optional<qvr::test::FakeUsbString> serial) {
  if (serial) {
    device.strings[3] = *serial;
  } else {
    device.info.serialIndex = 0;
  }
  return device;
}

TEST_F(UsbTest, MatchingSelectsByModelAndSerial) {
  const auto failing = qvr::test::FakeUsbString{{}, platform::kUsbFailed};
  const auto empty = qvr::test::FakeUsbString{qvr::test::usbStringDescriptor(u""), 0};
  FakeUsbDevice unopenable = printerDevice(kId, u"S1");
  unopenable.openFails = true;
  struct Case {
    const char* name;
    std::vector<FakeUsbDevice> devices;
    std::string serial;
    std::optional<std::size_t> opened;
    std::set<std::size_t> asked;
  };
  const std::vector<Case> cases = {
      {"the vendor 0x05AC is never asked",
       {withVendor(printerDevice(kId, u"S1"), 0x05AC), printerDevice(kId, u"S1")},
       "S1",
       1,
       {1}},
      {"no printer-class interface 0, never asked",
       {withClass(printerDevice(kId, u"S1"), 8, 0), withClass(printerDevice(kId, u"S1"), 7, 1)},
       "S1",
       std::nullopt,
       {}},
      {"an empty serial matches only a serial read as empty",
       {withSerialString(printerDevice(kId, u""), std::nullopt), withSerialString(printerDevice(kId, u""), failing),
        withSerialString(printerDevice(kId, u""), empty)},
       "",
       2,
       {0, 1, 2}},
      {"another serial", {printerDevice(kId, u"S2"), printerDevice(kId, u"S1")}, "S1", 1, {0, 1}},
      {"an identifier without MDL never matches",
       {printerDevice("MFG:Vantor;CMD:QVR2;", u"S1")},
       "S1",
       std::nullopt,
       {0}},
      {"the model is compared with its case",
       {printerDevice("MFG:Vantor;MDL:qvr-7m;", u"S1")},
       "S1",
       std::nullopt,
       {0}},
      {"a device that cannot be opened is skipped", {unopenable, printerDevice(kId, u"S1")}, "S1", 1, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bus(c.devices);
    VNUSBDeviceController controller("Vantor", "QVR-7m", c.serial);
    const uint32_t result = controller.openUSBDevice();
    EXPECT_EQ(result, c.opened ? platform::kUsbSuccess : platform::kUsbFailed);
    EXPECT_EQ(controller.deviceIsValid(), c.opened.has_value());
    EXPECT_EQ(askedForId(), c.asked);
    // Only the device that was opened may end up holding a claim; every device that was examined
    // and rejected must have been released.
    EXPECT_EQ(claimed(), c.opened ? std::set<std::size_t>{*c.opened} : std::set<std::size_t>{});
    if (c.opened) {
      // The stored identifier is kId only when the device answers the identifier request; with no
      // reply it stays empty.
      EXPECT_EQ(controller.IEEE1284DeviceID(),
                bus_->device(*c.opened).deviceIdReply ? std::optional(kId) : std::nullopt);
      EXPECT_EQ(controller.vendorName(), "Vantor");
      EXPECT_EQ(controller.deviceCMD(), (std::vector<std::string>{"QVR2", "PJL"}));
      EXPECT_EQ(controller.maxPacketSize(), 512u);
    }
  }
}

TEST_F(UsbTest, IdentifierReplyIsReadWithinItsLengthAndWhatArrived) {
  // The string holds 30 characters, so the length field, not the data that arrived, decides how
  // much is taken.
  const std::string text26(30, 'x');
  struct Case {
    const char* name;
    std::optional<std::vector<uint8_t>> reply;
    std::optional<std::string> id;
  };
  auto reply = [](std::vector<uint8_t> head, const std::string& body) {
    head.insert(head.end(), body.begin(), body.end());
    return head;
  };
  const std::vector<Case> cases = {
      {"0x00 0x1A gives 24 characters", reply({0x00, 0x1A}, text26), std::string(24, 'x')},
      {"a reply shorter than its field", reply({0x00, 0xFF}, "MDL:Q;"), std::string("MDL:Q;")},
      {"the field is limited to 255", reply({0x01, 0x10}, std::string(300, 'y')), std::string(253, 'y')},
      {"a field of 2 or less is empty", reply({0x00, 0x01}, "MDL:Q;"), std::string()},
      {"one byte is empty", std::vector<uint8_t>{0x00}, std::string()},
      {"bytes above 0x7F stay valid UTF-8", reply({0x00, 0x05}, "\xE9x"), std::string("\xC3\xA9x")},
      {"a failed request gives none", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUsbDevice device = printerDevice(kId, u"S1");
    device.deviceIdReply = c.reply;
    bus({device});
    uint32_t status = 1;
    auto handle = bus_->devices().at(0)->open(status);
    EXPECT_EQ(VNUSBDeviceController::requestDeviceID(*handle), c.id);
    const auto request = bus_->transfers(FakeUsbTransfer::Control).at(0);
    // The request always asks for 256 bytes, whatever the reply turns out to be.
    EXPECT_EQ(request.length, 256u);
    EXPECT_EQ(request.index, 0);
  }
  // When there is no MDL field the name is the text "(null)"; with two MDL fields, the test
  // expects the value of the later one.
  EXPECT_EQ(VNUSBDeviceController::requestDeviceName(std::string("MFG:V;")), "(null)");
  EXPECT_EQ(VNUSBDeviceController::requestDeviceName(std::string("MDL:a:b;MDL:c;x")), "c");
  EXPECT_EQ(VNUSBDeviceController::requestDeviceName(std::nullopt), std::nullopt);
}

TEST_F(UsbTest, StringDescriptorsConvertUnitByUnit) {
  struct Case {
    const char* name;
    qvr::test::FakeUsbString descriptor;
    std::size_t bufSize;
    uint32_t status;
    std::string text;
  };
  using qvr::test::usbStringDescriptor;
  std::vector<uint8_t> odd = usbStringDescriptor(u"AB");
  // A length of 7 leaves 5 bytes after the 2-byte header; this is rounded down to 4 bytes, which
  // is two units, "AB".
  odd[0] = 7;
  std::vector<uint8_t> wrongType = usbStringDescriptor(u"AB");
  wrongType[1] = 2;
  std::vector<uint8_t> claimsMore = usbStringDescriptor(u"AB");
  // The header claims 40 bytes, but only 6 arrive, so the conversion stops at what arrived.
  claimsMore[0] = 40;
  const std::vector<Case> cases = {
      {"ASCII", {usbStringDescriptor(u"ABC 123"), 0}, 256, 0, "ABC 123"},
      {"two and three bytes", {usbStringDescriptor(u"\u00E9\u20AC"), 0}, 256, 0, "\xC3\xA9\xE2\x82\xAC"},
      {"a surrogate pair is not combined", {usbStringDescriptor(u"\U0001F600"), 0}, 256, 0, "\xED\xA0\xBD\xED\xB8\x80"},
      {"empty", {usbStringDescriptor(u""), 0}, 256, 0, ""},
      {"a zero length", {{0, 3}, 0}, 256, 0, ""},
      {"a zero unit ends the text", {usbStringDescriptor(std::u16string(u"AB\0C", 4)), 0}, 256, 0, "AB"},
      {"an odd length is rounded down", {odd, 0}, 256, 0, "AB"},
      {"a length beyond what arrived", {claimsMore, 0}, 256, 0, "AB"},
      {"another descriptor type", {wrongType, 0}, 256, platform::kUsbNotAString, ""},
      {"a failing descriptor", {{}, platform::kUsbPipeStalled}, 256, platform::kUsbPipeStalled, ""},
      {"room for the terminating zero", {usbStringDescriptor(u"ABCDEF\u00E9G"), 0}, 8, 0, "ABCDEFG"},
      {"a buffer under 6 bytes", {usbStringDescriptor(u"A"), 0}, 5, platform::kUsbBadArgument, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUsbDevice device = printerDevice(kId, u"");
    device.strings[3] = c.descriptor;
    bus({device});
    uint32_t status = 1;
    auto handle = bus_->devices().at(0)->open(status);
    // The text starts as "junk", so the empty results show that the output is cleared even when
    // the call fails.
    std::string text = "junk";
    EXPECT_EQ(mac::GetStringDescriptor(*handle, 3, text, c.bufSize, 0), c.status);
    EXPECT_EQ(text, c.text);
    for (const auto& t : bus_->transfers(FakeUsbTransfer::Control)) {
      // wValue holds the descriptor type (3, string) in the high byte and the index passed in (3)
      // in the low byte.
      EXPECT_EQ(t.value, 0x0303);
      EXPECT_EQ(t.index, 0) << "language 0";
    }
  }
}

TEST_F(UsbTest, InterfaceOpening) {
  using platform::UsbTransferType;
  FakeUsbDevice secondFirst = printerDevice(kId, u"S1");
  // The inserted interface 1 comes first in the list and has class 7, but only interface 0 is
  // accepted, so interface 1 is claimed, released, and then interface 0 is claimed.
  secondFirst.info.interfaces.insert(secondFirst.info.interfaces.begin(),
                                     {1, {{0, 7, 1, 2, {{0x03, UsbTransferType::Bulk, 64}}}}});
  FakeUsbDevice fallback = printerDevice(kId, u"S1");
  // Setting 0 has no endpoints and setting 1 has the pipes at 64 bytes, so the controller switches
  // to setting 1 and keeps it; the out pipe is 0x02 and the packet size is 64.
  fallback.info.interfaces[0].altSettings = {
      {0, 7, 1, 2, {}},
      {1,
       7,
       1,
       2,
       {{0x81, UsbTransferType::Interrupt, 8}, {0x02, UsbTransferType::Bulk, 64}, {0x83, UsbTransferType::Bulk, 64}}}};
  FakeUsbDevice elsewhere = printerDevice(kId, u"S1");
  // The device reports setting 1 at claim time, and that setting has only one bulk endpoint, so it
  // is switched back to setting 0 with its 512-byte pipes.
  elsewhere.info.interfaces[0].altSettings.push_back({1, 7, 1, 3, {{0x04, UsbTransferType::Bulk, 64}}});
  elsewhere.alternateAtClaim = 1;
  FakeUsbDevice stall = printerDevice(kId, u"S1");
  // When GET_INTERFACE stalls, no setting is changed; halts are cleared on the bulk IN and OUT
  // endpoints, 0x82 and 0x01.
  stall.stallGetInterface = true;
  struct Case {
    const char* name;
    FakeUsbDevice device;
    std::vector<std::pair<uint8_t, uint8_t>> claimsAndReleases;  // (interface, 1 claim / 0 release)
    std::vector<std::pair<uint8_t, uint8_t>> altSettings;        // (interface, alternate)
    uint32_t packetSize;
    std::set<uint8_t> clearedHalts;
    uint8_t outEndpoint;
  };
  const std::vector<Case> cases = {
      {"an interface other than 0 is closed, the next examined",
       secondFirst,
       {{1, 1}, {1, 0}, {0, 1}},
       {},
       512,
       {},
       0x01},
      {"setting 1 holds the pipes and stays", fallback, {{0, 1}}, {{0, 1}}, 64, {}, 0x02},
      {"a device left in setting 1 is set back to 0", elsewhere, {{0, 1}}, {{0, 0}}, 512, {}, 0x01},
      {"a stall on GET_INTERFACE", stall, {{0, 1}}, {}, 512, {0x82, 0x01}, 0x01},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bus({c.device});
    VNUSBDeviceController controller("Vantor", "QVR-7m", "S1");
    ASSERT_EQ(controller.openUSBDevice(), platform::kUsbSuccess);
    std::vector<std::pair<uint8_t, uint8_t>> claims;
    std::vector<std::pair<uint8_t, uint8_t>> alts;
    std::set<uint8_t> halts;
    for (const auto& t : bus_->transfers()) {
      if (t.kind == FakeUsbTransfer::Claim) claims.emplace_back(t.index, 1);
      if (t.kind == FakeUsbTransfer::Release) claims.emplace_back(t.index, 0);
      if (t.kind == FakeUsbTransfer::SetAlt) alts.emplace_back(t.index, t.value);
      if (t.kind == FakeUsbTransfer::ClearHalt) halts.insert(t.endpoint);
    }
    EXPECT_EQ(claims, c.claimsAndReleases);
    EXPECT_EQ(alts, c.altSettings);
    EXPECT_EQ(halts, c.clearedHalts);
    EXPECT_EQ(controller.maxPacketSize(), c.packetSize);
    // The pipes are found: a write reaches the bulk OUT endpoint.
    const uint8_t byte = 0x5A;
    EXPECT_EQ(controller.writePipeWithBuffer(&byte, 1, 3, 3), 0u);
    EXPECT_EQ(bus_->transfers(FakeUsbTransfer::BulkOut).at(0).endpoint, c.outEndpoint);
  }
}

TEST_F(UsbTest, BusyDeviceIsRetriedEvery300msForThreeSeconds) {
  FakeUsbDevice held = printerDevice(kId, u"S1");
  // A value of -1 keeps every claim busy, so the port has to give up.
  held.busyClaims = -1;
  bus({held});
  const auto start = fakeNow();
  EXPECT_THROW(UsbPort("Vantor", "QVR-7m", "S1"), UsbPortBusyException);
  // Each try is 300 ms apart, so the total passes 3 s but ends before one more pause could add
  // another 300 ms after the limit.
  EXPECT_GT(fakeNow() - start, 3s);
  EXPECT_LT(fakeNow() - start, 3400ms);
  EXPECT_EQ(fakeSleeps, std::vector<std::chrono::steady_clock::duration>(fakeSleeps.size(), 300ms));
  // There is one claim before each pause and one more after the last.
  EXPECT_EQ(bus_->transfers(FakeUsbTransfer::Claim).size(), fakeSleeps.size() + 1);

  // Busy for a second: the fourth try opens it.
  FakeUsbDevice briefly = printerDevice(kId, u"S1");
  // Claims at 0, 300, 600 and 900 ms fall inside the busy second; the claim at 1200 ms succeeds,
  // which gives five claims in all.
  briefly.busyUntil = fakeNow() + 1s;
  bus({briefly});
  UsbPort port("Vantor", "QVR-7m", "S1");
  EXPECT_EQ(bus_->transfers(FakeUsbTransfer::Claim).size(), 5u);
  EXPECT_EQ(port.MaxPacketSize(), 512u);
}

TEST_F(UsbTest, TwoPortsOnOneDeviceMeetExclusiveAccess) {
  bus({printerDevice(kId, u"S1")});
  {
    UsbPort first("Vantor", "QVR-7m", "S1");
    EXPECT_THROW(UsbPort("Vantor", "QVR-7m", "S1"), UsbPortBusyException);
    mac::UsbConnector connector("Vantor", "QVR-7m", "S1", true);
    // The connector's identifier read also needs the claim that first holds, so it fails busy as
    // well.
    EXPECT_THROW(connector.GetIEEE1284DeviceID(), UsbPortBusyException);
  }
  // Closing released the claim.
  UsbPort again("Vantor", "QVR-7m", "S1");
  EXPECT_EQ(again.GetIEEE1284DeviceID(), kId);
}

TEST_F(UsbTest, ReadSchedule) {
  using platform::kUsbFailed;
  using platform::kUsbSuccess;
  using platform::kUsbTimeout;
  struct Case {
    const char* name;
    std::vector<FakeUsbResult> script;
    bool throws;
    std::size_t bytes;
    bool ok;
    std::size_t reads;
  };
  const std::vector<Case> cases = {
      {"six time-outs", {}, true, 0, false, 6},
      {"any other failure ends at once", {{kUsbFailed, 0, {}, {}}}, false, 0, false, 1},
      {"bytes after time-outs",
       {{kUsbTimeout, {}, {}, {}}, {kUsbTimeout, {}, {}, {}}, {kUsbSuccess, {}, {1, 2, 3, 4, 5}, {}}},
       false,
       5,
       true,
       3},
      {"a stall ends at once", {{platform::kUsbPipeStalled, {}, {}, {}}}, false, 0, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeUsbDevice device = printerDevice(kId, u"S1");
    device.bulkIn.assign(c.script.begin(), c.script.end());
    bus({device});
    mac::UsbStream stream("Vantor", "QVR-7m", "S1");
    std::vector<uint8_t> buffer(512, 0xEE);
    bool ok = true;
    const auto start = fakeNow();
    if (c.throws) {
      try {
        stream.RecieveData(buffer, ok);
        ADD_FAILURE() << "no time-out";
      } catch (const TimeoutException& e) {
        EXPECT_STREQ(e.what(), "Timeout: no data to read.");
      }
      EXPECT_EQ(fakeNow() - start, 3s);
    } else {
      EXPECT_EQ(stream.RecieveData(buffer, ok), c.bytes);
      EXPECT_EQ(ok, c.ok);
      // The buffer keeps its size of 512; the byte count comes only from the return value.
      EXPECT_EQ(buffer.size(), 512u);
    }
    const auto reads = bus_->transfers(FakeUsbTransfer::BulkIn);
    EXPECT_EQ(reads.size(), c.reads);
    for (const auto& r : reads) {
      // Every read uses bulk IN endpoint 0x82 and asks for the full 512-byte buffer.
      EXPECT_EQ(r.endpoint, 0x82);
      EXPECT_EQ(r.length, 512u);
    }
  }
}

TEST_F(UsbTest, WriteRetryGoesOnFromWhatArrivedAndGivesUpAfterThreeSeconds) {
  std::vector<uint8_t> request(3000);
  for (std::size_t i = 0; i < request.size(); ++i) request[i] = static_cast<uint8_t>(i * 7);

  FakeUsbDevice partial = printerDevice(kId, u"S1");
  // 700 bytes get through before the first time-out. The failure moves nothing, and 1000 more get
  // through before the second time-out. The unscripted fourth write then sends the last 1300
  // bytes, which makes four transfers.
  partial.bulkOut = {{platform::kUsbTimeout, 700, {}, 0ms},
                     {platform::kUsbFailed, 0, {}, {}},
                     {platform::kUsbTimeout, 1000, {}, 100ms}};
  bus({partial});
  {
    mac::UsbStream stream("Vantor", "QVR-7m", "S1");
    EXPECT_TRUE(stream.SendData(request.data(), request.size()));
  }
  // Each retry resumes at the first byte that had not arrived, so the bus holds the 3000 bytes in
  // order with no repeats.
  EXPECT_EQ(bus_->bulkOutBytes(0), request);
  EXPECT_EQ(bus_->transfers(FakeUsbTransfer::BulkOut).size(), 4u);

  FakeUsbDevice failing = printerDevice(kId, u"S1");
  // Each failure takes 400 ms, so the eighth attempt ends at 3200 ms, past the 3-second limit, and
  // no ninth attempt is made.
  failing.bulkOut.assign(20, {platform::kUsbFailed, 0, {}, 400ms});
  bus({failing});
  VNUSBDeviceController controller("Vantor", "QVR-7m", "S1");
  ASSERT_EQ(controller.openUSBDevice(), platform::kUsbSuccess);
  const auto start = fakeNow();
  EXPECT_EQ(controller.writePipeWithBuffer(request.data(), 3000, 3, 3), platform::kUsbBadArgument);
  EXPECT_GT(fakeNow() - start, 3s);
  EXPECT_TRUE(fakeSleeps.empty()) << "retried without pause";
  EXPECT_EQ(bus_->transfers(FakeUsbTransfer::BulkOut).size(), 8u);
}

TEST_F(UsbTest, LargeWriteGoesInPiecesUnderTheKernelCap) {
  // Above the bus's cap, as a firmware update can be.
  std::vector<uint8_t> request(qvr::test::kFakeUsbfsMemory + (5u << 20) + 123);
  // Adding i >> 20 shifts the pattern in every MiB, so a piece sent twice or out of order changes
  // the result.
  for (std::size_t i = 0; i < request.size(); ++i) request[i] = static_cast<uint8_t>(i * 7 + (i >> 20));

  FakeUsbDevice printer = printerDevice(kId, u"S1");
  // The third piece meets a bus short of memory and takes half of the fourth try.
  printer.bulkOut = {{}, {}, {platform::kUsbNoMemory, 0, {}, {}}, {platform::kUsbTimeout, 1u << 19, {}, 0ms}};
  bus({printer});
  {
    mac::UsbStream stream("Vantor", "QVR-7m", "S1");
    EXPECT_TRUE(stream.SendData(request.data(), request.size()));
  }
  // The comparison is done with == inside EXPECT_TRUE, so a failure does not print vectors that
  // are megabytes long.
  EXPECT_TRUE(bus_->bulkOutBytes(0) == request);
  const auto writes = bus_->transfers(FakeUsbTransfer::BulkOut);
  // Two pieces, the refused one, the half, then 18.5 MiB and 123 bytes in 19.
  EXPECT_EQ(writes.size(), 23u);
  for (const auto& w : writes) EXPECT_LE(w.length, 1u << 20);
  // The no-memory refusal has to be followed by a real pause, not an immediate retry.
  EXPECT_FALSE(fakeSleeps.empty()) << "no-memory retried in a spin";
}

TEST_F(UsbTest, ConnectorPacketSizeIdentifierAndAbsentPrinter) {
  FakeUsbDevice small = printerDevice(kId, u"ABC 123");
  // Endpoint 1 of setting 0 is the one whose packet size gets reported, shrunk here to 64.
  small.info.interfaces[0].altSettings[0].endpoints[1].maxPacketSize = 64;
  bus({small});
  mac::UsbConnector connector("Vantor", "QVR-7m", "ABC 123", true);
  // The packet size stays 0 until OpenUsb; reading the identifier does not set it.
  EXPECT_EQ(connector.MaxPacketSize(), 0u);
  EXPECT_EQ(connector.GetIEEE1284DeviceID(), kId);
  EXPECT_EQ(connector.MaxPacketSize(), 0u);
  {
    const auto stream = connector.OpenUsb();
    EXPECT_EQ(connector.MaxPacketSize(), 64u);
  }

  // No printer of that serial: an inert stream.
  mac::UsbConnector absent("Vantor", "QVR-7m", "XYZ", true);
  const auto stream = absent.OpenUsb();
  EXPECT_EQ(absent.MaxPacketSize(), 0u);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  // The inert stream of a printer that is not attached accepts writes and gives 0 bytes with ok
  // set. Only the identifier call fails, and no bulk transfer reaches the bus.
  EXPECT_TRUE(stream->SendData(bytes, sizeof bytes));
  std::vector<uint8_t> buffer(512);
  bool ok = false;
  EXPECT_EQ(stream->RecieveData(buffer, ok), 0u);
  EXPECT_TRUE(ok);
  try {
    absent.GetIEEE1284DeviceID();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::UnsupportedPrinter);
  }
  EXPECT_TRUE(bus_->transfers(FakeUsbTransfer::BulkOut).empty());
  EXPECT_TRUE(bus_->transfers(FakeUsbTransfer::BulkIn).empty());
}

TEST_F(UsbTest, JobClientOnAPrinterNotAttachedFailsAsAnIncorrectResponse) {
  bus({printerDevice(kId, u"S1")});
  // The serial matches no device on the bus, so the request fails with IncorrectResponse and no
  // bytes are written to the bulk pipe.
  QvrJobClient client(std::make_unique<mac::UsbConnector>("Vantor", "QVR-7m", "other serial", true));
  const Qvr2RequestJob request{{0x0C, 'C', 5}, {{{22, std::vector<uint8_t>(8, 0)}, 1}}, {0, 5}};
  try {
    client.Request(request);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::IncorrectResponse);
  }
  EXPECT_TRUE(bus_->transfers(FakeUsbTransfer::BulkOut).empty());
}

// The real parts: the steady clock and libusb.
TEST(UsbRealTest, BusyRetryOnTheRealClockTakesThreeSeconds) {
  FakeUsbDevice held = printerDevice(kId, u"S1");
  held.busyClaims = -1;
  FakeUsbBackend bus({held});
  bus.install();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(UsbPort("Vantor", "QVR-7m", "S1"), UsbPortBusyException);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 3s);
}

TEST(UsbRealTest, OnLibusbAModelNoDeviceHasIsNotAttached) {
  // Setting the backend to null leaves the scripted bus out, so the lookup goes to the real
  // libusb, where no device has this model.
  platform::setUsbBackend(nullptr);
  mac::UsbConnector connector("Vantor", "QVR-7m no such model", "none", true);
  const auto stream = connector.OpenUsb();
  EXPECT_EQ(connector.MaxPacketSize(), 0u);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_TRUE(stream->SendData(bytes, sizeof bytes));
  std::vector<uint8_t> buffer(512);
  bool ok = false;
  EXPECT_EQ(stream->RecieveData(buffer, ok), 0u);
  EXPECT_TRUE(ok);
  EXPECT_THROW(connector.GetIEEE1284DeviceID(), Error);
}

}  // namespace
}  // namespace QvBidi::communications
