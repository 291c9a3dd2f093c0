// Folder of the job files shipped as resources (test prints of the
// maintenance utility): <prefix>/share/qvr7m/resources/, overridden at run
// time by QVR7M_RESOURCE_DIR.
#pragma once

#include <string>

namespace qvr::platform {

// Returns the resource folder, always ending in '/'.
std::string resourceFolder();

}  // namespace qvr::platform
