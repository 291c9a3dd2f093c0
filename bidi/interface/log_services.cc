// The exported log services: a printer log file turned into history files.
#include "bidi/interface/log_services.h"

#include <new>

#include "bidi/interface/log_data.h"
#include "include/qvbidi.h"
#include "include/qvr7m_log.h"

namespace {

// No upper limit: the last second of the printer clock's range.
constexpr int64_t kEndOfClock = 32535244799;

bool named(const char* path) {
  return path && *path;
}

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
  // Close-on-exec: a host that starts programs must not hand them the log.
  qvr::log::LogChunkFile log{logPath ? std::fopen(logPath, "wbe") : nullptr};
  int result = QVLOG_ERR_LOG_FILE;
  if (log.file) {
    qvbidi_fetch_log(printer, qvr::log::writeLogChunk, &log, &error);
    // A file that could not take every chunk is reported ahead of the fetch:
    // then the full disk stopped the fetch, not the printer.
    const int written = qvr::log::closeLogChunkFile(log);
    result = written != 0 ? written : error.code != 0 ? QVLOG_ERR_FETCH : 0;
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
