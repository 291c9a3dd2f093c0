// libFuzzer target: any bytes as a printer log file through the log reader
// and the three history writers. The reader never reads outside a record or
// the file, gathers no more records than the file can hold, and the writers
// succeed on a writable folder whatever the records say.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "bidi/interface/log_data.h"
#include "fuzz_support.h"

namespace {

// The smallest record: the 4-byte marker and one byte of a header cut by the
// end of the file. One record lists at most two things (a print start is a
// job's print and an operation).
constexpr std::size_t kSmallestRecord = 5;

// True when the file starts with the header line.
bool startsWithHeader(const std::string& path, const char* header) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char line[512] = {};
  const bool ok = std::fgets(line, sizeof line, f) != nullptr && std::string(line) == std::string(header) + "\n";
  std::fclose(f);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using qvr::fuzz::fail;
  const std::string log = qvr::fuzz::writeInput("printer.log", data, size);
  const std::string& folder = qvr::fuzz::workFolder();
  const std::string prints = folder + "p.csv", opers = folder + "o.csv", maint = folder + "m.csv";

  // Records are kept by value: memory grows with the records, never with a
  // length the log claims.
  qvr::fuzz::AllocationWatch watch((1u << 20) + 64 * size);
  CLogData reader;
  if (!reader.openFile(log.c_str())) fail("cannot open the input file");
  const bool any = reader.countEdge();
  const std::size_t records =
      reader.jobs().size() + reader.prints().size() + reader.operations().size() + reader.maintenance().size();
  if (records > 2 * (size / kSmallestRecord)) fail("%zu records from %zu bytes", records, size);
  if (!any && records != 0) fail("records gathered but none read");

  constexpr int64_t all = std::numeric_limits<int64_t>::max();
  if (!reader.writePrint(prints.c_str(), -all, all)) fail("writePrint failed");
  if (!reader.writeOper(opers.c_str(), -all, all)) fail("writeOper failed");
  if (!reader.writeMaint(maint.c_str(), -all, all)) fail("writeMaint failed");
  if (!startsWithHeader(opers, "#clock,status,parameter") ||
      !startsWithHeader(maint, "#clock,status,parameter1,parameter2")) {
    fail("a history file does not start with its header");
  }
  reader.closeFile();
  return 0;
}
