// The id written into every request job: the steady clock in 10 ms ticks,
// wrapped below 2^32 - 1. Tests replace the clock read to fix the id.
#pragma once

#include <cstdint>

namespace QvBidi::detail {

inline constexpr uint64_t kNanosecondsPerJobIdTick = 10'000'000;
inline constexpr uint64_t kJobIdModulus = 4'294'967'295u;  // 2^32 - 1: the id never reaches it

// The id for a count of 10 ms ticks.
constexpr uint32_t JobIdFromTicks(uint64_t ticks) {
  return static_cast<uint32_t>(ticks % kJobIdModulus);
}

// The id for a steady-clock reading in nanoseconds.
constexpr uint32_t JobIdFromNanoseconds(uint64_t nanoseconds) {
  return JobIdFromTicks(nanoseconds / kNanosecondsPerJobIdTick);
}

// What the facade calls for each operation's id.
using JobIdSource = uint32_t (*)();

// The id from std::chrono::steady_clock now.
uint32_t SteadyClockJobId();

// The current source; SteadyClockJobId unless a test set another.
uint32_t NextJobId();

// Replaces the source (nullptr restores the steady clock) and returns the
// previous one. For tests.
JobIdSource SetJobIdSource(JobIdSource source);

}  // namespace QvBidi::detail
