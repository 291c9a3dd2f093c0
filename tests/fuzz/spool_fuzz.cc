// libFuzzer target: the filter's spool loop on any spool image file, with or
// without its end marker. No writer holds the file's lock, so a file that
// ends early is final at once.
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "filter/spool_reader.h"
#include "tests/fuzz/checking_band_target.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// A narrow page lets the fuzzer meet the record width the reader demands.
constexpr int kPageWidth = 16;
constexpr int kPageHeight = 1500;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qvr::fuzz::AllocationWatch watch(std::size_t{kPageWidth} * qvr::filter::kBandLines * 4 + 4096);
  qvr::filter::SpoolSource source;
  source.path = qvr::fuzz::writeInput("1.tmp", data, size);
  source.owner = ::geteuid();
  source.openWait = std::chrono::milliseconds(0);
  source.poll = std::chrono::milliseconds(1);
  // Every band lies on the page, also of a record that runs past its end.
  qvr::fuzz::CheckingBandTarget target(kPageWidth, kPageHeight, 0, kPageHeight);
  const int code = qvr::filter::processSpool(source, target);
  qvr::fuzz::expectCode("processSpool", code, {0, 1, qvr::filter::kSpoolUnavailable, qvr::filter::kSpoolBadRecord});
  // A complete file is removed after reading; nothing else may be.
  if (code >= 0 && ::access(source.path.c_str(), F_OK) == 0) qvr::fuzz::fail("a complete spool file was left behind");
  ::unlink(source.path.c_str());
  return 0;
}
