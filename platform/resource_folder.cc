/*
 * Starts from the build-time default folder, lets a non-empty QVR7M_RESOURCE_DIR replace it, and
 * appends a missing slash.
 */
#include "platform/resource_folder.h"

#include <cstdlib>

namespace qvr::platform {

std::string resourceFolder() {
  std::string path = QVR7M_DEFAULT_RESOURCE_DIR;
  if (const char* value = std::getenv("QVR7M_RESOURCE_DIR"); value && *value) path = value;
  if (path.back() != '/') path += '/';
  return path;
}

}  // namespace qvr::platform
