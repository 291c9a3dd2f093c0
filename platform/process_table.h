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

// Returns whether a process of that program name runs whose real user is the
// calling process's real user (same matching); nullopt when the process table
// cannot be read. The job-file viewer counts for its own user only.
std::optional<bool> ownProcessRunning(std::string_view name);

// Returns the id of the first process of that program name (same matching,
// any user), -1 when none runs, nullopt when the process table cannot be read.
std::optional<pid_t> processId(std::string_view name);

// Test seam: every look-up sees only the children of parent; 0 (the default)
// shows every process again. Tests of the viewer rule set it to their own id,
// so that a viewer running elsewhere on the machine does not count.
void limitProcessTableToChildrenOf(pid_t parent);

}  // namespace qvr::platform
