/*
 * Keeps one process-wide job id source as a relaxed atomic function pointer, starting at the
 * steady-clock reader; NextJobId calls whichever source SetJobIdSource last installed.
 */
#include "bidi/interface/job_id.h"

#include <atomic>
#include <chrono>

namespace QvBidi::detail {
namespace {

std::atomic<JobIdSource> source{&SteadyClockJobId};

}  // namespace

uint32_t SteadyClockJobId() {
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return JobIdFromNanoseconds(static_cast<uint64_t>(nanoseconds.count()));
}

uint32_t NextJobId() {
  return source.load(std::memory_order_relaxed)();
}

JobIdSource SetJobIdSource(JobIdSource replacement) {
  // A null replacement installs SteadyClockJobId, so NextJobId never calls a null pointer.
  return source.exchange(replacement ? replacement : &SteadyClockJobId);
}

}  // namespace QvBidi::detail
