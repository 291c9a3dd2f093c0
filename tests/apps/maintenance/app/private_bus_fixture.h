// A private session bus for remote-control tests: dbus-daemon started once
// per test program (before Qt first reaches the session bus), stopped by
// PID, and dbus-send / dbus-monitor around it.
#pragma once

#include <sys/types.h>

#include <string>

namespace qvr::test {

// Starts the program's private session bus and points
// DBUS_SESSION_BUS_ADDRESS at it; later calls return the same address.
// Returns an empty text when dbus-daemon cannot run.
const std::string& privateSessionBus();

// Sends the remote-control signal with `object` through dbus-send.
// Returns whether dbus-send succeeded.
bool sendRemote(const std::string& object);

// Records every string argument of com.vantor.qvrmax signals on the bus.
class BusMonitor {
 public:
  BusMonitor();
  ~BusMonitor();
  BusMonitor(const BusMonitor&) = delete;
  BusMonitor& operator=(const BusMonitor&) = delete;
  bool running() const { return pid_ > 0; }
  // Returns how often `object` was seen so far.
  int count(const std::string& object) const;

 private:
  pid_t pid_ = -1;
  std::string path_;
};

// Starts `program` (this process's environment) with its output into
// `logPath`; returns its PID (-1 on failure).
pid_t startProcess(const std::string& program, const std::string& logPath);

}  // namespace qvr::test
