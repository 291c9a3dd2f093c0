#include "library/printing/job_frames.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/byte_order.h"

namespace qvr {
namespace {

constexpr std::size_t kStartBlockSize = 32;
constexpr std::size_t kCommandHeaderSize = 8;
constexpr std::size_t kPacketSize = 16;

// Reads exactly count bytes at offset; false at the end of the file or on an
// error.
bool readAt(int fd, uint64_t offset, uint8_t* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<uint64_t> findJobNameEnd(int fd, uint64_t size) {
  uint64_t pos = 0;
  std::array<uint8_t, 4096> chunk{};
  while (pos < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(chunk.size(), size - pos));
    if (!readAt(fd, pos, chunk.data(), want)) return std::nullopt;
    const uint8_t first = chunk[0];
    if (first == 0x00) {
      // Zero runs stand before the first block; pass over them.
      std::size_t zeros = 0;
      while (zeros < want && chunk[zeros] == 0) ++zeros;
      pos += zeros;
      continue;
    }
    if (first == 0x1B) {
      // Only the job start block may stand in a header; the end block (or
      // anything else) means there is no header left to search.
      static constexpr uint8_t kStart[] = {0x1B, '|', '1', '0', '@'};
      if (want < kStartBlockSize || !std::equal(std::begin(kStart), std::end(kStart), chunk.begin())) {
        return std::nullopt;
      }
      pos += kStartBlockSize;
      continue;
    }
    if (first != '#' || want < kCommandHeaderSize || chunk[1] != '#') return std::nullopt;
    const uint16_t code = load_be16(&chunk[2]);
    uint64_t frame = 0;
    if (code == kCmdChecksumPacket || code == kCmdJobChecksumPacket) {
      frame = kPacketSize;
    } else {
      frame = kCommandHeaderSize + ((uint64_t{load_be32(&chunk[4])} + 3) & ~uint64_t{3});
    }
    if (code == kCmdGraphicsStart || frame > size - pos) return std::nullopt;
    pos += frame;
    if (code == kCmdJobName) return pos;
  }
  return std::nullopt;
}

}  // namespace qvr
