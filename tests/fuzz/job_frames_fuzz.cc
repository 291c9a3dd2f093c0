// libFuzzer target: the sender's walk over the frames at the head of a job
// file, as QVR_SendFileModified does on any file a caller passes.
#include <unistd.h>

#include <cstdint>

#include "library/printing/job_frames.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The walk reads frame headers in one fixed chunk, whatever the file.
  qvr::fuzz::AllocationWatch watch(4096);
  const int fd = qvr::fuzz::memoryFile(data, size);
  const std::optional<uint64_t> end = qvr::findJobNameEnd(fd, size);
  ::close(fd);
  // The job name's frame ends inside the file, after a command header.
  if (end && (*end < 8 || *end > size))
    qvr::fuzz::fail("job name ends at %llu in a file of %zu bytes", static_cast<unsigned long long>(*end), size);
  return 0;
}
