// libFuzzer target: the job-file reader on any bytes, with a budget small
// enough that a fuzzed platen cannot make every run allocate a whole page.
#include <cstdint>
#include <string>

#include "library/jobfile/zep_file.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qvr::fuzz::writeInput("job.zeq7", data, size);
  CZepFile zep(path.c_str());
  zep.setMemoryBudget(std::size_t{64} << 20);
  char message[64];
  uint32_t background = 0;
  const int8_t analyseOnly = size > 0 && (data[size - 1] & 0x80) != 0 ? 1 : 0;
  const int r = zep.LoadData(message, size > 3 ? data[3] & 3 : 0, &background, analyseOnly, 0, 1, 0);
  if (r >= 0) {
    // Every picture the viewer could ask for.
    for (int entry = 0; entry <= zep.GetLayerCount(); ++entry) {
      zep.GetLayerInfo(entry);
      zep.ReShow(entry, 0, 1, 0, 0x00808080);
      zep.ReShow(entry, 1, 0, 1, 0x00000000);
    }
  }
  zep.GetPrintTime();
  return 0;
}
