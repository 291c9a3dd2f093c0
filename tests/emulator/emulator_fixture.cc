/*
 * Runs the Python printer emulator as a child process and lets a test drive it. The constructor
 * makes a temp folder and writes the optional scenario there. It then forks the child with its
 * standard input on a pipe and its output in output.txt, and polls that file for READY. problem()
 * reports any failure. admin() sends one JSON line over the Unix socket in the state folder and
 * reads one line back; log, clearLog, addFault, clearFaults and raw wrap it. The destructor stops
 * the child, prints its output when the test failed, and removes the folder.
 */
#include "emulator/emulator_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace qvr::test {

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

PrinterEmulator::PrinterEmulator(const std::string& address, std::vector<std::string> extraArgs,
                                 const std::string& scenarioJson)
    : address_(address) {
  // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's name.
  char pattern[] = "/tmp/qvr7m-emulator-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    problem_ = "no temp folder";
    return;
  }
  dir_ = pattern;
  std::vector<std::string> args = {"python3", std::string(QVR7M_SOURCE_DIR) + "/tests/emulator/qvr7m_emulator.py",
                                   "--addr",  address,
                                   "--state", dir_ + "/state"};
  if (!scenarioJson.empty()) {
    std::ofstream(dir_ + "/scenario.json") << scenarioJson;
    args.push_back("--scenario");
    args.push_back(dir_ + "/scenario.json");
  }
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());

  int input[2];
  // O_CLOEXEC keeps the parent's write end out of the child. dup2 clears the flag on descriptor 0,
  // so the read end still reaches the emulator as its standard input.
  if (pipe2(input, O_CLOEXEC) != 0) {
    problem_ = "no pipe";
    return;
  }
  const std::string outPath = dir_ + "/output.txt";
  pid_ = fork();
  if (pid_ == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(input[0], 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Exit status 127 marks a failed execvp. The parent's poll then sees the exit and reports it
    // with whatever output exists.
    _exit(127);
  }
  // The read end belongs to the child alone. The write end is kept even when fork failed, so
  // stop() closes it either way.
  close(input[0]);
  stdin_ = input[1];
  if (pid_ < 0) {
    problem_ = "fork failed";
    return;
  }
  // Polls every 20 ms for "READY " (with the space) in the captured output. It gives up after 60 s
  // and leaves the child running for stop() to end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (readFile(outPath).find("READY ") != std::string::npos) return;
    int status = 0;
    // An early exit is reaped here and pid_ cleared, so stop() does not signal a PID that may be
    // reused.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      problem_ = "emulator exited: " + readFile(outPath);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  problem_ = "emulator not ready after 60 s: " + readFile(outPath);
}

PrinterEmulator::~PrinterEmulator() {
  stop();
  // HasFailure looks at the currently running test, so the output dump appears only for failing
  // tests.
  if (::testing::Test::HasFailure() && !dir_.empty()) {
    std::cerr << "---- printer emulator " << address_ << " ----\n" << output() << "---- end ----\n";
  }
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

void PrinterEmulator::stop() {
  // Closing the write end gives the emulator end of file on its standard input before any signal
  // is sent.
  if (stdin_ >= 0) close(stdin_);
  stdin_ = -1;
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  // A grace of 250 polls of 20 ms, about 5 s, after SIGTERM before SIGKILL; the final blocking
  // waitpid reaps the killed child.
  for (int i = 0; i < 250; ++i) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string PrinterEmulator::output() const {
  return dir_.empty() ? "" : readFile(dir_ + "/output.txt");
}

nlohmann::json PrinterEmulator::admin(const nlohmann::json& request) {
  const std::string path = dir_ + "/state/admin.sock";
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // addr was zero-initialised and at most size - 1 bytes are copied, so sun_path stays terminated
  // even for a long state path.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) close(fd);
    return {{"ok", false}, {"error", "admin socket not reachable"}};
  }
  const std::string line = request.dump() + "\n";
  std::size_t sent = 0;
  while (sent < line.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the test binary.
    const ssize_t n = send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string reply;
  char buffer[65536];
  // The reply is one line: reading stops at the first newline, or when the peer closes or errors.
  while (reply.find('\n') == std::string::npos) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  // Parsing without exceptions: an empty or cut-off reply becomes a discarded value, reported as
  // an ok-false object.
  const auto parsed = nlohmann::json::parse(reply, nullptr, false);
  if (parsed.is_discarded()) return {{"ok", false}, {"error", "no admin reply"}};
  return parsed;
}

std::vector<nlohmann::json> PrinterEmulator::log() {
  const auto reply = admin({{"op", "log"}});
  // An error reply has no "records" field, so the empty default is returned.
  return reply.value("records", std::vector<nlohmann::json>{});
}

void PrinterEmulator::clearLog() {
  admin({{"op", "log"}, {"clear", true}});
}

void PrinterEmulator::addFault(const nlohmann::json& fault) {
  const auto reply = admin({{"op", "fault"}, {"add", fault}});
  // A refused fault fails the current test and prints the whole reply.
  EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
}

void PrinterEmulator::clearFaults() {
  admin({{"op", "fault"}, {"clear", true}});
}

std::vector<nlohmann::json> PrinterEmulator::raw() {
  return admin({{"op", "raw"}}).value("raw", std::vector<nlohmann::json>{});
}

}  // namespace qvr::test
