// The two inputs every framing parser reads: bytes in memory and a stream
// buffer over a transport. Both only ever consume what the caller takes, so
// bytes after a job or frame stay for the next call.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <vector>

#include "bidi/link/error.h"

namespace QvBidi::detail {

inline constexpr int kEnd = -1;

// Largest piece of a payload handed to a walking or chunked callback.
inline constexpr std::size_t kPiece = 1024;

// Largest piece read at once into a growing payload: a peer-announced length
// never allocates ahead of the bytes that really arrived by more than this.
inline constexpr std::size_t kGrowStep = std::size_t{64} << 10;

class MemorySource {
 public:
  MemorySource(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  int peek() const { return pos_ < size_ ? data_[pos_] : kEnd; }
  int bump() { return pos_ < size_ ? data_[pos_++] : kEnd; }
  // Copies up to n bytes; returns how many there were.
  std::size_t read(uint8_t* out, std::size_t n) {
    const std::size_t k = std::min<std::size_t>(n, size_ - pos_);
    if (k != 0) std::memcpy(out, data_ + pos_, k);
    pos_ += k;
    return k;
  }
  // Exactly n bytes into out, or false with nothing allocated. arrived(k)
  // is told of the bytes taken.
  template <typename Arrived>
  bool readAll(std::vector<uint8_t>& out, uint64_t n, Arrived arrived) {
    if (n > static_cast<uint64_t>(size_ - pos_)) {
      pos_ = size_;
      return false;
    }
    out.assign(data_ + pos_, data_ + pos_ + n);
    pos_ += static_cast<std::size_t>(n);
    arrived(static_cast<std::size_t>(n));
    return true;
  }
  bool readAll(std::vector<uint8_t>& out, uint64_t n) {
    return readAll(out, n, [](std::size_t) {});
  }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Reads through the stream buffer: sgetc/sbumpc while searching, sgetn for
// blocks and payloads. Exceptions of the buffer's refill (transport time-outs)
// pass through unchanged.
class StreamSource {
 public:
  explicit StreamSource(std::istream& in) : buf_(in.rdbuf()) {}

  int peek() {
    if (buf_ == nullptr) return kEnd;
    const auto c = buf_->sgetc();
    return c == std::char_traits<char>::eof() ? kEnd : static_cast<unsigned char>(c);
  }
  int bump() {
    if (buf_ == nullptr) return kEnd;
    const auto c = buf_->sbumpc();
    return c == std::char_traits<char>::eof() ? kEnd : static_cast<unsigned char>(c);
  }
  std::size_t read(uint8_t* out, std::size_t n) {
    if (buf_ == nullptr || n == 0) return 0;
    return static_cast<std::size_t>(buf_->sgetn(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)));
  }
  // Exactly n bytes into out, growing only with the bytes that arrive;
  // arrived(k) is told of each step's bytes.
  template <typename Arrived>
  bool readAll(std::vector<uint8_t>& out, uint64_t n, Arrived arrived) {
    out.clear();
    while (n > 0) {
      const std::size_t step = static_cast<std::size_t>(std::min<uint64_t>(n, kGrowStep));
      const std::size_t old = out.size();
      out.resize(old + step);
      const std::size_t got = read(out.data() + old, step);
      out.resize(old + got);
      if (got < step) return false;
      arrived(got);
      n -= step;
    }
    return true;
  }
  bool readAll(std::vector<uint8_t>& out, uint64_t n) {
    return readAll(out, n, [](std::size_t) {});
  }

 private:
  std::streambuf* buf_;
};

// Skips to just past the first "@" "@"; false when the input ends first.
template <typename Source>
bool skipToDoubleAt(Source& in) {
  bool at = false;
  for (;;) {
    const int c = in.bump();
    if (c == kEnd) return false;
    if (c == '@') {
      if (at) return true;
      at = true;
    } else {
      at = false;
    }
  }
}

// Reads up to n (<= 4) bytes as a big-endian number; missing bytes count as zero.
template <typename Source>
uint32_t readBeZeroFilled(Source& in, std::size_t n) {
  uint8_t b[4] = {0, 0, 0, 0};
  in.read(b, n);
  uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v << 8 | b[i];
  return v;
}

// Hands a payload through one reused buffer: floor(L / 1024) full pieces,
// then the L mod 1024 rest (0 bytes included). A piece that cannot be read in
// full is IncorrectResponse.
template <typename Source, typename Hand>
void readPieces(Source& in, uint32_t length, Hand hand) {
  std::array<uint8_t, kPiece> piece;
  uint64_t left = length;
  for (;;) {
    const std::size_t n = left < kPiece ? static_cast<std::size_t>(left) : kPiece;
    Error::VerifyResponse(in.read(piece.data(), n) == n);
    hand(piece.data(), n);
    left -= n;
    if (n < kPiece) return;
  }
}

}  // namespace QvBidi::detail
