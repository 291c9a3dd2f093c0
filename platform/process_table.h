// Look-up of running processes by program name in /proc.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace qvr::platform {

// Returns whether a process of that program name runs: names shorter than
// 15 bytes are matched against /proc/PID/comm, longer ones (comm keeps only
// 15) against the base name of argv[0] in /proc/PID/cmdline. nullopt when
// the process table cannot be read.
std::optional<bool> processRunning(std::string_view name);

// Returns the id of the first process of that program name (same matching),
// -1 when none runs, nullopt when the process table cannot be read.
std::optional<pid_t> processId(std::string_view name);

}  // namespace qvr::platform
