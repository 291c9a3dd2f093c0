// libFuzzer target: the job-file transforms on any bytes. The input's first
// byte chooses where it is cut into the two jobs of the merge and of the
// stacking; the split takes the whole input. Its last byte picks one more
// path on the whole input or on the two pieces (both stacking forms, the
// reversal, the polyester and the divide rewrites) and that path's level
// or mode.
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
  const uint8_t pick = size == 0 ? 0 : data[size - 1];
  const int level = pick / 8;
  switch (pick % 8) {
    case 0:
    case 1:
      QVStackData(white.c_str(), colour.c_str(), pick % 2 == 0 ? 30 : 0xFFFFFFFFu, out.c_str());
      break;
    case 2:
      QVStackData_MMB(white.c_str(), colour.c_str(), 12, level % 10, out.c_str());
      break;
    default:
      break;
  }
  writeFile(white, data, size);
  QVSplitData(white.c_str(), out.c_str(), out2.c_str());
  switch (pick % 8) {
    case 3:
    case 4:
      QVReversalData(white.c_str(), out.c_str(), level % 5);
      break;
    case 5:
      QVPolyEData(white.c_str(), out.c_str(), static_cast<uint32_t>(level % 6));
      break;
    case 6:
      QVModifyDivide2(white.c_str(), out.c_str(), level, static_cast<uint32_t>(level * 3));
      break;
    default:
      break;
  }
  return 0;
}
