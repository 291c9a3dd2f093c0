// The job file of a file-output queue: created in the cache folder, handed
// over to the job-file viewer by its 0777 mode once complete.
#pragma once

#include <cstdio>
#include <string>

namespace qvr::filter {

// Longest job file path the viewer accepts.
inline constexpr std::size_t kMaxJobPath = 259;

// Returns the job file path, cache folder + job id + ".zeq7", or "" when the
// job id is not a plain decimal number or the path is too long (the id comes
// from the command line and becomes part of a path).
std::string jobFilePath(const std::string& cacheFolder, const char* jobId);

// Creates the cache folder with mode 0777 when missing (set again after
// creation so the file-creation mask cannot narrow it; not sticky: the
// viewer deletes files other users left). Returns false when it is missing
// and cannot be made.
bool ensureCacheFolder(const std::string& folder);

// One job file, removed again unless it was handed over.
class JobFile {
 public:
  JobFile() = default;
  ~JobFile();
  JobFile(const JobFile&) = delete;
  JobFile& operator=(const JobFile&) = delete;

  // Removes a stale entry of that name (a fresh scheduler restarts its job
  // ids) and creates the file exclusively, never through a link, mode 0644.
  // Returns false (errno set) on failure.
  bool create(const std::string& path);
  // The stream the job data go to; owned by this object.
  FILE* stream() const { return stream_; }
  const std::string& path() const { return path_; }
  // Flushes, sets 0777 on the open file and closes it. Returns false (the
  // file is removed) when any step fails.
  bool handOver();
  // Closes and removes the file (a failed or cancelled job).
  void discard();

 private:
  FILE* stream_ = nullptr;
  std::string path_;
};

}  // namespace qvr::filter
