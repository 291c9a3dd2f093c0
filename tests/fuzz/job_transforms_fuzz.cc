// libFuzzer target: the job merge and the job split on any bytes. The
// input's first byte chooses where it is cut into the white and the colour
// job of the merge; the split takes the whole input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "qvr7m_job_tools.h"

namespace {

// Files live in the target's private folder, removed when the process ends.
std::string tempPath(const char* suffix) {
  return qvr::fuzz::workFolder() + "input" + suffix;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string white = tempPath(".w");
  static const std::string colour = tempPath(".c");
  static const std::string out = tempPath(".out");
  static const std::string out2 = tempPath(".out2");
  const size_t cut = size == 0 ? 0 : (size_t{data[0]} * size) / 256;
  writeFile(white, data, cut);
  writeFile(colour, data + cut, size - cut);
  QVMergeData(white.c_str(), colour.c_str(), out.c_str());
  writeFile(white, data, size);
  QVSplitData(white.c_str(), out.c_str(), out2.c_str());
  return 0;
}
