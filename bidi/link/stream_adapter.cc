/*
 * Adapts a transport stream to std::istream: the buffer refills from one RecieveData call at a
 * time. Once StartProgressDeadline has run, the buffer refuses to refill after the deadline, and
 * Progress pushes that deadline forward by the same window. BasicInputStream owns such a buffer
 * and installs it as its own.
 */
#include "bidi/link/stream_adapter.h"

#include "bidi/link/error.h"

namespace QvBidi {

BasicStreamBuf::BasicStreamBuf(communications::Stream* stream, std::size_t bufferSize)
    : stream_(stream), buffer_(bufferSize) {}

void BasicStreamBuf::StartProgressDeadline(std::chrono::milliseconds window) {
  window_ = window;
  deadline_ = std::chrono::steady_clock::now() + window_;
}

void BasicStreamBuf::Progress() {
  // Before StartProgressDeadline there is no deadline, and this does nothing.
  if (deadline_) deadline_ = std::chrono::steady_clock::now() + window_;
}

BasicStreamBuf::int_type BasicStreamBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // Past the deadline the refill throws rather than reading; otherwise the transport read is
  // bounded by the same instant.
  if (deadline_) {
    if (std::chrono::steady_clock::now() >= *deadline_) {
      throw communications::TimeoutException("Timeout: the answer made no progress.");
    }
    stream_->SetReadDeadline(*deadline_);
  }
  bool ok = true;
  const std::size_t n = stream_->RecieveData(buffer_, ok);
  if (!ok || n == 0) return traits_type::eof();
  char* first = reinterpret_cast<char*>(buffer_.data());
  setg(first, first, first + n);
  return traits_type::to_int_type(*first);
}

// The base comes first, before the buffer exists: it gets the buffer once
// that is built.
BasicInputStream::BasicInputStream(communications::Stream* stream, std::size_t bufferSize)
    : std::basic_istream<char>(nullptr), buffer_(stream, bufferSize) {
  rdbuf(&buffer_);
}

}  // namespace QvBidi
