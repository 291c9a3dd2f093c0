/*
 * Resolves the driver and cache folders from environment overrides or build-time defaults, and
 * exposes the build's version word and text.
 */
#include "platform/folders.h"

#include <cstdlib>
#include <cstring>

namespace qvr::platform {
namespace {

std::string folderFrom(const char* variable, const char* fallback) {
  std::string path = fallback;
  // An empty override, or one longer than kMaxFolderOverride, keeps the fallback; a value of
  // exactly 200 bytes is still taken.
  if (const char* value = std::getenv(variable); value && *value && std::strlen(value) <= kMaxFolderOverride) {
    path = value;
  }
  if (path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::string driverFolder() {
  return folderFrom("QVR7M_DRIVER_DIR", QVR7M_DEFAULT_DRIVER_DIR);
}

std::string cacheFolder() {
  return folderFrom("QVR7M_CACHE_DIR", QVR7M_DEFAULT_CACHE_DIR);
}

unsigned versionWord() {
  return QVR7M_VERSION_WORD;
}

const char* versionText() {
  return QVR7M_VERSION_TEXT;
}

}  // namespace qvr::platform
