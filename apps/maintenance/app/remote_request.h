// The remote-control request another program sends to the main page: items
// joined by "&", each a key and a value joined by "=". The object "echo" is
// an answer, never a request.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvr::mainte {

// The notification's name on the bus, and the answer's object.
inline constexpr const char* kRemotePath = "/com/vantor/qvrmax";
inline constexpr const char* kRemoteInterface = "com.vantor.qvrmax";
inline constexpr const char* kRemoteMember = "mainte";
inline constexpr const char* kRemoteEcho = "echo";

// Returns the items of `object` in order as key and value (the text after
// the first "="); items without "=" are left out.
std::vector<std::pair<std::string, std::string>> remoteItems(std::string_view object);

// Returns the leading integer of `text` (blanks, a sign and digits; 0 when
// there is none), saturated to the int range.
int leadingInteger(std::string_view text);

}  // namespace qvr::mainte
