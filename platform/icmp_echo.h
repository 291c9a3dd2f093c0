// ICMP echo ("ping") of one network address, for the online test of
// network print queues.
#pragma once

#include <chrono>
#include <string>

namespace qvr::platform {

// Returns true when the address (IPv4 or IPv6 literal, or host name; the
// first resolved address is used) answers one echo request with an echo
// reply from that same address before the timeout. Every failure (no name,
// no socket, nothing sent, silence, other packets only) is false.
bool echoAnswers(const std::string& address, std::chrono::milliseconds timeout = std::chrono::seconds(1));

}  // namespace qvr::platform
