// Shared by the log tests: a temp folder, logs made by the Python generator
// in tests/fixtures/log/, time stamps from date(1) and the outside CSV reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qvr::test {

class LogFolder {
 public:
  LogFolder();
  ~LogFolder();
  LogFolder(const LogFolder&) = delete;
  LogFolder& operator=(const LogFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Writes the generator's scenario into the folder; its path.
  std::string generate(const std::string& scenario) const;

 private:
  std::filesystem::path path_;
};

// Standard output of a shell command; the test fails when it does not exit 0.
std::string runCommand(const std::string& command);
std::string readText(const std::string& path);
std::vector<std::string> readLines(const std::string& path);
// A printer clock as date(1) prints it in the current TZ: the oracle of the
// files' time stamps.
std::string dateStamp(int64_t since1970);
inline std::string clockStamp(int64_t clock) {
  return dateStamp(clock + 946684800);
}
// The file as Python's csv module reads it: "count|field|field..." per row.
std::vector<std::string> csvRows(const std::string& path);
// Open descriptors of this process.
size_t openDescriptors();

}  // namespace qvr::test
