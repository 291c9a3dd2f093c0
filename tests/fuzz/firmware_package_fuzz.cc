// libFuzzer target: the firmware package check on any bytes. A package that
// passes must hand out part data and versions inside its own bytes; every
// byte of every part is read so that ASan sees a range that runs off the end.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "apps/firmware/firmware_package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qvr::firmup;
  FirmwarePackage package;
  const bool passed = package.checkBytes(std::vector<uint8_t>(data, data + size));
  if (passed != (package.lastCheck() == PackageCheck::kPassed)) std::abort();
  if (!passed) {
    if (!package.bytes().empty() || !package.partData(0).empty()) std::abort();
    return 0;
  }
  package.getFileVersion();
  const uint8_t* begin = package.bytes().data();
  const uint8_t* end = begin + package.bytes().size();
  volatile unsigned sum = 0;
  for (std::size_t i = 0; i < kPartCount; ++i) {
    const auto part = package.partData(i);
    if (!part.empty() && (part.data() < begin || part.data() + part.size() > end)) std::abort();
    for (const uint8_t b : part) sum = sum + b;
  }
  return 0;
}
