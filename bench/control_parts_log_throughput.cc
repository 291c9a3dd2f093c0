// The control channel's parts log end to end against the printer emulator:
// qvbidictrl_fetch_parts_log by address into a callback that drops the
// bytes, MB/s and the process's peak memory. One measurement per run, so the
// peak belongs to it alone:
//     control_parts_log_throughput MiB [ADDRESS]
// With an address it reads from a printer already there instead, such as
// bench/control_frame_sender.py, which answers with a ready frame and so
// leaves out the emulator's own cost. Compare with bench/loopback_ceiling.py,
// a plain Python sender and reader moving the same bytes over loopback; the
// peak must not grow with MiB.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "emulator/emulator_fixture.h"
#include "qvbidi.h"
#include "support/loopback.h"

namespace {

const std::string kEmulatorAddress = qvr::test::loopback(117);

double peakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Count {
  std::size_t bytes = 0;
  std::size_t largestPiece = 0;
};

bool drop(void* user, const uint8_t* data, size_t size) {
  auto& count = *static_cast<Count*>(user);
  if (data != nullptr) {
    count.bytes += size;
    if (size > count.largestPiece) count.largestPiece = size;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::stoul(argv[1]) : 64;
  const std::size_t size = mib << 20;
  const std::string address = argc > 2 ? argv[2] : kEmulatorAddress;
  std::unique_ptr<qvr::test::PrinterEmulator> printer;
  if (argc <= 2) {
    printer = std::make_unique<qvr::test::PrinterEmulator>(
        address, std::vector<std::string>{},
        nlohmann::json{{"parts_logs", {{"0", {{"size", size}, {"seed", 5}}}}}}.dump());
    if (!printer->problem().empty()) {
      std::fprintf(stderr, "emulator: %s\n", printer->problem().c_str());
      return 1;
    }
  }
  qvbidi_printer_tag* handle = qvbidi_open_network_printer(address.c_str(), nullptr);
  const double baseline = peakMiB();
  std::chrono::duration<double> elapsed{};
  bool ok = true;
  Count count;
  // The first fetch warms the emulator's buffers; the second is timed.
  for (int round = 0; round < 2; ++round) {
    count = {};
    qvbidi_error_tag error{};
    const auto start = std::chrono::steady_clock::now();
    char* json = qvbidictrl_fetch_parts_log(handle, 946684800, 0, drop, &count, &error);
    elapsed = std::chrono::steady_clock::now() - start;
    ok = ok && json != nullptr && error.code == 0 && count.bytes == size;
    if (error.code != 0) std::fprintf(stderr, "round %d: error %d\n", round, error.code);
    qvbidi_free_string(json);
  }
  qvbidi_close_printer(handle);
  std::printf("control parts log %zu MiB: %.1f MB/s, %.3f s, largest piece %zu B, peak %.1f MiB (%.1f MiB before)%s\n",
              mib, static_cast<double>(size) / 1e6 / elapsed.count(), elapsed.count(), count.largestPiece, peakMiB(),
              baseline, ok ? "" : " FAILED");
  return ok ? 0 : 1;
}
