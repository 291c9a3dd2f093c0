// Opening a printer handle, and the parts of the close that a failed open
// shares. Kept apart from the band and close functions: the raster filter
// links this file with band and close functions of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "library/printing/print_submission.h"
#include "library/printing/printer_handle.h"
#include "library/printing/spool_file.h"
#include "pipeline/colour/trans_file.h"
#include "pipeline/image_process.h"
#include "pipeline/jobdata/job_sink.h"
#include "platform/folders.h"
#include "platform/process_table.h"
#include "qvr7m_image_process.h"

namespace qvr {
namespace {

constexpr int kOpenCreate = QV_ERR_OPEN_CREATE;
constexpr int kOpenHandle = QV_ERR_OPEN_HANDLE;
constexpr int kOpenSink = QV_ERR_OPEN_SINK;
constexpr int kOpenViewer = QV_ERR_OPEN_VIEWER;
constexpr int kCloseUnfinished = QV_ERR_CLOSE_UNFINISHED;
constexpr int kCloseHandle = QV_ERR_CLOSE_HANDLE;

constexpr const char* kViewerName = "QVR7mFileViewer";
constexpr const char* kFileOutputMark = "FileOutput";

// Copies text into a 260-byte path field; false when it does not fit.
bool setPath(char (&field)[260], const std::string& text) {
  if (text.size() >= sizeof field) return false;
  std::memcpy(field, text.c_str(), text.size() + 1);
  return true;
}

std::string textOf(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

// Owns a handle under construction: a failed open releases everything.
struct HandleGuard {
  _PRINTER_PARAM* h;
  explicit HandleGuard(_PRINTER_PARAM* handle) : h(handle) {}
  ~HandleGuard() {
    if (!h) return;
    if (h->mode == PrinterMode::kSpool && h->spoolFd >= 0) {
      ::unlink(h->spoolPath);
      ::close(h->spoolFd);
    }
    delete h;
  }
  _PRINTER_PARAM* release() {
    _PRINTER_PARAM* out = h;
    h = nullptr;
    return out;
  }
};

_PRINTER_PARAM* newHandle() {
  auto* h = new _PRINTER_PARAM{};
  h->spoolFd = -1;
  return h;
}

// Normalises the record and derives the page and the pipeline parameters.
void prepare(_PRINTER_PARAM* h, _QVR7M_OPTION& option, bool toFile, PRINT_INFO& print, OUTPUT_INFO& output) {
  QVR7m_ModifyOption(&option);
  print = QVR7m_OptionToPrintInfo(option);
  output = QVR7m_OptionToOutputInfo(toFile ? 1 : 0, option);
  h->whiteInk = option.inkMode != 0 ? 1 : 0;
  h->pageWidth = static_cast<uint32_t>(print.platenWidth);
  h->pageHeight = static_cast<uint32_t>(print.platenHeight);
  h->nextLine = 0;
}

// Creates the sink, the pipeline and (trans mode 1) the trans-file writer on
// out. Returns 0, or the failing code after the parts made were closed as
// the close does.
int startPipeline(_PRINTER_PARAM* h, FILE* out, const _QVR7M_OPTION& option, const PRINT_INFO& print,
                  const OUTPUT_INFO& output) {
  SENDDATA_PARAM* sink = OpenSendDataParam(out);
  if (!isHandle(sink)) return kOpenSink;
  h->sendData = sink;
  int32_t err = 0;
  _IMG_PROCESS_PARAM* pipeline =
      OpenZEImgProcessParam(static_cast<int32_t>(h->pageWidth), print, output, sink, ZESendData, &err);
  if (isHandle(pipeline)) h->imgProcess = pipeline;
  int result = isHandle(pipeline) ? err : (err < 0 ? err : kOpenCreate);
  if (result >= 0 && option.transMode == 1) {
    int transErr = 0;
    void* writer = OpenZEMakeTransFileParam(pipeline, static_cast<int>(h->pageWidth), 1, option.pageSize, &transErr);
    if (isHandle(writer)) h->transFile = writer;
    result = isHandle(writer) ? transErr : (transErr < 0 ? transErr : kOpenCreate);
  }
  if (result < 0) {
    if (h->imgProcess) {
      closePipelineParts(h);
    } else {
      // The pipeline never came: only the sink is there to close.
      CloseZESendDataParam(h->sendData);
      h->sendData = nullptr;
    }
    return result;
  }
  return 0;
}

// Spool mode: the spool image file, created and locked, and its print job.
int openSpool(_PRINTER_PARAM* h, const char* printerName, const _QVR7M_OPTION& option) {
  const std::string cache = platform::cacheFolder();
  if (!ensureSharedFolder(cache)) return kOpenCreate;
  const time_t now = std::time(nullptr);
  removeOldFiles(cache, ".tmp", now - kSpoolMaxAge);
  const NumberedFile file = createSpoolFile(cache, static_cast<uint32_t>(now));
  if (file.fd < 0) return kOpenCreate;
  h->spoolFd = file.fd;
  setPath(h->spoolPath, file.path);
  h->jobId = file.number;
  // The job is created here and now so that a refused job reaches the
  // caller; the guard then removes the spool image file.
  return submitSpoolJob(printerName, h->jobId, option);
}

// Opens the caller's output path for a new job without changing it: its
// bytes and mode stay until the open has succeeded (commitJobFile). *created
// tells whether this call made the file. A regular file whose mode this
// process cannot change (someone else's) is refused here, untouched.
// Returns the descriptor, or -1.
int openOutputPath(const char* path, bool* created) {
  *created = false;
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    *created = fd >= 0;
    // Made meanwhile, or a link to a file still to come: as before.
    if (fd < 0 && errno == EEXIST) fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  }
  if (fd < 0) return -1;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  // Setting the mode it has changes nothing but tells whether the mode can
  // be changed at all.
  if (ok && S_ISREG(st.st_mode)) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
  if (!ok) {
    ::close(fd);
    if (*created) ::unlink(path);
    *created = false;
    return -1;
  }
  return fd;
}

// Own-file mode: the job file the pipeline writes. A "FileOutput" printer's
// file goes to the cache folder under a fresh number, owner-only until the
// close hands it over. *created tells whether the caller's output path was
// made here.
int openJobFile(_PRINTER_PARAM* h, const _QVR7M_OPTION& option, bool fileOutputPrinter, bool* created) {
  const std::string given = textOf(option.outputPath, sizeof option.outputPath);
  int fd = -1;
  *created = false;
  if (!given.empty()) {
    setPath(h->outputPath, given);
    fd = openOutputPath(h->outputPath, created);
  } else if (fileOutputPrinter) {
    const std::string cache = platform::cacheFolder();
    if (!ensureSharedFolder(cache)) return kOpenCreate;
    const NumberedFile file = createNumberedFile(cache, static_cast<uint32_t>(std::time(nullptr)), ".zeq7", 0600);
    fd = file.fd;
    if (fd >= 0) {
      setPath(h->outputPath, file.path);
      h->jobId = file.number;
      h->removeOnFailure = true;
    }
  }
  if (fd < 0) return kOpenCreate;
  h->stream = ::fdopen(fd, "wb");
  if (!h->stream) {
    ::close(fd);
    if (h->removeOnFailure || *created) ::unlink(h->outputPath);
    *created = false;
    return kOpenCreate;
  }
  return 0;
}

// What the pipeline writes while it opens, held in memory: the job file is
// not touched before everything has opened.
struct HeldOutput {
  char* data = nullptr;
  std::size_t size = 0;
  FILE* stream = nullptr;
  HeldOutput() : stream(::open_memstream(&data, &size)) {}
  ~HeldOutput() {
    if (stream) std::fclose(stream);
    std::free(data);
  }
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;
};

// The open has succeeded: a regular job file loses its execute bits (it must
// not go on saying "complete" while the new job is written) and its old
// bytes, then takes what the pipeline wrote so far and everything after it.
// Returns 0 or -1403; on failure the sink still writes into held.
int commitJobFile(_PRINTER_PARAM* h, HeldOutput& held) {
  const int fd = ::fileno(h->stream);
  struct stat st;
  if (::fstat(fd, &st) != 0) return kOpenCreate;
  if (S_ISREG(st.st_mode) && (::fchmod(fd, st.st_mode & 0666) != 0 || ::ftruncate(fd, 0) != 0)) return kOpenCreate;
  if (std::fflush(held.stream) != 0) return kOpenCreate;
  if (held.size > 0 && std::fwrite(held.data, 1, held.size, h->stream) != held.size) return kOpenCreate;
  h->sendData->output = h->stream;
  return 0;
}

// Closes the job file of an open that failed; a file the open made goes.
void dropJobFile(_PRINTER_PARAM* h, bool created) {
  finishJobFile(h, false);
  if (created) ::unlink(h->outputPath);
}

int openPrinter(_PRINTER_PARAM** out, const char* printerName, _QVR7M_OPTION option) {
  if (!out) return kOpenHandle;
  if (const int rc = QVR7m_CheckOption(0, option); rc < 0) return rc;
  FixJobName(&option);
  HandleGuard guard(newHandle());
  _PRINTER_PARAM* h = guard.h;
  const bool fileOutputPrinter = printerName && std::strstr(printerName, kFileOutputMark) != nullptr;
  PRINT_INFO print;
  OUTPUT_INFO output;
  prepare(h, option, fileOutputPrinter, print, output);

  if (option.outputPath[0] == '\0' && !fileOutputPrinter) {
    h->mode = PrinterMode::kSpool;
    if (const int rc = openSpool(h, printerName, option); rc < 0) return rc;
    *out = guard.release();
    return 0;
  }
  h->mode = PrinterMode::kOwnFile;
  // Only a viewer of the caller's own user counts (GetProcessID sees every
  // user's processes); an unreadable process table counts as none.
  if (option.outputPath[0] == '\0' && platform::ownProcessRunning(kViewerName) != true) return kOpenViewer;
  bool created = false;
  if (const int rc = openJobFile(h, option, fileOutputPrinter, &created); rc < 0) return rc;
  HeldOutput held;
  if (!held.stream) {
    dropJobFile(h, created);
    return kOpenCreate;
  }
  if (const int rc = startPipeline(h, held.stream, option, print, output); rc < 0) {
    dropJobFile(h, created);
    return rc;
  }
  if (const int rc = commitJobFile(h, held); rc < 0) {
    closePipelineParts(h);
    dropJobFile(h, created);
    return rc;
  }
  *out = guard.release();
  return 0;
}

int openPrinterFile(_PRINTER_PARAM** out, FILE* stream, _QVR7M_OPTION option) {
  if (!stream) return kOpenCreate;
  if (!out) return kOpenHandle;
  if (const int rc = QVR7m_CheckOption(0, option); rc < 0) return rc;
  HandleGuard guard(newHandle());
  _PRINTER_PARAM* h = guard.h;
  h->mode = PrinterMode::kStream;
  PRINT_INFO print;
  OUTPUT_INFO output;
  prepare(h, option, stream != stdout, print, output);
  if (const int rc = startPipeline(h, stream, option, print, output); rc < 0) return rc;
  *out = guard.release();
  return 0;
}

}  // namespace

int closePipelineParts(_PRINTER_PARAM* h) {
  int result = 0;
  auto keep = [&result](int rc) {
    if (rc < 0) result = rc;
  };
  if (isHandle(h->transFile)) keep(CloseZEMakeTransFileParam(h->transFile));
  h->transFile = nullptr;
  if (!isHandle(h->imgProcess)) return kCloseHandle;
  keep(ZEEndPage(h->imgProcess, 0));
  keep(CloseZEImgProcessParam(h->imgProcess));
  h->imgProcess = nullptr;
  keep(CloseZESendDataParam(h->sendData));
  h->sendData = nullptr;
  return result;
}

int finishJobFile(_PRINTER_PARAM* h, bool deliver) {
  if (!h->stream) return deliver ? kCloseUnfinished : 0;
  const int fd = ::fileno(h->stream);
  // The mode is the viewer's only sign of a complete job: set it on what
  // was written, never on a file whose bytes may not all be there.
  // After fsync nothing of the file hangs on the close. An output that is
  // no regular file (a device, a pipe) has no such sign and cannot be synced.
  struct stat st;
  bool delivered = deliver && std::fflush(h->stream) == 0 && ::fstat(fd, &st) == 0;
  if (delivered && S_ISREG(st.st_mode)) delivered = ::fsync(fd) == 0 && ::fchmod(fd, 0777) == 0;
  std::fclose(h->stream);
  h->stream = nullptr;
  if (!delivered && h->removeOnFailure) ::unlink(h->outputPath);
  return delivered || !deliver ? 0 : kCloseUnfinished;
}

}  // namespace qvr

extern "C" {

int QVOpenPrinter(_PRINTER_PARAM** handle, const char* printerName, _QVR7M_OPTION option) {
  try {
    return qvr::openPrinter(handle, printerName, option);
  } catch (...) {
    return QV_ERR_OPEN_CREATE;
  }
}

int QVOpenPrinterFile(_PRINTER_PARAM** handle, FILE* stream, _QVR7M_OPTION option) {
  try {
    return qvr::openPrinterFile(handle, stream, option);
  } catch (...) {
    return QV_ERR_OPEN_CREATE;
  }
}

}  // extern "C"
