/*
 * Runs programs with fork and exec, capturing their output in an unlinked temp file. On that it
 * builds a private CUPS daemon that a shell script starts and stops, whose queues lpadmin adds and
 * libcups lists. The constructor points CUPS_SERVER, HOME and the libcups server at the daemon's
 * socket, and the destructor resets them; these settings are process-wide. A loopback sink reads
 * back the files its printer emulator kept per connection, and CupsTest builds a daemon for each
 * test or skips.
 */
#include "cups/cupsd_fixture.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "emulator/emulator_fixture.h"

namespace qvr::test {
namespace fs = std::filesystem;

int runProgram(const std::vector<std::string>& argv, std::string* output) {
  char pattern[] = "/tmp/qvr-run-XXXXXX";
  // The file is unlinked at once, so it disappears when the last descriptor closes, even if the
  // test dies.
  const int capture = ::mkstemp(pattern);
  if (capture < 0) return -1;
  ::unlink(pattern);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(capture);
    return -1;
  }
  // In the child, stdin is /dev/null so nothing waits for input. Exit code 127 marks an exec
  // failure, which the parent returns like any other status.
  if (child == 0) {
    ::dup2(capture, STDOUT_FILENO);
    ::dup2(capture, STDERR_FILENO);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  // Retried on EINTR so a signal does not leave the child unreaped.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Parent and child share one file offset, which the child's writes left at the end, so the
  // parent rewinds before reading.
  if (output) {
    output->clear();
    ::lseek(capture, 0, SEEK_SET);
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(capture, buffer, sizeof buffer)) > 0) output->append(buffer, static_cast<std::size_t>(got));
  }
  ::close(capture);
  // Death by a signal returns -1, the same as a failure to start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CupsDaemon::CupsDaemon(std::vector<std::pair<std::string, std::string>> variables) {
  script_ = std::string(QVR7M_SOURCE_DIR) + "/tests/cups/cupsd.sh";
  // Missing root or a missing cupsd sets skipReason_ as well, so SetUp skips. Later failures set
  // only problem_, and the test fails instead.
  if (::geteuid() != 0) {
    skipReason_ = problem_ = "a private cupsd needs root";
    return;
  }
  if (::access("/usr/sbin/cupsd", X_OK) != 0 && runProgram({"sh", "-c", "command -v cupsd"}) != 0) {
    skipReason_ = problem_ = "cupsd is not installed";
    return;
  }
  char pattern[] = "/tmp/qvr-cupsd-XXXXXX";
  if (!::mkdtemp(pattern)) {
    problem_ = "no temp folder";
    return;
  }
  root_ = pattern;
  std::vector<std::string> argv = {"sh", script_, "start", root_};
  for (const auto& [name, value] : variables) argv.push_back(name + "=" + value);
  std::string output;
  if (runProgram(argv, &output) != 0) {
    problem_ = "cupsd.sh start failed: " + output;
    return;
  }
  // The PID is the script's output; atoi yields 0 when the output is not a number.
  pid_ = std::atoi(output.c_str());
  // libcups keeps its server and default connection per thread: point both
  // at the private daemon. Child programs read CUPS_SERVER.
  ::setenv("CUPS_SERVER", socketPath().c_str(), 1);
  ::setenv("HOME", root_.c_str(), 1);
  cupsSetServer(socketPath().c_str());
}

CupsDaemon::~CupsDaemon() {
  // The stop and the tree removal need root_, which is set once mkdtemp succeeds. The environment
  // is reset in every case.
  if (!root_.empty()) {
    runProgram({"sh", script_, "stop", root_});
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  ::unsetenv("CUPS_SERVER");
  cupsSetServer(nullptr);
}

std::string CupsDaemon::ppd(const std::string& nickName) {
  // The counter gives each call a new file name (test-1.ppd, then test-2.ppd). On failure the path
  // is still returned, so lpadmin reports the missing file.
  const std::string path = root_ + "/etc/test-" + std::to_string(++ppdCount_) + ".ppd";
  if (runProgram({"sh", script_, "ppd", nickName, path}) != 0) problem_ = "cannot write " + path;
  return path;
}

bool CupsDaemon::addQueue(const std::string& identifier, const std::string& deviceUri, const std::string& nickName,
                          const std::string& info) {
  std::vector<std::string> argv = {"lpadmin", "-p", identifier, "-E", "-v", deviceUri, "-P", ppd(nickName)};
  if (!info.empty()) {
    argv.push_back("-D");
    argv.push_back(info);
  }
  std::string output;
  if (runProgram(argv, &output) != 0) {
    problem_ = "lpadmin " + identifier + ": " + output;
    return false;
  }
  return true;
}

bool CupsDaemon::pauseQueue(const std::string& identifier) {
  std::string output;
  if (runProgram({"cupsdisable", identifier}, &output) != 0) {
    problem_ = "cupsdisable " + identifier + ": " + output;
    return false;
  }
  return true;
}

bool CupsDaemon::waitForJobs(std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Polls active jobs every 50 ms until none remain or the time runs out.
  while (std::chrono::steady_clock::now() < deadline) {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count, jobs);
    if (count == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

std::vector<std::pair<int, int>> CupsDaemon::jobStates(const std::string& identifier) {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, identifier.c_str(), 0, CUPS_WHICHJOBS_ALL);
  std::vector<std::pair<int, int>> states;
  for (int i = 0; i < count; ++i) states.emplace_back(jobs[i].id, jobs[i].state);
  cupsFreeJobs(count, jobs);
  // Pairs sort by job id first.
  std::sort(states.begin(), states.end());
  return states;
}

LoopbackSink::LoopbackSink(const std::string& address, uint16_t port) {
  // Any other port leaves printer_ null, so listening() is false, received() is empty and waitFor
  // returns false.
  if (port == 9100) printer_ = std::make_unique<PrinterEmulator>(address);
}

LoopbackSink::~LoopbackSink() = default;

bool LoopbackSink::listening() const {
  return printer_ && printer_->problem().empty();
}

std::vector<std::vector<uint8_t>> LoopbackSink::received() {
  std::vector<std::vector<uint8_t>> all;
  if (!listening()) return all;
  for (const auto& connection : printer_->raw()) {
    // A record without "path" opens "", which fails and adds an empty entry, so entries still line
    // up with connections.
    std::ifstream in(connection.value("path", ""), std::ios::binary);
    all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return all;
}

bool LoopbackSink::waitFor(std::size_t count, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The count is checked before the deadline, so a count already reached returns true even with a
  // zero timeout.
  while (listening()) {
    if (printer_->raw().size() >= count) return true;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

void CupsTest::SetUp() {
  daemon_ = std::make_unique<CupsDaemon>(variables());
  // Skips where the machine cannot host a daemon; any other problem fails the test.
  if (!daemon_->skipReason().empty()) GTEST_SKIP() << daemon_->skipReason();
  ASSERT_EQ(daemon_->problem(), "");
}

}  // namespace qvr::test
