#include "private_bus_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

// Passing environ lets every child inherit this process's current environment, including the
// DBUS_SESSION_BUS_ADDRESS that Bus exports, so dbus-send, dbus-monitor and started programs all
// reach the private bus.
extern char** environ;

namespace qvr::test {
namespace {

// Starts argv with stdout (and stderr) into `out`; returns the PID.
pid_t spawn(const std::vector<std::string>& argv, const std::string& out) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  // The file actions run in order: stdout is opened first (truncating an older file), then
  // duplicated onto stderr, so both streams land in `out`.
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // A failed spawn, for example when the tool is not installed, yields -1, which callers treat as
  // "not running".
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// PIDs of zero or below come from failed spawns and are skipped; waitpid reaps the child so it
// does not linger as a zombie.
void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

struct Bus {
  pid_t pid = -1;
  std::string folder;
  std::string address;

  Bus() {
    char pattern[] = "/tmp/qvr-bus-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder = pattern;
    std::string out = folder + "/address";
    pid = spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, out);
    // Polls up to 200 times 10 ms, about 2 s, and takes the address only once a full line ending
    // in a newline is in the file, so a half-written address is never exported.
    for (int i = 0; pid > 0 && i < 200 && address.empty(); ++i) {
      std::string text = readFile(out);
      if (auto end = text.find('\n'); end != std::string::npos) address = text.substr(0, end);
      if (address.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // On failure nothing is exported and the address stays empty, which the tests read as "skip".
    if (!address.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  }
  ~Bus() {
    stop(pid);
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
};

}  // namespace

const std::string& privateSessionBus() {
  // The function-local static starts the daemon on the first call only and stops it at program
  // exit through ~Bus.
  static Bus bus;
  return bus.address;
}

bool sendRemote(const std::string& object) {
  std::string log = "/dev/null";
  pid_t pid = spawn(
      {"dbus-send", "--session", "--type=signal", "/com/vantor/qvrmax", "com.vantor.qvrmax.mainte", "string:" + object},
      log);
  int status = 0;
  // True only if dbus-send started, was reaped and exited with status 0.
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

BusMonitor::BusMonitor() {
  char pattern[] = "/tmp/qvr-monitor-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) return;
  // mkstemp only reserves a unique name; the descriptor is closed and spawn reopens the path with
  // truncation for dbus-monitor's output.
  close(fd);
  path_ = pattern;
  pid_ = spawn({"dbus-monitor", "--session", "type='signal',interface='com.vantor.qvrmax'"}, path_);
  // The monitor is watching once it has said so on the bus (its own
  // NameAcquired signal is printed first).
  for (int i = 0; pid_ > 0 && i < 200 && readFile(path_).find("NameAcquired") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

BusMonitor::~BusMonitor() {
  stop(pid_);
  if (!path_.empty()) unlink(path_.c_str());
}

// The file is read afresh on each call, so counts grow as signals arrive. The closing quote in the
// pattern keeps "menu=1" from also counting a `string "menu=12"` line; each search resumes after
// the previous match.
int BusMonitor::count(const std::string& object) const {
  std::string text = readFile(path_);
  std::string line = "string \"" + object + "\"";
  int found = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++found;
  return found;
}

pid_t startProcess(const std::string& program, const std::string& logPath) {
  return spawn({program}, logPath);
}

}  // namespace qvr::test
