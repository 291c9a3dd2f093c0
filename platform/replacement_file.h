// A file written under a temporary name beside its final one and put in its
// place only once it is whole: a failure leaves an earlier file at the final
// name as it was, and no temporary file stays behind.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>

namespace qvr::platform {

class ReplacementFile {
 public:
  // Creates a new, empty temporary file in the folder of `path`, with the
  // mode a new file gets there (0666 less the umask), or with `mode` when one
  // is given (the mode of the file it is to replace). file() is null when
  // that failed. `path` itself is not touched.
  explicit ReplacementFile(std::string path, std::optional<mode_t> mode = std::nullopt);
  // Removes the temporary file unless it was committed.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // The open temporary file; the caller writes to it but never closes it.
  std::FILE* file() const { return file_; }
  const std::string& temporaryPath() const { return temp_; }

  // Flushes, syncs and closes the temporary file and renames it over the
  // final path. Returns whether all of it worked; on false the temporary
  // file is gone and the final path is as it was.
  bool commit();

 private:
  void discard();

  std::string path_;
  std::string temp_;
  std::FILE* file_ = nullptr;
};

// Returns whether a new file can be created in the folder of `path`, by
// creating a temporary one there and removing it again: `path` is not
// touched and no file is left.
bool canCreateFileBeside(const std::string& path);

}  // namespace qvr::platform
