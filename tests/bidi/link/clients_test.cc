// The clients' checks before any stream opens and their translation of
// transport failures, on a test connector (what no real connector reports:
// not connected, an unknown interface) and a scripted stream in place of the
// USB transport; the control request classes.
#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

#include "bidi/link/control_client.h"
#include "bidi/link/control_requests.h"
#include "bidi/link/error.h"
#include "bidi/link/error_code_fixture.h"
#include "bidi/link/job_client.h"
#include "bidi/link/stream_adapter.h"
#include "bidi/link/wire_fixture.h"

namespace QvBidi {
namespace {

using qvr::test::codeOf;

using qvr::test::Bytes;
using qvr::test::hex;

// What the scripted stream does on each call.
struct Script {
  // SendData records the data before returning this, so a failed send still shows in sent.
  bool sendOk = true;
  // This is checked only by OpenUsb. OpenNetwork never throws.
  bool busyOnOpen = false;
  bool silent = false;                 // reads time out
  std::deque<Bytes> reads;             // then end of data
  std::vector<std::size_t> readSizes;  // the buffer size of each read
  std::vector<Bytes> sent;
  // Counts both kinds of open, so a test can prove a check came before any stream.
  int opens = 0;
};

class ScriptedStream : public communications::Stream {
 public:
  explicit ScriptedStream(Script& s) : s_(s) {}
  bool SendData(const uint8_t* data, std::size_t count) override {
    s_.sent.emplace_back(data, data + count);
    return s_.sendOk;
  }
  std::size_t RecieveData(std::vector<uint8_t>& buffer, bool& ok) override {
    // The size is recorded before the silent check, so timed-out reads are counted too.
    s_.readSizes.push_back(buffer.size());
    if (s_.silent) throw communications::TimeoutException("Timeout: no data to read.");
    if (s_.reads.empty()) {
      // With no chunk left, the read reports end of data as ok = false with 0 bytes.
      ok = false;
      return 0;
    }
    Bytes& next = s_.reads.front();
    // A read never crosses into the next chunk. A chunk larger than the buffer is served over
    // several reads, with the served prefix erased each time.
    const std::size_t n = std::min(next.size(), buffer.size());
    std::copy_n(next.begin(), n, buffer.begin());
    next.erase(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(n));
    if (next.empty()) s_.reads.pop_front();
    ok = true;
    return n;
  }

 private:
  // This is shared by every stream a connector opens, so the Script must outlive them all.
  Script& s_;
};

// The tests pass interface 0 for USB (OpenUsb and bare sends) and 1 for network (wrapped sends).
// Any other value is refused by the clients.
class TestConnector : public communications::Connector {
 public:
  TestConnector(Script& s, uint32_t interface, bool connected = true, std::size_t packet = 0)
      : s_(s), interface_(interface), connected_(connected), packet_(packet) {}
  std::string GetIEEE1284DeviceID() override { return {}; }
  std::unique_ptr<communications::Stream> OpenUsb() override {
    ++s_.opens;
    if (s_.busyOnOpen) throw communications::UsbPortBusyException();
    return std::make_unique<ScriptedStream>(s_);
  }
  std::unique_ptr<communications::Stream> OpenNetwork(uint16_t) override {
    ++s_.opens;
    return std::make_unique<ScriptedStream>(s_);
  }
  bool IsConnected() override { return connected_; }
  uint32_t Interface() const override { return interface_; }
  // 0 lets the job client choose its own size, which the tests expect to be 512.
  std::size_t MaxPacketSize() override { return packet_; }

 private:
  Script& s_;
  uint32_t interface_;
  bool connected_;
  std::size_t packet_;
};

Qvr2RequestJob maintenanceJob(uint32_t id, uint8_t count = 1) {
  // count is the number of answers wanted. With 0, the clients read nothing.
  return {{0x0C, 'C', id}, {{{22, Bytes(8, 0)}, count}}, {0, id}};
}

QvrJobClient jobClient(Script& s, uint32_t interface, bool connected = true, std::size_t packet = 0) {
  return QvrJobClient(std::make_unique<TestConnector>(s, interface, connected, packet));
}

TEST(JobClient, ChecksBeforeAnyStreamOpens) {
  Script s;
  // Not connected gives 1003. An unknown interface throws std::domain_error instead of returning
  // an error code.
  EXPECT_EQ(codeOf([&] { jobClient(s, 0, false).Request(maintenanceJob(1)); }), 1003);
  try {
    jobClient(s, 2).Request(maintenanceJob(1));
    ADD_FAILURE() << "no exception";
  } catch (const std::domain_error& e) {
    EXPECT_STREQ(e.what(), "Invalid protocol type.");
  }
  // Neither check opened a stream.
  EXPECT_EQ(s.opens, 0);
}

TEST(JobClient, UsbTranslations) {
  {
    Script s;
    s.busyOnOpen = true;
    // A busy USB port gives 1009, a read time-out 1005, a failed send 1011 (with no read
    // attempted), and end of data before an answer 1006.
    EXPECT_EQ(codeOf([&] { jobClient(s, 0).Request(maintenanceJob(1)); }), 1009);
  }
  {
    Script s;
    s.silent = true;
    EXPECT_EQ(codeOf([&] { jobClient(s, 0).Request(maintenanceJob(1)); }), 1005);
  }
  {
    Script s;
    s.sendOk = false;
    EXPECT_EQ(codeOf([&] { jobClient(s, 0).Request(maintenanceJob(1)); }), 1011);
    EXPECT_TRUE(s.readSizes.empty());
  }
  {
    Script s;  // the device ends the data before an answer
    EXPECT_EQ(codeOf([&] { jobClient(s, 0).Request(maintenanceJob(1)); }), 1006);
  }
}

TEST(JobClient, UsbReadsInPacketUnitsAndDropsForeignJobs) {
  const Bytes foreign = qvr::test::handJob(7, {{48, Bytes(16, 1)}});
  const Bytes mine = qvr::test::handJob(5, {{48, Bytes(16, 2)}});
  // Packet 0 means 512-byte reads. Job 7's answer is read but dropped, and only job 5's is
  // returned.
  for (const std::size_t packet : {0, 64}) {
    Script s;
    s.reads = {foreign, mine};
    const auto jobs = jobClient(s, 0, true, packet).Request(maintenanceJob(5));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].commands[0].payload, Bytes(16, 2));
    EXPECT_EQ(s.sent.size(), 1u);
    // Over USB, the serialized job is sent exactly as is.
    EXPECT_EQ(s.sent[0], maintenanceJob(5).Serialize());  // bare, no wrapper
    for (std::size_t size : s.readSizes) EXPECT_EQ(size, packet == 0 ? 512u : packet);
    EXPECT_EQ(QvrJobClient(std::make_unique<TestConnector>(s, 0, true, packet)).MaxPacketSize(),
              packet == 0 ? 512u : packet);
  }
}

TEST(JobClient, NoAnswerWantedReadsNothing) {
  for (const uint32_t interface : {0u, 1u}) {
    Script s;
    EXPECT_TRUE(jobClient(s, interface).Request(maintenanceJob(5, 0)).empty());
    std::size_t calls = 0;
    // The callback form also reads nothing, and each Request sends once, which makes two sends in
    // all.
    jobClient(s, interface).Request(maintenanceJob(5, 0), [&](const Command&) { ++calls; });
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(s.sent.size(), 2u);
    EXPECT_TRUE(s.readSizes.empty());
  }
}

TEST(JobClient, NetworkSendFailure) {
  Script s;
  s.sendOk = false;
  EXPECT_EQ(codeOf([&] { jobClient(s, 1).Request(maintenanceJob(1)); }), 1011);
  ASSERT_EQ(s.sent.size(), 1u);
  // Over the network, the job goes out wrapped.
  EXPECT_EQ(s.sent[0], qvr::test::wrap(maintenanceJob(1).Serialize()));
}

TEST(ControlClient, ChecksBeforeAnyStreamOpens) {
  Script s;
  const auto request = [&](uint32_t interface, bool connected) {
    NetworkControlClient(std::make_unique<TestConnector>(s, interface, connected))
        .Request(control::RealtimeStatus::CreateRequest());
  };
  EXPECT_EQ(codeOf([&] { request(1, false); }), 1003);
  // The control client accepts only interface 1. Interfaces 0 and 2 give 1002, checked after the
  // connection state, which gives 1003.
  EXPECT_EQ(codeOf([&] { request(0, true); }), 1002);
  EXPECT_EQ(codeOf([&] { request(2, true); }), 1002);
  EXPECT_EQ(s.opens, 0);
  s.sendOk = false;
  // Once past the checks, a failed send gives 1011.
  EXPECT_EQ(codeOf([&] { request(1, true); }), 1011);
}

TEST(ControlClient, ReadTimeoutPassesOn) {
  Script s;
  s.silent = true;
  NetworkControlClient client(std::make_unique<TestConnector>(s, 1));
  // The control client lets a time-out out as the transport's own exception, untranslated.
  EXPECT_THROW(client.Request(control::LiveStatus::CreateRequest()), communications::TimeoutException);
  // A single read is attempted, with a buffer of 0x100000 bytes.
  EXPECT_EQ(s.readSizes, std::vector<std::size_t>{0x100000});
}

TEST(ControlRequests, CommandsAndAnswerNumbers) {
  struct Case {
    control::Request request;
    uint16_t answer;
    std::function<void(control::Response)> parse;
  };
  const auto raw = [](auto cls) { return [](control::Response r) { decltype(cls)::ParseResponse(std::move(r)); }; };
  const Case cases[] = {
      {control::RealtimeStatus::CreateRequest(), 0x107, raw(control::RealtimeStatus{})},
      {control::RealtimeStatusEx::CreateRequest(), 0x10A, raw(control::RealtimeStatusEx{})},
      {control::RealtimeStatusQvr7::CreateRequest(), 0x10D, raw(control::RealtimeStatusQvr7{})},
      {control::RealtimeStatusQvr7Sp::CreateRequest(), 0x113, raw(control::RealtimeStatusQvr7Sp{})},
      {control::RealtimeStatusQvr7SpEnhance::CreateRequest(), 0x118, raw(control::RealtimeStatusQvr7SpEnhance{})},
      {control::LiveStatus::CreateRequest(), 0x10C, raw(control::LiveStatus{})},
      {control::LiveStatusQvr7::CreateRequest(), 0x10E, raw(control::LiveStatusQvr7{})},
      {control::LiveStatusQvr7Sp::CreateRequest(), 0x114, raw(control::LiveStatusQvr7Sp{})},
      {control::InkVersions::CreateRequest(), 0x119,
       [](control::Response r) { control::InkVersions::ParseResponse(r); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Each request's command is its answer number minus 0x100, with a payload of four zero bytes.
    EXPECT_EQ(c.request.command, c.answer - 0x100);
    EXPECT_EQ(c.request.payload, Bytes(4, 0));
    EXPECT_EQ(codeOf([&] { c.parse({c.answer, Bytes(6, 0)}); }), 0);
    // Only the exact answer number parses. Both answer + 1 and the bare command number give 1006.
    EXPECT_EQ(codeOf([&] { c.parse({static_cast<uint16_t>(c.answer + 1), Bytes(6, 0)}); }), 1006);
    EXPECT_EQ(codeOf([&] { c.parse({c.request.command, Bytes(6, 0)}); }), 1006);
  }
  // The raw payload is returned unchanged.
  EXPECT_EQ(control::RealtimeStatus::ParseResponse({0x107, hex("01 02 03")}), hex("01 02 03"));
  const auto ink = control::InkVersions::ParseResponse({0x119, hex("02 00 00 00 04 21 05")});
  // Here the first four payload bytes give result 2 and the remaining bytes are the versions.
  EXPECT_EQ(ink.result, 2u);
  EXPECT_EQ(ink.versions, hex("04 21 05"));
  const auto partsLog = control::PartsLog::CreateRequest(0x01020304, 0x0A0B0C0D);
  EXPECT_EQ(partsLog.command, 11);
  // Both 32-bit arguments are written most significant byte first: 0x01020304 becomes 01 02 03 04.
  EXPECT_EQ(partsLog.payload, hex("01 02 03 04 0A 0B 0C 0D"));
}

TEST(StreamAdapter, OneTransportReadPerRefill) {
  Script s;
  s.reads = {hex("01 02 03 04 05"), hex("06")};
  ScriptedStream stream(s);
  // With a buffer of 2, each refill makes one transport read. The 5-byte chunk takes three reads
  // (2 + 2 + 1), the 1-byte chunk one, and one more read finds the end, giving 5.
  BasicInputStream in(&stream, 2);
  std::string got;
  for (char c; in.get(c);) got.push_back(c);
  EXPECT_EQ(got, "\x01\x02\x03\x04\x05\x06");
  EXPECT_EQ(s.readSizes.size(), 5u);  // 2 + 2 + 1, then 1, then the end
}

}  // namespace
}  // namespace QvBidi
