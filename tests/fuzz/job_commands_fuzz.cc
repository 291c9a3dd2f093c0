// libFuzzer target: the element-wise copy of a job file and the print-time
// estimate on any bytes. A copy must reproduce every element it read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "library/jobfile/print_time.h"
#include "qvr7m_job_commands.h"

namespace {

// Files live in the target's private folder, removed when the process ends.
std::string tempPath(const char* suffix) {
  return qvr::fuzz::workFolder() + "input" + suffix;
}

std::vector<uint8_t> readAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  uint8_t chunk[65536];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string in = tempPath(".zeq7");
  static const std::string out = tempPath(".copy");
  FILE* f = std::fopen(in.c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  std::size_t consumed = 0;
  int last = 0;
  {
    CZepCmd reader;
    CZepCmd writer;
    if (reader.Open(in.c_str(), 0) != 0 || writer.Open(out.c_str(), 1) != 0) return 0;
    while ((last = reader.Read()) > 0) {
      consumed += static_cast<std::size_t>(last);
      if (reader.mHeader.GetSize() + reader.mPayload.GetSize() != static_cast<std::size_t>(last)) __builtin_trap();
      writer.Write(&reader);
    }
  }
  const std::vector<uint8_t> copy = readAll(out);
  if (copy.size() != consumed || consumed > size) __builtin_trap();
  if (consumed != 0 && std::memcmp(copy.data(), data, consumed) != 0) __builtin_trap();
  if (last == 0 && consumed != size) __builtin_trap();

  CPrintTime estimate;
  if (estimate.Open(in.c_str()) == 0) {
    uint32_t seconds = 0;
    estimate.Process(&seconds);
  }
  return 0;
}
