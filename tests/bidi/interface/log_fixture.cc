/*
 * Carries out the helpers the log tests share. LogFolder makes a unique folder under the system
 * temp directory with mkdtemp, removes the whole tree when destroyed, and fills it by running the
 * Python generator once per scenario. runCommand is the one way out to the shell: generate,
 * dateStamp and csvRows all pass through it, so a command that exits nonzero fails the current
 * test but still hands back whatever it printed.
 */
#include "log_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace qvr::test {

LogFolder::LogFolder() {
  // mkdtemp replaces the Xs in the string's own buffer, so pattern holds the made path afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "qvr-log-XXXXXX").string();
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
  path_ = pattern;
}

LogFolder::~LogFolder() {
  std::error_code ignored;
  // The error_code form keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

std::string LogFolder::generate(const std::string& scenario) const {
  const std::string out = file(scenario + ".log");
  runCommand("python3 -B " QVR7M_SOURCE_DIR "/tests/fixtures/log/gen_log.py " + scenario + " '" + out + "'");
  return out;
}

std::string runCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return output;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return output;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(readText(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string dateStamp(int64_t since1970) {
  // date(1) ends its output with a newline, which the stamp must not carry.
  std::string out = runCommand("date -d @" + std::to_string(since1970) + " '+%d/%m/%Y %H:%M:%S'");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::vector<std::string> csvRows(const std::string& path) {
  std::vector<std::string> rows;
  std::istringstream in(runCommand("python3 -B " QVR7M_SOURCE_DIR "/tests/fixtures/log/read_csv.py '" + path + "'"));
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

size_t openDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

}  // namespace qvr::test
