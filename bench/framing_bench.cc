// Walking a long answer through the framing parsers in constant memory: a
// job-protocol answer command (WalkQvr2NetworkBidi, piece callback) and a
// control payload (chunked Response::Parse), read from a stream buffer that
// hands out 1 MiB per refill as the TCP clients' buffer does. The answer is
// generated as it is read, so peak memory shows the parsers' own.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <streambuf>
#include <vector>

#include "bidi/link/control_framing.h"
#include "bidi/link/job_framing.h"
#include "platform/byte_order.h"

namespace {

constexpr std::size_t kRefill = std::size_t{1} << 20;

const std::vector<char>& pattern() {
  static const std::vector<char> bytes = [] {
    std::vector<char> b(kRefill);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 131 + 7);
    return b;
  }();
  return bytes;
}

// Head bytes, then `payload` pattern bytes, then tail bytes; 1 MiB per refill.
class GeneratedAnswer : public std::streambuf {
 public:
  GeneratedAnswer(std::vector<uint8_t> head, uint64_t payload, std::vector<uint8_t> tail)
      : head_(std::move(head)), payload_(payload), tail_(std::move(tail)), buffer_(kRefill) {}

 protected:
  int_type underflow() override {
    const uint64_t total = head_.size() + payload_ + tail_.size();
    if (pos_ == total) return traits_type::eof();
    std::size_t n = 0;
    while (n < kRefill && pos_ < total) {
      std::size_t k;
      if (pos_ < head_.size()) {
        k = std::min<uint64_t>(kRefill - n, head_.size() - pos_);
        std::memcpy(&buffer_[n], head_.data() + pos_, k);
      } else if (pos_ < head_.size() + payload_) {
        k = std::min<uint64_t>(kRefill - n, head_.size() + payload_ - pos_);
        std::memcpy(&buffer_[n], pattern().data(), k);  // the transport's copy into the buffer
      } else {
        const uint64_t at = pos_ - head_.size() - payload_;
        k = std::min<uint64_t>(kRefill - n, tail_.size() - at);
        std::memcpy(&buffer_[n], tail_.data() + at, k);
      }
      n += k;
      pos_ += k;
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  std::vector<uint8_t> head_;
  uint64_t payload_;
  std::vector<uint8_t> tail_;
  std::vector<char> buffer_;
  uint64_t pos_ = 0;
};

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

double peakRssMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// One wrapped answer job holding one command of `size` bytes (a printer log).
void BM_WalkNetworkAnswer(benchmark::State& state) {
  const uint64_t size = static_cast<uint64_t>(state.range(0)) << 20;
  const uint32_t jobId = 0x2A;
  std::vector<uint8_t> job(2432, 0);
  append(job, QvBidi::JobStart{0x0C, 'C', jobId}.Serialize());
  std::vector<uint8_t> command{'#', '#', 0, 6, 0, 0, 0, 0};
  qvr::store_be32(command.data() + 4, static_cast<uint32_t>(size));
  append(job, command);
  std::vector<uint8_t> tail = QvBidi::JobEnd{0, jobId}.Serialize();
  tail.resize(tail.size() + 2048);
  std::vector<uint8_t> head{'@', '@', 0, 0, 0, 0, 0, 0};
  qvr::store_be32(head.data() + 4, static_cast<uint32_t>(job.size() + size + tail.size()));
  append(head, job);
  uint64_t seen = 0;
  for (auto _ : state) {
    GeneratedAnswer buf(head, size, tail);
    std::istream in(&buf);
    seen = 0;
    QvBidi::WalkQvr2NetworkBidi(jobId, in, QvBidi::PayloadCallback([&](unsigned, const uint8_t* data, std::size_t n) {
                                  if (data != nullptr) seen += n;
                                }));
    if (seen != size) state.SkipWithError("payload lost");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["peak_rss_MiB"] = peakRssMiB();
}

// One control frame whose payload is `size` bytes (a parts log).
void BM_ChunkedControlResponse(benchmark::State& state) {
  const uint64_t size = static_cast<uint64_t>(state.range(0)) << 20;
  std::vector<uint8_t> head{'@', '@', 0x01, 0x0B, 0, 0, 0, 0};
  qvr::store_be32(head.data() + 4, static_cast<uint32_t>(size));
  uint64_t seen = 0;
  for (auto _ : state) {
    GeneratedAnswer buf(head, size, {});
    std::istream in(&buf);
    seen = 0;
    QvBidi::control::Response::Parse(in, [&](unsigned, const uint8_t* data, std::size_t n) {
      if (data != nullptr) seen += n;
    });
    if (seen != size) state.SkipWithError("payload lost");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["peak_rss_MiB"] = peakRssMiB();
}

BENCHMARK(BM_WalkNetworkAnswer)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChunkedControlResponse)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
