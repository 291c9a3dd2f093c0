// The printer emulator (qvr7m_emulator.py beside this file) as a test
// fixture: one process on one loopback address with its own temp state
// folder, driven through its admin socket and stopped by its PID.
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace qvr::test {

class PrinterEmulator {
 public:
  // Starts the emulator on address (a loopback address, see support/loopback.h) with the extra arguments
  // (e.g. "--snmp") and, when not empty, a scenario given as JSON text.
  // Waits up to 60 s for READY (a loaded machine starts Python slowly); check problem() afterwards.
  explicit PrinterEmulator(const std::string& address, std::vector<std::string> extraArgs = {},
                           const std::string& scenarioJson = "");
  // Stops it by its PID and removes the state folder; prints its output
  // when the running test has failed.
  ~PrinterEmulator();
  PrinterEmulator(const PrinterEmulator&) = delete;
  PrinterEmulator& operator=(const PrinterEmulator&) = delete;

  // "" while it runs.
  const std::string& problem() const { return problem_; }
  const std::string& address() const { return address_; }
  const std::string& stateDir() const { return dir_; }

  // One admin request; the reply object ({"ok": false, ...} when refused,
  // and when the admin socket cannot be reached).
  nlohmann::json admin(const nlohmann::json& request);
  // The request log records, oldest first.
  std::vector<nlohmann::json> log();
  void clearLog();
  // Adds a fault ({"channel", "kind", "code", "count", ...}); clears all.
  void addFault(const nlohmann::json& fault);
  void clearFaults();
  // The finished raw (9100) connections in order: {"connection", "path", "size"}.
  std::vector<nlohmann::json> raw();
  // What the emulator wrote on its standard output and error so far.
  std::string output() const;

 private:
  void stop();

  std::string address_;
  std::string dir_;
  std::string problem_;
  pid_t pid_ = -1;
  int stdin_ = -1;
};

}  // namespace qvr::test
