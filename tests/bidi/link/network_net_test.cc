// The network transport against the printer emulator, each test on its own
// loopback address.
#include <gtest/gtest.h>

#include <chrono>
#include <istream>

#include "bidi/link/connector.h"
#include "bidi/link/control_framing.h"
#include "bidi/link/error.h"
#include "bidi/link/job_framing.h"
#include "bidi/link/network_connector.h"
#include "bidi/link/stream_reader_fixture.h"
#include "emulator/emulator_fixture.h"
#include "platform/print_system_fake.h"
#include "support/loopback.h"

namespace QvBidi {
namespace {

using Clock = std::chrono::steady_clock;
using communications::TimeoutException;
using qvr::test::loopback;
using qvr::test::PrinterEmulator;

// This is the stream reader's buffer size, 1 MiB.
constexpr std::size_t kBuffer = 1 << 20;

// The job has one command with code 22 and eight zero bytes, and it asks for one answer. The start
// and end records both carry the id.
Qvr2RequestJob maintenanceJob(uint32_t id) {
  return {{0x0C, 'C', id}, {{{22, std::vector<uint8_t>(8, 0)}, 1}}, {0, id}};
}

// Sends the request wrapped on 48000 and returns the answer jobs of one message.
std::vector<Qvr2Job> exchange(communications::Connector& connector, const Qvr2RequestJob& request) {
  // Port 48000 is the job channel. Each call opens a new stream, so every exchange uses its own
  // connection.
  const auto stream = connector.OpenNetwork(48000);
  // The serialized job is wrapped in the network framing before it is sent.
  const auto bytes = SerializeAsQvr2NetworkBidi(request.Serialize());
  EXPECT_TRUE(stream->SendData(bytes.data(), bytes.size()));
  // The reader turns the stream into a streambuf, so the parser can read from an istream until one
  // message ends.
  qvr::test::StreamReader reader(*stream, kBuffer);
  std::istream in(&reader);
  return ParseQvr2NetworkBidi(in);
}

// Returns the code of a thrown Error, or 0 when f returns normally. Other exception types are not
// caught.
int codeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return static_cast<int>(e.Code());
  }
  return 0;
}

void expectMaintenanceAnswer(const std::vector<Qvr2Job>& jobs, uint32_t id) {
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].start.jobId, id);
  ASSERT_EQ(jobs[0].commands.size(), 1u);
  EXPECT_EQ(jobs[0].commands[0].code, 48);
  // The maintenance answer is command 48 with a 16-byte payload, all zero when no fault or
  // scenario changes it.
  EXPECT_EQ(jobs[0].commands[0].payload, std::vector<uint8_t>(16, 0));
}

TEST(NetworkTransport, MaintenanceModeByAddressAndByQueue) {
  PrinterEmulator printer(loopback(21));
  ASSERT_EQ(printer.problem(), "");
  // The fake print system holds one queue whose device URI points at the emulator on port 9100.
  // FromName finds it by its display name.
  qvr::platform::ScopedFakePrintSystem fake;
  fake->queueList.push_back({"QVR net", "qvr_net", "Vantor QVR-7m", "socket://u@" + loopback(21) + ":9100", false, {}});

  const std::unique_ptr<Printer> printers[] = {SystemPrinter::FromNetworkAddress(loopback(21)),
                                               SystemPrinter::FromName("QVR net")};
  // The id goes up for each printer, so each logged request can be told apart.
  uint32_t id = 0x01020304;
  for (const auto& p : printers) {
    SCOPED_TRACE(p->PrinterName().value_or("by address"));
    // Clearing the log first makes log[0] the request of this printer.
    printer.clearLog();
    const auto connector = p->CreateConnector();
    expectMaintenanceAnswer(exchange(*connector, maintenanceJob(id)), id);
    const auto log = printer.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["job_id"], id);
    EXPECT_EQ(log[0]["commands"], nlohmann::json::parse(R"([{"code":22,"payload":"0000000000000000"}])"));
    EXPECT_EQ(log[0]["violations"], nlohmann::json::array());
    ++id;
  }
}

TEST(NetworkTransport, ScenarioResultReachesTheAnswer) {
  // The scenario is given at construction, so the first answer already carries result 3.
  PrinterEmulator printer(loopback(22), {}, R"({"maintenance_result": 3})");
  ASSERT_EQ(printer.problem(), "");
  communications::mac::NetworkConnector connector(loopback(22));
  const auto jobs = exchange(connector, maintenanceJob(9));
  ASSERT_EQ(jobs.size(), 1u);
  // The result sits big-endian in the first four payload bytes. The "result" fault below shows
  // this: 0x01020304 gives byte 0 = 1 and byte 3 = 4.
  EXPECT_EQ(jobs[0].commands.at(0).payload.at(3), 3);
}

// Each framing fault of the emulator against what the parsers make of it.
TEST(NetworkTransport, FramingFaults) {
  PrinterEmulator printer(loopback(23));
  ASSERT_EQ(printer.problem(), "");
  communications::mac::NetworkConnector connector(loopback(23));
  const struct {
    const char* name;
    nlohmann::json fault;
    int code;                   // the parse's error, 0 for none
    std::vector<uint32_t> ids;  // jobs of the first message
    std::size_t payload;        // first answer's payload size
  } cases[] = {
      {"result", {{"kind", "result"}, {"value", 0x01020304}}, 0, {5}, 16},
      {"cut", {{"kind", "cut"}, {"bytes", 4}}, 0, {5}, 4},
      {"extra", {{"kind", "extra"}, {"hex", "aabb"}}, 0, {5}, 18},
      {"foreign first", {{"kind", "foreign_first"}}, 0, {1005}, 16},
      {"foreign first, one frame", {{"kind", "foreign_first"}, {"one_frame", true}}, 0, {1005, 5}, 16},
      {"garbage before @@", {{"kind", "garbage_wrapper"}, {"hex", "40 41 00 1b"}}, 0, {5}, 16},
      {"garbage before the marker", {{"kind", "garbage_marker"}, {"hex", "1b7c3141"}}, 0, {5}, 16},
      {"pieces", {{"kind", "pieces"}, {"bytes", 1000}, {"pause", 0.001}}, 0, {5}, 16},
      {"bad hash", {{"kind", "bad_hash"}}, 0, {}, 0},  // the vector parse drops the job
      {"end without dollar", {{"kind", "no_dollar"}}, 0, {}, 0},
      {"end cut short", {{"kind", "short_end"}}, 0, {}, 0},
      {"length beyond the data", {{"kind", "length_beyond"}}, 1006, {}, 0},
      {"close", {{"kind", "close"}}, 1006, {}, 0},
  };
  // One connector serves every case. Each exchange opens a fresh stream and arms a fault aimed at
  // command 22 on the job channel.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    nlohmann::json fault = c.fault;
    fault["channel"] = "job";
    fault["code"] = 22;
    printer.addFault(fault);
    std::vector<Qvr2Job> jobs;
    // On a throw, jobs keeps its empty value, so the id list compared next is empty too.
    EXPECT_EQ(codeOf([&] { jobs = exchange(connector, maintenanceJob(5)); }), c.code);
    std::vector<uint32_t> ids;
    for (const auto& j : jobs) ids.push_back(j.start.jobId);
    EXPECT_EQ(ids, c.ids);
    if (!jobs.empty()) {
      // For example, a cut of 4 bytes leaves a 4-byte payload, and extra "aabb" makes 16 + 2 = 18.
      EXPECT_EQ(jobs[0].commands.at(0).payload.size(), c.payload);
    }
    if (std::string(c.name) == "result") {
      EXPECT_EQ(jobs.at(0).commands.at(0).payload.at(0), 1);
      EXPECT_EQ(jobs.at(0).commands.at(0).payload.at(3), 4);
    }
  }
}

TEST(NetworkTransport, ControlFrameFromTheWire) {
  PrinterEmulator printer(loopback(24));
  ASSERT_EQ(printer.problem(), "");
  // The control channel answers with these raw bytes. Their last two bytes, aa and bb, come back
  // as the response data.
  printer.addFault({{"channel", "control"}, {"kind", "raw"}, {"hex", "41 40 40 01 07 00 00 00 02 aa bb"}});
  communications::mac::NetworkConnector connector(loopback(24));
  // Port 48001 carries the control channel, which uses request and response frames instead of job
  // framing.
  const auto stream = connector.OpenNetwork(48001);
  const auto request = control::Request{7, {0, 0, 0, 0}}.Serialize();
  ASSERT_TRUE(stream->SendData(request.data(), request.size()));
  qvr::test::StreamReader reader(*stream, kBuffer);
  std::istream in(&reader);
  const auto response = control::Response::Parse(in);
  EXPECT_EQ(response.command, 0x107);
  EXPECT_EQ(response.data, (std::vector<uint8_t>{0xAA, 0xBB}));
  const auto log = printer.log();
  ASSERT_EQ(log.size(), 1u);
  // The request is still logged as code 7 with four zero bytes, even though the answer came from
  // the raw fault.
  EXPECT_EQ(log[0]["commands"], nlohmann::json::parse(R"([{"code":7,"payload":"00000000"}])"));
}

// Expects SendData to throw the write time-out, with its exact message, and only after at least
// 100 ms.
void expectWriteTimeout(const std::string& host) {
  communications::mac::NetworkConnector connector(host);
  const auto stream = connector.OpenNetwork(48000);
  const uint8_t byte = 0;
  const auto start = Clock::now();
  try {
    stream->SendData(&byte, 1);
    // Reached only if SendData returned instead of throwing.
    ADD_FAILURE() << "no time-out";
  } catch (const TimeoutException& e) {
    EXPECT_STREQ(e.what(), "Timeout: not ready to write.");
  }
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
}

TEST(NetworkTransport, RefusedAndFullBacklogTimeOutWriting) {
  PrinterEmulator printer(loopback(25));
  ASSERT_EQ(printer.problem(), "");
  printer.addFault({{"channel", "listener"}, {"name", "job"}, {"kind", "refuse"}});
  expectWriteTimeout(loopback(25));
  printer.clearFaults();
  printer.addFault({{"channel", "listener"}, {"name", "job"}, {"kind", "full_backlog"}});
  expectWriteTimeout(loopback(25));
  // A name under the reserved .invalid domain never resolves, and it ends in the same write
  // time-out.
  expectWriteTimeout("no-such-host.invalid");
}

TEST(NetworkTransport, SilentPeerTimesOutReading) {
  PrinterEmulator printer(loopback(26));
  ASSERT_EQ(printer.problem(), "");
  printer.addFault({{"channel", "job"}, {"kind", "silent"}});
  communications::mac::NetworkConnector connector(loopback(26));
  const auto stream = connector.OpenNetwork(48000);
  const auto bytes = SerializeAsQvr2NetworkBidi(maintenanceJob(1).Serialize());
  ASSERT_TRUE(stream->SendData(bytes.data(), bytes.size()));
  std::vector<uint8_t> buffer(64);
  bool ok = true;
  const auto start = Clock::now();
  try {
    // Sending succeeds, but the silent peer never answers, so the read throws only after at least
    // 10 seconds.
    stream->RecieveData(buffer, ok);
    ADD_FAILURE() << "no time-out";
  } catch (const TimeoutException& e) {
    EXPECT_STREQ(e.what(), "Timeout: no data to read.");
  }
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(10));
}

TEST(NetworkTransport, ClosingPeerAndEmptyWrites) {
  PrinterEmulator printer(loopback(27));
  ASSERT_EQ(printer.problem(), "");
  communications::mac::NetworkConnector connector(loopback(27));
  {
    const auto stream = connector.OpenNetwork(48000);
    // An empty write with a null pointer succeeds. The stream is then destroyed at the end of this
    // block, which closes the connection.
    EXPECT_TRUE(stream->SendData(nullptr, 0));
  }
  printer.addFault({{"channel", "job"}, {"kind", "close"}});
  const auto stream = connector.OpenNetwork(48000);
  const auto bytes = SerializeAsQvr2NetworkBidi(maintenanceJob(1).Serialize());
  ASSERT_TRUE(stream->SendData(bytes.data(), bytes.size()));
  std::vector<uint8_t> buffer(64, 0xEE);
  bool ok = true;
  // When the peer closes, the read returns 0 and clears ok. The buffer keeps its length of 64.
  EXPECT_EQ(stream->RecieveData(buffer, ok), 0u);
  EXPECT_FALSE(ok);
  EXPECT_EQ(buffer.size(), 64u);
  // The empty write reached the emulator as a connection without a byte.
  const auto log = printer.log();
  ASSERT_EQ(log.size(), 1u);
  // The first connection sent no bytes and logged nothing, so the one logged request came on the
  // second connection, the count shown next.
  EXPECT_EQ(log[0]["connection"], 2);
  EXPECT_EQ(printer.admin({{"op", "state"}})["state"]["connections"]["job"], 2);
}

// The emulator hangs up on bytes without a wrapper while we still send.
TEST(NetworkTransport, PeerClosingDuringALongWrite) {
  PrinterEmulator printer(loopback(28));
  ASSERT_EQ(printer.problem(), "");
  communications::mac::NetworkConnector connector(loopback(28));
  const auto stream = connector.OpenNetwork(48000);
  // 16 MiB of 0x55 carry no framing wrapper. The write reports failure by returning false rather
  // than by throwing.
  const std::vector<uint8_t> bytes(16 << 20, 0x55);
  EXPECT_FALSE(stream->SendData(bytes.data(), bytes.size()));
}

}  // namespace
}  // namespace QvBidi
