// A printer stream read as a standard input stream, so the framing parsers
// read it byte by byte. Every refill is one transport read of at most the
// buffer's size; nothing is ever written through it.
#pragma once

#include <chrono>
#include <cstdint>
#include <istream>
#include <optional>
#include <streambuf>
#include <vector>

#include "bidi/link/connector.h"

namespace QvBidi {

class BasicStreamBuf : public std::basic_streambuf<char> {
 public:
  // The stream is not owned and must outlive the buffer.
  BasicStreamBuf(communications::Stream* stream, std::size_t bufferSize);

  // From now on a refill later than window after the last Progress() (or
  // this call) raises communications::TimeoutException, and no read waits
  // past that time.
  void StartProgressDeadline(std::chrono::milliseconds window);
  // Starts the progress deadline's window again.
  void Progress();

 protected:
  // End of file when the read failed, the peer closed or nothing arrived;
  // transport exceptions (time-outs) pass through.
  int_type underflow() override;

 private:
  communications::Stream* stream_;
  std::vector<uint8_t> buffer_;
  std::chrono::milliseconds window_{0};
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

class BasicInputStream : public std::basic_istream<char> {
 public:
  BasicInputStream(communications::Stream* stream, std::size_t bufferSize);

  BasicStreamBuf& Buffer() { return buffer_; }

 private:
  BasicStreamBuf buffer_;
};

}  // namespace QvBidi
