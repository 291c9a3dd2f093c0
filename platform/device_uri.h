// Pieces of a print queue's device URI, split by hand: the platform offers
// no URL parser we want to depend on, and device URIs are simple.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qvr::platform {

struct DeviceUri {
  std::string scheme;    // as written, e.g. "socket"
  std::string userInfo;  // percent-decoded, without '@'
  std::string host;      // percent-decoded, without IPv6 brackets
  std::string port;      // digits as written, empty when absent
  std::string resource;  // path, query and fragment as written, "" or starting with '/'
};

// Returns the URI's parts, or nullopt when it has no "scheme:" prefix. A URI
// without "//" after the scheme (e.g. "file:/x") has an empty host.
std::optional<DeviceUri> splitDeviceUri(std::string_view uri);

// Returns text with every %XX escape decoded; nullopt for a malformed escape
// or one that decodes to a NUL byte.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace qvr::platform
