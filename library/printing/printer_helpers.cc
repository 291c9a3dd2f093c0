// The small exported helpers of the printer handle: process look-up, job
// name reduction and the removal of old files.
#include <cstring>
#include <string>

#include "library/printing/spool_file.h"
#include "platform/process_table.h"
#include "qvr7m_printer.h"

extern "C" {

uint32_t GetProcessID(const char* processName) {
  try {
    if (!processName) return 0xFFFFFFFFu;
    const auto pid = qvr::platform::processId(processName);
    return pid && *pid >= 0 ? static_cast<uint32_t>(*pid) : 0xFFFFFFFFu;
  } catch (...) {
    return 0xFFFFFFFFu;
  }
}

void FixJobName(_QVR7M_OPTION* option) {
  if (!option) return;
  constexpr std::size_t kField = sizeof option->jobName;
  const std::size_t length = strnlen(option->jobName, kField);
  const void* slash = std::memchr(option->jobName, '/', length);
  if (!slash) return;
  // The last "/" of the name, then everything after it moves to the front.
  std::size_t last = length;
  while (option->jobName[last - 1] != '/') --last;
  char rest[kField] = {};
  std::memcpy(rest, option->jobName + last, length - last);
  std::memcpy(option->jobName, rest, kField);
}

void DeleteOldFile(const char* folder, const char* extension, time_t time) {
  try {
    if (!folder || !extension) return;
    qvr::removeOldFiles(folder, extension, time);
  } catch (...) {
  }
}

}  // extern "C"
