// The status, identifier and control services against the printer emulator
// through queues of a private cupsd: which path each takes, what reaches the
// printer, and that no file is touched and nothing left open on a failure.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cups/cupsd_fixture.h"
#include "emulator/emulator_fixture.h"
#include "include/qvbidi.h"
#include "include/qvr7m_log.h"
#include "include/qvr7m_printers.h"
#include "log_fixture.h"
#include "platform/fake_usb_fixture.h"
#include "support/loopback.h"
#include "support/network_namespace.h"

namespace {

using Json = nlohmann::json;
using qvr::test::LogFolder;
using qvr::test::loopback;
using qvr::test::openDescriptors;
using qvr::test::readText;

const std::string kGolden = QVR7M_SOURCE_DIR "/tests/fixtures/status/golden/";

// The generator's full enhanced block, answer header zeroed, with changes.
std::string blockFile(const LogFolder& folder, const std::string& name,
                      std::vector<std::pair<size_t, uint8_t>> set = {}) {
  // resize cuts the generated vector to 792 bytes, or pads it with zero bytes if the vector is
  // shorter, so every block file has the same length.
  std::string block = readText(QVR7M_BINARY_DIR "/status_vectors/RealtimeStatusQvr7SpEnhance-full.bin");
  block.resize(792);
  // The first four bytes are zeroed before set is applied, so a pair with an index below 4
  // overrides the zeroing. TheResultByteOfEachPath relies on this: {3, 1} sets byte 3, and {0, 5}
  // sets byte 0 while byte 3 stays 0.
  std::fill(block.begin(), block.begin() + 4, '\0');
  // Pairs are applied in order, so a later pair at the same index wins.
  for (const auto& [at, value] : set) block[at] = static_cast<char>(value);
  const std::string path = folder.file(name);
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file is complete before its path is handed to the emulator.
  std::ofstream(path, std::ios::binary) << block;
  return path;
}

// Builds on CupsTest, which supplies daemon_. Each test starts at most one emulator and adds
// queues by name. Status files go to folder_, and every successful read is compared with the same
// golden files, so blocks must come from blockFile with no changes.
class StatusServicesCupsTest : public qvr::test::CupsTest {
 protected:
  void SetUp() override {
    CupsTest::SetUp();
    // CupsTest::SetUp may skip the test. In that case the time zone is left alone.
    if (IsSkipped()) return;
    // A fixed local time zone keeps the results independent of the host's zone. tzset makes the C
    // library reread TZ.
    setenv("TZ", "JST-9", 1);
    tzset();
  }
  void TearDown() override {
    // TZ is restored before the base tear-down, mirroring SetUp in reverse order.
    unsetenv("TZ");
    tzset();
    CupsTest::TearDown();
  }

  // An emulator on address whose enhanced block is block and which reports
  // eight ink-version pairs (a 20-byte control payload).
  void startPrinter(const std::string& address, const std::string& block, std::vector<std::string> extra = {}) {
    // Block 187 is served from the given file. The whole scenario is passed to the emulator as one
    // JSON text.
    const Json scenario = {
        {"status_blocks", {{"187", {{"file", block}}}}},
        {"ink_versions", {{0, 0x10}, {1, 0x11}, {2, 0x12}, {3, 0x13}, {4, 0x14}, {7, 0x17}, {8, 0x18}, {9, 0x19}}},
        {"start_prints", 41}};
    emulator_ = std::make_unique<qvr::test::PrinterEmulator>(address, std::move(extra), scenario.dump());
    ASSERT_EQ(emulator_->problem(), "");
  }
  void addQueue(const std::string& name, const std::string& uri) {
    // The scheduler names are Q1, Q2, … taken from queues_. The services are later called with
    // name, not with these.
    ASSERT_TRUE(daemon_->addQueue("Q" + std::to_string(++queues_), uri, "Vantor QVR-7m", name)) << daemon_->problem();
    // libcups keeps its scheduler connection from the first request on.
    ASSERT_NE(QVR_GetPrinterType(name.c_str()), 0u);
  }
  // {channel, command code} of each request since the last call.
  std::vector<std::pair<std::string, int>> takeRequests() {
    // Each command of each log record yields one {channel, code} pair, in log order. A record
    // without "commands" yields none.
    std::vector<std::pair<std::string, int>> requests;
    for (const Json& record : emulator_->log()) {
      for (const Json& command : record.value("commands", Json::array())) {
        requests.emplace_back(record["channel"], command["code"]);
      }
    }
    // Clearing the log means the next call sees only requests made after this one.
    emulator_->clearLog();
    return requests;
  }
  int getStatus(const std::string& printer) {
    // Output goes to three files in folder_ (status, option and maintenance), which
    // expectGoldenFiles and expectMarkedFiles then read.
    return QVGetStatus(printer.c_str(), folder_.file("s.csv").c_str(), folder_.file("o.csv").c_str(),
                       folder_.file("m.csv").c_str());
  }
  void expectGoldenFiles() {
    EXPECT_EQ(readText(folder_.file("s.csv")), readText(kGolden + "status.csv"));
    EXPECT_EQ(readText(folder_.file("o.csv")), readText(kGolden + "option.csv"));
    EXPECT_EQ(readText(folder_.file("m.csv")), readText(kGolden + "maint.csv"));
  }
  void markFiles() {
    // The text "old" lets expectMarkedFiles prove that a failing call neither truncated nor
    // rewrote any of the three files.
    for (const char* name : {"s.csv", "o.csv", "m.csv"}) std::ofstream(folder_.file(name)) << "old";
  }
  void expectMarkedFiles() {
    for (const char* name : {"s.csv", "o.csv", "m.csv"}) EXPECT_EQ(readText(folder_.file(name)), "old") << name;
  }

  // emulator_ stays null until startPrinter. queues_ only grows, so queue names never repeat
  // within a test.
  LogFolder folder_;
  std::unique_ptr<qvr::test::PrinterEmulator> emulator_;
  int queues_ = 0;
};

// These are the command numbers that control::RealtimeStatusQvr7SpEnhance and control::InkVersions
// build in clients_test.cc (answer minus 0x100). A network status read must make exactly these
// two, in this order.
const std::vector<std::pair<std::string, int>> kControlPath = {{"control", 0x18}, {"control", 0x19}};

TEST_F(StatusServicesCupsTest, NetworkQueuesReadOverTheControlChannel) {
  startPrinter(loopback(137), blockFile(folder_, "block"));
  addQueue("Status Net", "socket://" + loopback(137));
  addQueue("Status Port", "socket://" + loopback(137) + ":9100");
  // Descriptors are counted after the queues are added, because the libcups connection opened
  // there stays open. Equality at the end then shows that the services themselves leave nothing
  // open.
  const size_t descriptors = openDescriptors();
  for (const char* queue : {"Status Net", "Status Port"}) {
    SCOPED_TRACE(queue);
    ASSERT_EQ(getStatus(queue), 0);
    expectGoldenFiles();
    EXPECT_EQ(takeRequests(), kControlPath);
    // A missing count reads as -1 and fails. 0 means no job-channel connection is left behind.
    EXPECT_EQ(emulator_->admin({{"op", "state"}})["state"]["connections"].value("job", -1), 0);
  }
  // The forwarder is the service.
  EXPECT_EQ(QVR7mGetStatus("Status Net", nullptr, "", nullptr), 0);
  // Null and empty paths still cause both control requests.
  EXPECT_EQ(takeRequests(), kControlPath);
  EXPECT_EQ(openDescriptors(), descriptors);

  // A reply in two pieces 100 ms apart is read whole.
  emulator_->addFault({{"channel", "control"}, {"kind", "pieces"}, {"bytes", 400}, {"pause", 0.1}, {"code", 0x18}});
  // With the fault just added, the 0x18 reply arrives in two pieces. Identical golden files show
  // that the whole reply was read before parsing.
  ASSERT_EQ(getStatus("Status Net"), 0);
  expectGoldenFiles();
}

TEST_F(StatusServicesCupsTest, BadRepliesTouchNoFile) {
  startPrinter(loopback(138), blockFile(folder_, "block"));
  addQueue("Status Net", "socket://" + loopback(138));
  const size_t descriptors = openDescriptors();
  struct Case {
    const char* what;
    Json fault;
  };
  const std::string shortReply = "4040011800000318" + std::string(200, '0');
  // The first two faults hit the 0x18 reply and the last two hit the 0x19 reply. So even when the
  // first request succeeds, a failure on the second must leave every file untouched.
  const Case cases[] = {
      {"short payload", {{"channel", "control"}, {"kind", "raw"}, {"hex", shortReply}, {"code", 0x18}}},
      {"another answer code", {{"channel", "control"}, {"kind", "wrong_code"}, {"answer", 0x0117}, {"code", 0x18}}},
      {"silence", {{"channel", "control"}, {"kind", "silent"}, {"code", 0x19}}},
      {"close without data", {{"channel", "control"}, {"kind", "close"}, {"code", 0x19}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    markFiles();
    // Faults are cleared before each case so that only the case's own fault is active.
    emulator_->clearFaults();
    emulator_->addFault(c.fault);
    EXPECT_EQ(getStatus("Status Net"), QVSTAT_ERR_REPLY);
    expectMarkedFiles();
  }
  // Faults are cleared before the descriptor check so the emulator is back to normal.
  emulator_->clearFaults();
  EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(StatusServicesCupsTest, TheResultByteOfEachPath) {
  // Control channel: payload byte 3 is the result, byte 0 alone passes.
  startPrinter(loopback(139), blockFile(folder_, "byte3", {{3, 1}}));
  addQueue("Status Net", "socket://" + loopback(139));
  markFiles();
  // Byte 3 is 1 here, so the control path reports a reply error and writes nothing.
  EXPECT_EQ(getStatus("Status Net"), QVSTAT_ERR_REPLY);
  expectMarkedFiles();
  // The swapped block has byte 0 = 5 and byte 3 = 0. The control path passes, which shows that it
  // ignores byte 0.
  emulator_->admin(
      {{"op", "state"}, {"set", {{"status_blocks", {{"187", {{"file", blockFile(folder_, "byte0", {{0, 5}})}}}}}}}});
  EXPECT_EQ(getStatus("Status Net"), 0);
  // The flat interface reads byte 0: an address text takes that path.
  takeRequests();
  markFiles();
  // On the flat path, byte 0 = 5 fails the read. Only request 187 is made, so it stops after the
  // first request.
  EXPECT_EQ(getStatus(loopback(139)), QVSTAT_ERR_STATUS);
  expectMarkedFiles();
  EXPECT_EQ(takeRequests(), (std::vector<std::pair<std::string, int>>{{"job", 187}}));
}

TEST_F(StatusServicesCupsTest, AnAddressTextReadsThroughTheFlatInterface) {
  startPrinter(loopback(140), blockFile(folder_, "block"));
  ASSERT_EQ(getStatus(loopback(140)), 0);
  expectGoldenFiles();
  // The flat interface uses the job channel and makes three requests in this order.
  EXPECT_EQ(takeRequests(), (std::vector<std::pair<std::string, int>>{{"job", 187}, {"job", 22}, {"job", 168}}));
  // With no paths the status is still read, and nothing is written.
  LogFolder empty;
  // With a null path and an empty one, all three requests are still made.
  EXPECT_EQ(QVGetStatus(loopback(140).c_str(), nullptr, "", nullptr), 0);
  EXPECT_EQ(takeRequests().size(), 3u);
  // A failed read is still reported.
  EXPECT_EQ(QVGetStatus("No such printer", nullptr, nullptr, nullptr), QVSTAT_ERR_STATUS);
}

TEST_F(StatusServicesCupsTest, AUsbQueueReadsAndOperatesThroughTheFlatInterface) {
  startPrinter(loopback(146), blockFile(folder_, "block"));
  const std::string deviceId = emulator_->admin({{"op", "state"}})["state"]["scenario"]["device_id"];
  // The fake device carries serial S31 and relays to the emulator's USB socket. It is installed
  // before the queue is added and before any service call.
  qvr::test::FakeUsbBackend bus({qvr::test::relayDevice(emulator_->stateDir() + "/state/usb.sock", deviceId, u"S31")});
  bus.install();
  addQueue("Status Usb", "usb://Vantor/QVR-7m?serial=S31");
  ASSERT_EQ(getStatus("Status Usb"), 0);
  expectGoldenFiles();
  // These are the same three requests as the flat path, but they arrive on the usb channel.
  EXPECT_EQ(takeRequests(), (std::vector<std::pair<std::string, int>>{{"usb", 187}, {"usb", 22}, {"usb", 168}}));
  // Operations work there; control requests need a network location.
  testing::internal::CaptureStdout();
  // On success, operation 10 prints this eight-character text to standard output.
  EXPECT_EQ(QVControlPrinter("Status Usb", 10, 0, QVCTRL_OPERATE_SELECTOR), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0000002A");
  EXPECT_EQ(QVControlPrinter("Status Usb", 6, 0, 0), QVCTRL_ERR_CONNECT);
  EXPECT_EQ(takeRequests().size(), 2u);  // maintenance mode and the start print
}

// Whether this host has the IPv6 loopback address.
bool hasIpv6Loopback() {
  // Binding to ::1 with port 0 succeeds only where the host has that address. The probe is closed
  // in either case, and a failed socket() counts as no IPv6.
  const int probe = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  const bool bound = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (probe >= 0) ::close(probe);
  return bound;
}

// 127.0.0.1 and ::1 with the printer's fixed ports, in a network namespace of
// the test's own where it can have one (else the build gives these tests a
// resource lock of their own).
TEST_F(StatusServicesCupsTest, LoopbackPortsQueuesByHostNameAndIPv6Address) {
  const qvr::test::PrivateLoopback own;
  // An address that gives no echo is not connected at all (see
  // AnAddressThatDoesNotAnswerAnEchoIsNotConnected), so the test cannot run without one.
  if (!QVR_IsOnlineAddress("127.0.0.1")) GTEST_SKIP() << "no ICMP echo here";
  // The IPv6 queue is tried only if ::1 can be bound and also answers echoes.
  const bool ipv6 = hasIpv6Loopback() && QVR_IsOnlineAddress("::1");
  startPrinter("127.0.0.1", blockFile(folder_, "block"),
               ipv6 ? std::vector<std::string>{"--ipv6", "::1"} : std::vector<std::string>{});
  std::vector<std::pair<std::string, std::string>> queues = {{"Status Name", "socket://localhost"},
                                                             {"Status Name Port", "socket://localhost:9100"}};
  if (ipv6) queues.emplace_back("Status Six", "socket://[::1]");
  for (const auto& [name, uri] : queues) addQueue(name, uri);
  const size_t descriptors = openDescriptors();
  for (const auto& [name, uri] : queues) {
    SCOPED_TRACE(uri);
    ASSERT_EQ(getStatus(name), 0);
    expectGoldenFiles();
    EXPECT_EQ(takeRequests(), kControlPath);
    // Control index 6 goes out as command 7: index plus one, as ControlRequests shows.
    EXPECT_EQ(QVControlPrinter(name.c_str(), 6, 0, 0), 0);
    EXPECT_EQ(takeRequests(), (std::vector<std::pair<std::string, int>>{{"control", 7}}));
  }
  EXPECT_EQ(openDescriptors(), descriptors);
  // The skip comes last so that the IPv4 checks above still run and count.
  if (!ipv6) GTEST_SKIP() << "no ::1 on this host: the IPv6 queue was not tried";
}

TEST_F(StatusServicesCupsTest, ANameThatDoesNotResolveOrALongLocationConnectsNowhere) {
  // Names under .invalid never resolve.
  addQueue("Status Nowhere", "socket://no-such-printer.invalid");
  markFiles();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(getStatus("Status Nowhere"), QVSTAT_ERR_OPEN);
  EXPECT_EQ(QVControlPrinter("Status Nowhere", 0, 0, 0), QVCTRL_ERR_CONNECT);
  // Both failures must come back within 3 s: a lookup failure is reported, not retried at length.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
  // A location too long for the address text is not looked up as one: the
  // status goes the flat interface's way (and fails there), control fails.
  addQueue("Status Long", "socket://" + std::string(300, 'a'));
  // Failing there returns ERR_STATUS, not the ERR_OPEN of the unresolvable name above.
  EXPECT_EQ(getStatus("Status Long"), QVSTAT_ERR_STATUS);
  EXPECT_EQ(QVControlPrinter("Status Long", 0, 0, 0), QVCTRL_ERR_CONNECT);
  // Neither queue touched the files marked before the first call.
  expectMarkedFiles();
}

TEST_F(StatusServicesCupsTest, AnAddressThatDoesNotAnswerAnEchoIsNotConnected) {
  // Entering a network namespace needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
  addQueue("Status Silent", "socket://" + loopback(141));
  // In a namespace of its own whose loopback ignores echoes, with a listener
  // on the control port that must see no connection.
  const pid_t child = ::fork();
  if (child == 0) {
    // Exit code 3 means that the namespace or the listener could not be set up. The parent turns
    // this into a skip rather than a failure.
    if (!qvr::test::enterLoopbackNamespace(true)) ::_exit(3);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(48001);
    inet_pton(AF_INET, loopback(141).c_str(), &address.sin_addr);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0) {
      ::_exit(3);
    }
    // These calls run inside the child's namespace, where the address gives no echo.
    const int status = QVGetStatus("Status Silent", nullptr, nullptr, nullptr);
    const int control = QVControlPrinter("Status Silent", 6, 0, 0);
    pollfd watch{listener, POLLIN, 0};
    // The socket is listening, so a connection attempt would be queued even without accept. Any
    // event within 100 ms therefore counts as connected.
    const bool connected = ::poll(&watch, 1, 100) != 0;
    ::_exit(status == QVSTAT_ERR_OPEN && control == QVCTRL_ERR_CONNECT && !connected ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "network namespaces not available";
  // Any other exit code, or death by a signal, fails the test.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(StatusServicesCupsTest, IdentifierFiles) {
  startPrinter(loopback(142), blockFile(folder_, "block"));
  addQueue("Number Net", "socket://" + loopback(142));
  qvbidi_error_tag error{};
  // The reference identifiers are fetched through the library directly. The string is freed and
  // the printer closed before descriptors are counted.
  qvbidi_printer_tag* printer = qvbidi_open_printer("Number Net", &error);
  char* text = qvbidi_fetch_identifiers(printer, &error);
  ASSERT_NE(text, nullptr);
  const Json ids = Json::parse(text);
  qvbidi_free_string(text);
  qvbidi_close_printer(printer);

  const size_t descriptors = openDescriptors();
  const std::string code = folder_.file("code"), serial = folder_.file("serial"), mac = folder_.file("mac");
  // Only the mac path is given. Null and empty paths create no file, as the two checks below show.
  ASSERT_EQ(QVGetNumber("Number Net", nullptr, "", mac.c_str()), 0);
  EXPECT_EQ(readText(mac), ids["mac_address"].get<std::string>());
  EXPECT_FALSE(std::filesystem::exists(code));
  EXPECT_FALSE(std::filesystem::exists(serial));
  // This should produce the same values as the direct fetch.
  ASSERT_EQ(QVR7mGetNumber("Number Net", code.c_str(), serial.c_str(), nullptr), 0);
  EXPECT_EQ(readText(code), ids["digits_18_code"].get<std::string>());
  EXPECT_EQ(readText(serial), ids["serial_number"].get<std::string>());

  // Writes to /dev/full fail with no space, and each path reports its own error code.
  EXPECT_EQ(QVGetNumber("Number Net", "/dev/full", nullptr, nullptr), QVNUM_ERR_CODE_FILE);
  EXPECT_EQ(QVGetNumber("Number Net", nullptr, "/dev/full", nullptr), QVNUM_ERR_SERIAL_FILE);
  EXPECT_EQ(QVGetNumber("Number Net", nullptr, nullptr, "/dev/full"), QVNUM_ERR_MAC_FILE);
  EXPECT_EQ(QVGetNumber("No such printer", code.c_str(), nullptr, nullptr), QVNUM_ERR_FETCH);
  // A null name fails at opening, before any fetch.
  EXPECT_EQ(QVGetNumber(nullptr, code.c_str(), nullptr, nullptr), QVNUM_ERR_OPEN);
  EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(StatusServicesCupsTest, PrinterOperations) {
  startPrinter(loopback(143), blockFile(folder_, "block"));
  addQueue("Control Net", "socket://" + loopback(143));
  const size_t descriptors = openDescriptors();

  testing::internal::CaptureStdout();
  // On success, operation 10 prints this text.
  EXPECT_EQ(QVControlPrinter("Control Net", 10, 0, QVCTRL_OPERATE_SELECTOR), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0000002A");
  auto records = emulator_->log();
  ASSERT_FALSE(records.empty());
  const std::string sent = records.back()["commands"].dump();
  // The dump of the last record's commands must contain this hex text.
  EXPECT_NE(sent.find("5156524c"), std::string::npos) << sent;

  // Operation 101 sends what the flat call with timing 1 sends.
  const auto commandsOf = [&](auto call) {
    // The log is cleared, the call runs, and the commands of every record are gathered into one
    // array. This lets two calls be compared by their full wire traffic.
    emulator_->clearLog();
    call();
    Json commands = Json::array();
    for (const Json& record : emulator_->log()) commands.push_back(record["commands"]);
    return commands;
  };
  const Json viaService =
      commandsOf([] { EXPECT_EQ(QVR7mControlPrinter("Control Net", 101, 2, QVCTRL_OPERATE_SELECTOR), 0); });
  // Errors are ignored here, because only the commands sent are compared.
  const auto direct = [](qvbidi_platen_height_timing_t timing) {
    qvbidi_error_tag error{};
    qvbidi_printer_tag* printer = qvbidi_open_printer("Control Net", &error);
    qvbidi_adjust_platen_height(printer, 2, timing, &error);
    qvbidi_close_printer(printer);
  };
  // Equal with timing 1 and different with timing 0: operation 101 sends exactly what the flat
  // call sends with timing 1.
  EXPECT_EQ(viaService, commandsOf([&] { direct(1); }));
  EXPECT_NE(viaService, commandsOf([&] { direct(0); }));

  struct Case {
    int operation;
    int argument;
    // When set, a job-channel fault makes the printer answer with this value.
    int result;  // the printer's result code, -1 for none
    int expected;
  };
  const Case cases[] = {{102, 1, -1, 0},
                        {103, 2, -1, 0},
                        {103, 2, 2, QVOPER_ERR_FAILED},
                        {10, 0, 1, QVOPER_ERR_REFUSED},
                        {11, 0, -1, QVOPER_ERR_OPERATION}};
  for (const Case& c : cases) {
    // Faults are cleared at the start of every case so that a case without a result sees a normal
    // printer.
    emulator_->clearFaults();
    if (c.result >= 0) emulator_->addFault({{"channel", "job"}, {"kind", "result"}, {"value", c.result}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(QVControlPrinter("Control Net", c.operation, c.argument, QVCTRL_OPERATE_SELECTOR), c.expected)
        << c.operation << " " << c.result;
    // Failed or plain operations print nothing to standard output.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  emulator_->clearFaults();
  // An unknown printer gives FAILED, while a null name gives OPEN.
  EXPECT_EQ(QVControlPrinter("No such printer", 102, 1, QVCTRL_OPERATE_SELECTOR), QVOPER_ERR_FAILED);
  EXPECT_EQ(QVControlPrinter(nullptr, 102, 1, QVCTRL_OPERATE_SELECTOR), QVOPER_ERR_OPEN);
  EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(StatusServicesCupsTest, ControlRequests) {
  startPrinter(loopback(144), blockFile(folder_, "block"));
  addQueue("Control Net", "socket://" + loopback(144));
  // No fake USB bus is installed for this queue. The test expects the call to fail before any
  // connection, for lack of an address.
  addQueue("Control Usb", "usb://Vantor/QVR-7m?serial=S31");
  const size_t descriptors = openDescriptors();
  for (int index = 0; index < 8; ++index) {
    SCOPED_TRACE(index);
    emulator_->clearLog();
    // Index i goes out as command i + 1 with four zero bytes of payload. The argument 99 does not
    // appear in it.
    EXPECT_EQ(QVControlPrinter("Control Net", index, 99, 0), 0);
    const auto records = emulator_->log();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["commands"],
              Json::parse(R"([{"code":)" + std::to_string(index + 1) + R"(,"payload":"00000000"}])"));
  }
  // Only the result byte counts; index 6 reads the 436-byte status reply.
  emulator_->admin({{"op", "state"}, {"set", {{"control_results", {{"1", 0x100}, {"2", 1}, {"8", 0xFF}}}}}});
  EXPECT_EQ(QVControlPrinter("Control Net", 0, 0, 0), 0);
  EXPECT_EQ(QVControlPrinter("Control Net", 1, 0, 0), QVCTRL_ERR_REPLY);
  EXPECT_EQ(QVControlPrinter("Control Net", 7, 0, 0), QVCTRL_ERR_REPLY);
  // The reply to command 7 is cut after 400 bytes, which is fewer than it needs.
  emulator_->addFault({{"channel", "control"}, {"kind", "cut"}, {"bytes", 400}, {"code", 7}});
  EXPECT_EQ(QVControlPrinter("Control Net", 6, 0, 0), QVCTRL_ERR_REPLY);
  // The same call with no clearFaults now passes, so the cut applied to one reply only.
  EXPECT_EQ(QVControlPrinter("Control Net", 6, 0, 0), 0);

  // Bad indexes are refused before any lookup; a USB queue has no address.
  for (const int index : {8, -1}) EXPECT_EQ(QVControlPrinter("No such printer", index, 0, 0), QVCTRL_ERR_INDEX);
  // A USB queue has no network address, so control fails to connect.
  EXPECT_EQ(QVControlPrinter("Control Usb", 0, 0, 0), QVCTRL_ERR_CONNECT);
  EXPECT_EQ(QVControlPrinter("No such printer", 0, 0, 0), QVCTRL_ERR_CONNECT);
  EXPECT_EQ(openDescriptors(), descriptors);
}

}  // namespace
