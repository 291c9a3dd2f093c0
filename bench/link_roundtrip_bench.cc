// One command over a fresh connection, as the communication interface makes
// every call: ExecuteMaintenanceMode and the 792-byte enhanced status over TCP
// against the printer emulator, p50 and p99 of 200 round trips, beside the
// same bytes exchanged by a plain Python client (link_roundtrip_client.py).
// The two run in alternating blocks of 20 so that load on a shared machine
// falls on both alike.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bidi/link/command_definition.h"
#include "bidi/link/job_client.h"
#include "bidi/link/network_connector.h"
#include "bidi/link/status_commands.h"
#include "emulator/emulator_fixture.h"
#include "support/loopback.h"

namespace {

constexpr int kRounds = 200;
constexpr int kBlock = 20;
const std::string kAddress = qvr::test::loopback(99);

struct Figures {
  double p50;
  double p99;
};

Figures percentiles(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

template <typename T>
void ours(const T& command, int rounds, std::vector<double>& us) {
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    QvBidi::QvrJobClient client(std::make_unique<QvBidi::communications::mac::NetworkConnector>(kAddress));
    const auto jobs = client.Request(QvBidi::commands::CreateRequestJob(static_cast<uint32_t>(i + 1), command));
    QvBidi::commands::ParseResponse(command, jobs);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
}

// One block of round trips by the Python client on the request file.
void python(const std::string& path, int rounds, std::vector<double>& us) {
  const std::string line = "python3 " + std::string(QVR7M_SOURCE_DIR) + "/bench/link_roundtrip_client.py " + kAddress +
                           " 48000 " + path + " " + std::to_string(rounds);
  if (FILE* p = popen(line.c_str(), "r")) {
    for (double t; std::fscanf(p, "%lf", &t) == 1;) us.push_back(t);
    pclose(p);
  }
}

template <typename T>
void row(const char* name, const T& command, const std::string& folder) {
  const auto bytes = QvBidi::SerializeAsQvr2NetworkBidi(QvBidi::commands::CreateRequestJob(1, command).Serialize());
  const std::string path = folder + "/request.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::vector<double> cxx, py, warm;
  ours(command, kBlock, warm);  // the emulator's paths warmed
  for (int done = 0; done < kRounds; done += kBlock) {
    ours(command, kBlock, cxx);
    python(path, kBlock, py);
  }
  if (py.size() != cxx.size()) {
    std::printf("%-34s  the Python client failed\n", name);
    return;
  }
  const Figures c = percentiles(cxx);
  const Figures p = percentiles(py);
  std::printf("%-34s  C++ p50 %7.1f us  p99 %7.1f us   Python p50 %7.1f us  p99 %7.1f us\n", name, c.p50, c.p99, p.p50,
              p.p99);
}

}  // namespace

int main() {
  qvr::test::PrinterEmulator printer(kAddress);
  if (!printer.problem().empty()) {
    std::fprintf(stderr, "emulator: %s\n", printer.problem().c_str());
    return 1;
  }
  std::printf("%d round trips each, fresh connection per round trip, emulator on %s\n", kRounds, kAddress.c_str());
  row("ExecuteMaintenanceMode", QvBidi::commands::ExecuteMaintenanceMode(), printer.stateDir());
  row("FetchRealtimeStatusQvr7SpEnhance", QvBidi::commands::FetchRealtimeStatusQvr7SpEnhance(), printer.stateDir());
  return 0;
}
