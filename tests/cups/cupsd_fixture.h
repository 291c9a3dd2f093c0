// A private CUPS scheduler for tests, run through cupsd.sh beside this file:
// its own tree in a temp folder, a unix socket, queues added with lpadmin,
// stopped by its PID. And a loopback sink that receives what a socket://
// queue would send to a printer.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qvr::test {

// Runs a program (argv[0] looked up in PATH) and waits for it. Returns its
// exit status (-1 when it could not run); output, when given, receives its
// standard output and error.
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

class CupsDaemon {
 public:
  // Starts the daemon; variables become SetEnv lines for filters. Check
  // problem() afterwards: empty when it runs.
  explicit CupsDaemon(std::vector<std::pair<std::string, std::string>> variables = {});
  // Stops the daemon by its PID, removes the tree and points libcups back at
  // the system's scheduler.
  ~CupsDaemon();
  CupsDaemon(const CupsDaemon&) = delete;
  CupsDaemon& operator=(const CupsDaemon&) = delete;

  // Returns why the daemon is not running ("" when it is); skipReason() is
  // non-empty when the machine cannot run one at all (not root, no cupsd).
  const std::string& problem() const { return problem_; }
  const std::string& skipReason() const { return skipReason_; }
  // Returns the tree's folder (root-owned, 0755); out/ in it is writable by
  // all.
  const std::string& root() const { return root_; }
  std::string socketPath() const { return root_ + "/run/cups.sock"; }

  // Returns the path of a minimal PPD with that *NickName, written once.
  std::string ppd(const std::string& nickName);
  // Adds and enables a queue; info becomes printer-info when not empty.
  // Returns false (with lpadmin's words in problem()) on failure.
  bool addQueue(const std::string& identifier, const std::string& deviceUri, const std::string& nickName,
                const std::string& info = "");
  // Stops a queue (cupsdisable): its state reasons then hold "paused".
  bool pauseQueue(const std::string& identifier);
  // Waits until the scheduler has no pending or processing job. Returns false
  // on time-out.
  bool waitForJobs(std::chrono::seconds timeout = std::chrono::seconds(30));
  // Returns {job id, IPP job state} of every job of the queue, oldest first.
  std::vector<std::pair<int, int>> jobStates(const std::string& identifier);

 private:
  std::string root_;
  std::string script_;
  std::string problem_;
  std::string skipReason_;
  int pid_ = -1;
  int ppdCount_ = 0;
};

class PrinterEmulator;

// The printer end of a queue "socket://" + loopback(N) (9100 is the socket
// backend's port): a printer emulator on that address, whose raw listener
// keeps the bytes of each connection. Add "?snmp=false" to such a URI:
// otherwise the backend spends seconds per job asking for its page counter.
class LoopbackSink {
 public:
  // port: only the emulator's raw port 9100 can be served.
  explicit LoopbackSink(const std::string& address, uint16_t port = 9100);
  ~LoopbackSink();
  LoopbackSink(const LoopbackSink&) = delete;
  LoopbackSink& operator=(const LoopbackSink&) = delete;

  bool listening() const;
  // Returns the bytes of every finished connection so far, in order.
  std::vector<std::vector<uint8_t>> received();
  // Waits until count connections have finished; false on time-out.
  bool waitFor(std::size_t count, std::chrono::seconds timeout = std::chrono::seconds(30));

 private:
  std::unique_ptr<PrinterEmulator> printer_;
};

// Test base: starts a private cupsd per test, or skips the test where none
// can run.
class CupsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override { daemon_.reset(); }
  // Variables each filter sees; override to add more.
  virtual std::vector<std::pair<std::string, std::string>> variables() const { return {}; }

  std::unique_ptr<CupsDaemon> daemon_;
};

}  // namespace qvr::test
