// The viewer's texts: every user-visible text comes from the compiled-in
// table resources/viewer_strings.txt.
#pragma once

#include <string>
#include <string_view>

#include "platform/string_table.h"

extern const qvr::platform::StringTable qvrViewerStrings;

namespace qvr::viewer {

// Returns the text of an IDS_ key; a missing key gives the key.
inline std::string text(std::string_view key) {
  return platform::localisedString(qvrViewerStrings, key);
}

}  // namespace qvr::viewer
