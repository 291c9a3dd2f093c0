// Carries one control request to a network printer's TCP 48001 over a fresh
// connection and parses the one response.
#pragma once

#include <functional>
#include <memory>

#include "bidi/link/connector.h"
#include "bidi/link/control_framing.h"

namespace QvBidi {

class NetworkControlClient {
 public:
  explicit NetworkControlClient(std::unique_ptr<communications::Connector> connector);

  // The response as received; its command number is the request classes'
  // to check. Errors: 1003 not connected, 1002 not a network printer (both
  // before any connection), 1011 send failed (or the printer stopped taking
  // bytes), the parser's 1006 (also for a payload past the control
  // channel's limit); a read time-out, and a response that made no progress
  // within the deadline, leave as communications::TimeoutException.
  control::Response Request(const control::Request& request);
  // The response payload in pieces (command, bytes, count), then
  // (command, nullptr, 0).
  void Request(const control::Request& request,
               const std::function<void(unsigned int, const uint8_t*, std::size_t)>& callback);

 private:
  // The stream with the request sent on it.
  std::unique_ptr<communications::Stream> send(const control::Request& request);

  std::unique_ptr<communications::Connector> connector_;
};

}  // namespace QvBidi
