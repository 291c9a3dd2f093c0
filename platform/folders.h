// Driver and cache folders: build-time defaults, overridden at run time by
// QVR7M_DRIVER_DIR and QVR7M_CACHE_DIR.
#pragma once

#include <cstddef>
#include <string>

namespace qvr::platform {

// Longest accepted override: path plus a resource file name must fit the
// 260-byte path fields of the parameter records.
inline constexpr std::size_t kMaxFolderOverride = 200;

// Returns the driver folder, always ending in '/'. An override longer than
// kMaxFolderOverride bytes is refused in favour of the default.
std::string driverFolder();

// Returns the cache folder, always ending in '/', with the same override rule.
std::string cacheFolder();

// Returns the program and library version word (major << 24 | minor << 16 |
// patch << 8 | build) and its dotted text, both from the project version.
unsigned versionWord();
const char* versionText();

}  // namespace qvr::platform
