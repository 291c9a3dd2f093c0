/*
 * Builds the fixture for the end-to-end printer tests. Status vectors are looked up by layout and
 * case in a generated JSON index, and the eight "full" blocks form the default emulator scenario.
 * E2ePrinter starts an emulator with that scenario and the test's own merged over it, installs a
 * fake USB bus that relays to it, registers three queues with the shared cupsd and opens four
 * handles. Any failure along the way sets problem_ and stops construction, which leaves the later
 * handles null. One CupsDaemon lives in a global gtest environment: the first E2eTest::SetUp
 * creates it, later tests reuse it, and the environment's TearDown destroys it at the end of the
 * run.
 */
#include "bidi/interface/e2e_printer.h"

#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/usb_backend.h"

namespace qvr::test {
namespace {

// Directory of the generated vectors. Both the index file and each vector's "file" entry are
// resolved against it.
const std::string kVectors = std::string(QVR7M_BINARY_DIR) + "/status_vectors/";

// Job request code of each layout's block (the control channel answers the
// same blocks).
const std::pair<const char*, int> kLayouts[] = {
    {"RealtimeStatus", 135},
    {"RealtimeStatusEx", 143},
    {"RealtimeStatusQvr7", 164},
    {"RealtimeStatusQvr7Sp", 184},
    {"RealtimeStatusQvr7SpEnhance", 187},
    {"LiveStatus", 152},
    {"LiveStatusQvr7", 165},
    {"LiveStatusQvr7Sp", 185},
};

// The index is parsed once, on first use, and kept for the whole program. A missing index gives an
// empty array, so every statusVector lookup then fails its test instead of throwing here.
const nlohmann::json& vectors() {
  static const nlohmann::json all = [] {
    std::ifstream in(kVectors + "vectors.json");
    return in ? nlohmann::json::parse(in) : nlohmann::json::array();
  }();
  return all;
}

}  // namespace

// Linear search for the entry whose layout and case both match. The block bytes are read raw from
// the file, and json stays "" unless the entry's "json" value is a string. With no match the test
// fails and an empty StatusVector is returned.
StatusVector statusVector(const std::string& layout, const std::string& kase) {
  for (const auto& v : vectors()) {
    if (v["layout"] != layout || v["case"] != kase) continue;
    StatusVector out;
    out.path = kVectors + v["file"].get<std::string>();
    std::ifstream file(out.path, std::ios::binary);
    out.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (v["json"].is_string()) out.json = v["json"];
    return out;
  }
  ADD_FAILURE() << "no generated vector " << layout << " " << kase << " in " << kVectors;
  return {};
}

nlohmann::json goldenScenario() {
  nlohmann::json blocks = nlohmann::json::object();
  for (const auto& [layout, code] : kLayouts) {
    // Blocks are keyed by the request code as text, so RealtimeStatus's file goes under "135".
    blocks[std::to_string(code)] = {{"file", statusVector(layout, "full").path}};
  }
  return {{"status_blocks", blocks}};
}

E2ePrinter::E2ePrinter(CupsDaemon& daemon, const std::string& address, const nlohmann::json& scenario, bool snmp) {
  // merge_patch lays the test's scenario over the golden one. A null scenario (the default {})
  // leaves the eight full blocks as they are.
  nlohmann::json merged = goldenScenario();
  if (!scenario.is_null()) merged.merge_patch(scenario);
  std::vector<std::string> args;
  if (snmp) args.push_back("--snmp");
  emulator_ = std::make_unique<PrinterEmulator>(address, args, merged.dump());
  // The four names are set before any early return, so the path accessors stay valid even when
  // construction stops with handles still null.
  paths_ = {{"address"}, {"socket queue"}, {"socket queue :9100"}, {"usb queue"}};
  if (!emulator_->problem().empty()) {
    problem_ = "emulator: " + emulator_->problem();
    return;
  }
  // The device identifier comes from the running emulator's state, so the USB relay device reports
  // the same one.
  deviceId_ = emulator_->admin({{"op", "state"}})["state"]["scenario"]["device_id"];
  bus_ = std::make_unique<FakeUsbBackend>(
      std::vector<FakeUsbDevice>{relayDevice(emulator_->stateDir() + "/state/usb.sock", deviceId_, u"T1")});
  bus_->install();

  // Queue names stay apart between tests; the handles find them by their
  // display names.
  const std::string n = address.substr(address.rfind('.') + 1);
  const std::pair<std::string, std::string> queues[] = {
      {"socket://" + address, "E2E " + n + " socket"},
      {"socket://" + address + ":9100", "E2E " + n + " port"},
      {"usb://Vantor/QVR-7m?serial=T1", "E2E " + n + " usb"},
  };
  int i = 0;
  for (const auto& [uri, info] : queues) {
    if (!daemon.addQueue("E2E_" + n + "_" + std::to_string(i++), uri, "Vantor QVR-7m", info)) {
      problem_ = "lpadmin: " + daemon.problem();
      return;
    }
  }
  // Handle 0 goes straight to the address. Handles 1 to 3 open the queues by display name, in the
  // order of queues[], so paths_[q + 1] matches queues[q].
  paths_[0].handle = qvbidi_open_network_printer(address.c_str(), nullptr);
  for (int q = 0; q < 3; ++q) paths_[q + 1].handle = qvbidi_open_printer(queues[q].second.c_str(), nullptr);
}

E2ePrinter::~E2ePrinter() {
  // Every handle is passed to close, including any left null by an early return. The USB backend
  // is reset only when a bus was made.
  for (const PrinterPath& path : paths_) qvbidi_close_printer(path.handle);
  if (bus_) platform::setUsbBackend(nullptr);
}

int E2ePrinter::connections(const std::string& channel) {
  // -1 when the emulator's state has no counter for that channel.
  return emulator_->admin({{"op", "state"}})["state"]["connections"].value(channel, -1);
}

namespace {

// The program's one scheduler, from the first test to the end of the run.
class CupsEnvironment : public ::testing::Environment {
 public:
  // Runs once after the last test and stops the shared cupsd by destroying it.
  void TearDown() override { daemon.reset(); }
  std::unique_ptr<CupsDaemon> daemon;
};

// Registered during static initialisation, so gtest owns the environment before any test runs and
// calls its TearDown at the end.
CupsEnvironment* const environment =
    static_cast<CupsEnvironment*>(::testing::AddGlobalTestEnvironment(new CupsEnvironment));

}  // namespace

void E2eTest::SetUp() {
  // Created lazily by the first test to reach here. Every later test reuses the same daemon.
  if (!environment->daemon) environment->daemon = std::make_unique<CupsDaemon>();
  if (!daemon().skipReason().empty()) GTEST_SKIP() << daemon().skipReason();
  ASSERT_EQ(daemon().problem(), "");
}

CupsDaemon& E2eTest::daemon() {
  return *environment->daemon;
}

std::string snmpSkipReason() {
  // Only root can bind port 161, so any other user gets this reason. An empty string means the
  // test may run.
  if (::geteuid() != 0) return "snmpd on port 161 needs root";
  return "";
}

}  // namespace qvr::test
