#include "platform/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

namespace qvr::platform {
namespace {

constexpr int kAttempts = 100;

// Returns a hidden name beside the final one that is unlikely to exist:
// ".<final name>.<six random letters or digits>".
std::string temporaryName(const std::string& path, std::mt19937& random) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::size_t slash = path.rfind('/');
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(0, nameAt) + "." + path.substr(nameAt) + ".";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

}  // namespace

ReplacementFile::ReplacementFile(std::string path, std::optional<mode_t> mode) : path_(std::move(path)) {
  if (path_.empty()) return;
  std::mt19937 random(std::random_device{}());
  for (int i = 0; i < kAttempts; ++i) {
    std::string temp = temporaryName(path_, random);
    // O_EXCL takes no existing file or link; with 0666 the system applies
    // the umask (and a folder's default ACL) as for any new file.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return;
    // A file system without modes keeps its own: nothing to mend there.
    if (mode) (void)::fchmod(fd, *mode);
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
      ::close(fd);
      ::unlink(temp.c_str());
      return;
    }
    temp_ = std::move(temp);
    return;
  }
}

ReplacementFile::~ReplacementFile() {
  discard();
}

bool ReplacementFile::commit() {
  if (file_ == nullptr) return false;
  bool whole = std::fflush(file_) == 0 && ::fsync(::fileno(file_)) == 0;
  whole = std::fclose(file_) == 0 && whole;
  file_ = nullptr;
  if (whole && ::rename(temp_.c_str(), path_.c_str()) == 0) {
    temp_.clear();
    return true;
  }
  discard();
  return false;
}

void ReplacementFile::discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

bool canCreateFileBeside(const std::string& path) {
  const ReplacementFile probe(path);
  return probe.file() != nullptr;
}

}  // namespace qvr::platform
