// End to end against the printer emulator: one printer log (in order or
// reversed) or one firmware upload, MB/s and the process's peak memory. One
// measurement per run, so the peak belongs to it alone:
//     log_transfer_throughput log|reversed|firmware MiB
// Compare with bench/loopback_ceiling.py, a plain Python sender and reader
// moving the same bytes over loopback.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bidi/link/firmware_update_command.h"
#include "bidi/link/job_client.h"
#include "bidi/link/log_commands.h"
#include "bidi/link/network_connector.h"
#include "emulator/emulator_fixture.h"
#include "support/loopback.h"

namespace {

const std::string kAddress = qvr::test::loopback(160);

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

QvBidi::QvrJobClient client() {
  return QvBidi::QvrJobClient(std::make_unique<QvBidi::communications::mac::NetworkConnector>(kAddress));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "log";
  const std::size_t mib = argc > 2 ? std::stoul(argv[2]) : 32;
  const std::size_t size = mib << 20;
  const std::string order = mode == "reversed" ? "reversed" : "in_order";
  qvr::test::PrinterEmulator printer(
      kAddress, {},
      nlohmann::json{{"printer_log", {{"size", size}, {"seed", 5}, {"chunk_size", 65536}, {"order", order}}}}.dump());
  if (!printer.problem().empty()) {
    std::fprintf(stderr, "emulator: %s\n", printer.problem().c_str());
    return 1;
  }
  const double baseline = peakMiB();
  std::chrono::duration<double> elapsed{};
  bool ok = true;
  if (mode == "firmware") {
    std::vector<uint8_t> image(size);
    std::mt19937 random(5);
    for (auto& b : image) b = static_cast<uint8_t>(random());
    const double withImage = peakMiB();
    const qvbidi_firmware_tag part{1, 0, 0x01000000, static_cast<uint32_t>(size), image.data()};
    const auto start = std::chrono::steady_clock::now();
    const auto job = QvBidi::commands::UpdateFirmwareQvrCommand(&part, 1).CreateRequest(1);
    ok = QvBidi::commands::UpdateFirmwareQvrCommand::ParseResponse(client().Request(job)) == 0;
    elapsed = std::chrono::steady_clock::now() - start;
    std::printf("image-sized copies alive at the peak, the caller's included: %.2f\n",
                (peakMiB() - withImage) / static_cast<double>(mib) + 1.0);
  } else {
    // The first fetch warms the emulator's buffers; the second is timed.
    for (int round = 0; round < 2; ++round) {
      QvBidi::commands::FetchLogResponseParser parser([](const uint8_t*, std::size_t) { return true; });
      const auto start = std::chrono::steady_clock::now();
      client().Request(QvBidi::commands::FetchLog::CreateJob(10 + round),
                       [&](const QvBidi::Command& c) { parser.OnCommand(c); });
      elapsed = std::chrono::steady_clock::now() - start;
      ok = ok && parser.IsComplete();
    }
  }
  std::printf("%s %zu MiB: %.1f MB/s, %.3f s, peak %.1f MiB (%.1f MiB before the transfer)%s\n", mode.c_str(), mib,
              static_cast<double>(size) / 1e6 / elapsed.count(), elapsed.count(), peakMiB(), baseline,
              ok ? "" : " FAILED");
  return ok ? 0 : 1;
}
