// The word-sum checksum of EEPROM blocks and firmware parts over 16 MiB, and
// printer-log reassembly without a network: a 32 MiB log job with its chunks
// reversed, handed out by an in-memory stream in 64 KiB reads through the
// stream adapter, the job walker and the log parser into a sink that drops
// the bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "bidi/link/job_framing.h"
#include "bidi/link/log_commands.h"
#include "bidi/link/stream_adapter.h"
#include "bidi/link/word_checksum.h"
#include "platform/byte_order.h"

namespace {

std::vector<uint8_t> randomBytes(std::size_t n) {
  std::vector<uint8_t> bytes(n);
  std::mt19937_64 random(19);
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    const uint64_t v = random();
    std::memcpy(&bytes[i], &v, 8);
  }
  return bytes;
}

void BM_WordSumChecksum(benchmark::State& state) {
  const std::vector<uint8_t> data = randomBytes(std::size_t{16} << 20);
  for (auto _ : state) benchmark::DoNotOptimize(QvBidi::commands::WordSumChecksum(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_WordSumChecksum)->Unit(benchmark::kMillisecond);

// Hands out fixed bytes, at most the reader's buffer per read.
class MemoryStream : public QvBidi::communications::Stream {
 public:
  explicit MemoryStream(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool SendData(const uint8_t*, std::size_t) override { return true; }
  std::size_t RecieveData(std::vector<uint8_t>& buffer, bool& ok) override {
    const std::size_t n = std::min(buffer.size(), bytes_.size() - at_);
    std::memcpy(buffer.data(), bytes_.data() + at_, n);
    at_ += n;
    ok = n != 0;
    return n;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  std::size_t at_ = 0;
};

// The answer job of a log of logSize bytes in chunks of chunkSize, last first.
std::vector<uint8_t> reversedLogJob(uint32_t jobId, std::size_t logSize, std::size_t chunkSize) {
  const std::vector<uint8_t> log = randomBytes(logSize);
  const std::size_t count = (logSize + chunkSize - 1) / chunkSize;
  QvBidi::Qvr2Job job{{0x0C, 'C', jobId}, {}, {0, jobId}};
  for (std::size_t i = count; i-- > 0;) {
    const std::size_t n = std::min(chunkSize, logSize - i * chunkSize);
    std::vector<uint8_t> payload(16 + n, 0);
    qvr::store_be32(payload.data() + 4, static_cast<uint32_t>(i));
    qvr::store_be32(payload.data() + 8, static_cast<uint32_t>(n));
    payload[12] = i + 1 == count ? 1 : 0;
    std::memcpy(payload.data() + 16, log.data() + i * chunkSize, n);
    job.commands.push_back({6, std::move(payload)});
  }
  return job.Serialize();
}

void BM_PrinterLogReassembly(benchmark::State& state) {
  const std::size_t logSize = std::size_t{32} << 20;
  const std::vector<uint8_t> bytes = reversedLogJob(77, logSize, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    MemoryStream stream(bytes);
    QvBidi::BasicInputStream in(&stream, std::size_t{64} << 10);
    QvBidi::commands::FetchLogResponseParser parser([](const uint8_t*, std::size_t) { return true; });
    QvBidi::WalkQvr2Job(77, in, [&](const QvBidi::Command& c) { parser.OnCommand(c); });
    if (!parser.IsComplete()) state.SkipWithError("log incomplete");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(logSize));
}
BENCHMARK(BM_PrinterLogReassembly)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

}  // namespace
