// The exported log services: a printer log file turned into history files.
#include "bidi/interface/log_services.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <optional>
#include <string>

#include "bidi/interface/log_data.h"
#include "include/qvbidi.h"
#include "include/qvr7m_log.h"
#include "platform/replacement_file.h"

namespace {

// No upper limit: the last second of the printer clock's range.
constexpr int64_t kEndOfClock = 32535244799;

bool named(const char* path) {
  return path && *path;
}

// Whether path, or a symbolic link on the way to what it names, lies under
// /proc: /dev/stdout and /proc/self/fd/N name an open descriptor, which is
// written in place whatever file it has open.
bool namesADescriptor(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < 40; ++hop) {
    if (at.rfind("/proc/", 0) == 0) return true;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
    if (n <= 0) return false;
    const std::string link(target, static_cast<size_t>(n));
    const size_t slash = at.rfind('/');
    at = link.front() == '/' || slash == std::string::npos ? link : at.substr(0, slash + 1) + link;
  }
  return false;
}

// Where the log goes. An existing regular file (a symbolic link followed to
// it) is replaced only by a whole log: the chunks go to a temporary file
// beside it, renamed over it on success. Anything else is written in place:
// a new file keeps what arrived, and a device or FIFO must never be replaced.
class LogOutput {
 public:
  ~LogOutput() {
    // The replacement file closes its own file.
    if (log.file && !replacement_) std::fclose(log.file);
  }

  // Opens the output for path; false when it (or the temporary file beside
  // it) cannot be created.
  bool open(const char* path) {
    if (!path) return false;
    struct stat existing {};
    if (::stat(path, &existing) == 0 && S_ISREG(existing.st_mode) && !namesADescriptor(path)) {
      // Replacing a file the caller could not write would bypass its mode.
      char real[PATH_MAX];
      if (::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0 || !::realpath(path, real)) return false;
      replacement_.emplace(real, existing.st_mode & 07777);
      log.file = replacement_->file();
      return log.file != nullptr;
    }
    // Close-on-exec: a host that starts programs must not hand them the log.
    log.file = std::fopen(path, "wbe");
    return log.file != nullptr;
  }

  // Closes the output. With the whole log in a temporary file, renames it
  // over the old one. Returns 0 or -2502 (a write, the close or the rename
  // failed); a failed or partial log leaves the old file as it was.
  int finish(bool whole) {
    if (!replacement_) return qvr::log::closeLogChunkFile(log);
    const bool written = log.file && !log.failed && std::fflush(log.file) == 0 && !std::ferror(log.file);
    log.file = nullptr;
    if (!written) return QVLOG_ERR_LOG_FILE;
    if (!whole) return 0;  // the temporary file goes with the replacement
    return replacement_->commit() ? 0 : QVLOG_ERR_LOG_FILE;
  }

  qvr::log::LogChunkFile log;

 private:
  std::optional<qvr::platform::ReplacementFile> replacement_;  // replacing an existing file
};

}  // namespace

namespace qvr::log {

bool writeLogChunk(void* user, const uint8_t* data, size_t size) {
  auto* log = static_cast<LogChunkFile*>(user);
  if (log->failed) return false;
  if (size > 0 && std::fwrite(data, 1, size, log->file) != size) log->failed = true;
  return !log->failed;
}

int closeLogChunkFile(LogChunkFile& log) {
  if (!log.file) return QVLOG_ERR_LOG_FILE;
  const bool written = !log.failed && std::fflush(log.file) == 0 && !std::ferror(log.file);
  const bool closed = std::fclose(log.file) == 0;
  log.file = nullptr;
  return written && closed ? 0 : QVLOG_ERR_LOG_FILE;
}

}  // namespace qvr::log

extern "C" int QVGetLog(const char* queueName, const char* logPath) {
  qvbidi_error_tag error{};
  qvbidi_printer_tag* printer = qvbidi_open_printer(queueName, &error);
  if (!printer || error.code != 0) {
    qvbidi_close_printer(printer);
    return QVLOG_ERR_OPEN_PRINTER;
  }
  int result = QVLOG_ERR_LOG_FILE;
  try {
    LogOutput output;
    if (output.open(logPath)) {
      qvbidi_fetch_log(printer, qvr::log::writeLogChunk, &output.log, &error);
      // A file that could not take every chunk is reported ahead of the
      // fetch: then the full disk stopped the fetch, not the printer.
      const int written = output.finish(error.code == 0);
      result = written != 0 ? written : error.code != 0 ? QVLOG_ERR_FETCH : 0;
    }
  } catch (...) {
    // Out of memory for the path texts: the output could not be made.
  }
  qvbidi_close_printer(printer);
  return result;
}

extern "C" int QVPickLog(const char* logPath, const char* printPath, const char* operPath, const char* maintPath,
                         int64_t from, int64_t to) {
  int step = QVLOG_ERR_OPEN_LOG;
  try {
    CLogData log;
    if (!log.openFile(logPath)) return QVLOG_ERR_OPEN_LOG;
    step = QVLOG_ERR_NO_RECORD;
    if (!log.countEdge()) return QVLOG_ERR_NO_RECORD;
    if (to == 0) to = kEndOfClock;
    step = QVLOG_ERR_PRINT_HISTORY;
    if (named(printPath) && !log.writePrint(printPath, from, to)) return QVLOG_ERR_PRINT_HISTORY;
    step = QVLOG_ERR_OPER_HISTORY;
    if (named(operPath) && !log.writeOper(operPath, from, to)) return QVLOG_ERR_OPER_HISTORY;
    step = QVLOG_ERR_MAINT_HISTORY;
    if (named(maintPath) && !log.writeMaint(maintPath, from, to)) return QVLOG_ERR_MAINT_HISTORY;
    log.closeFile();
    return 0;
  } catch (...) {
    // Out of memory: the step that could not finish answers for it.
    return step;
  }
}
