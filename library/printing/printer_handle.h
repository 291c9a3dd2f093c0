// The printer handle behind include/qvr7m_printer.h, shared by the open
// function, the library's band and close functions and the raster filter's
// own band and close functions.
#pragma once

#include <cstdint>
#include <cstdio>

#include "qvr7m_printer.h"

struct _IMG_PROCESS_PARAM;
struct SENDDATA_PARAM;

namespace qvr {

// How the handle delivers the job, fixed at open.
enum class PrinterMode : uint8_t {
  kStream,   // pipeline into the caller's stream
  kOwnFile,  // pipeline into a job file the handle opened
  kSpool,    // bands into the spool image file; the filter runs the pipeline
};

}  // namespace qvr

struct _PRINTER_PARAM {
  char spoolPath[260];             // spool mode
  char outputPath[260];            // own-file mode
  uint32_t jobId;                  // names the spool image file or the "FileOutput" job file
  _IMG_PROCESS_PARAM* imgProcess;  // stream and own-file modes
  void* transFile;                 // trans-file writer, trans mode 1 only
  SENDDATA_PARAM* sendData;        // stream and own-file modes
  uint8_t whiteInk;                // ink mode other than colour only
  uint32_t pageWidth;
  uint32_t pageHeight;
  uint32_t nextLine;  // first page line not yet handed to the pipeline
  FILE* stream;       // own-file mode: the job file

  qvr::PrinterMode mode;
  int spoolFd;           // spool mode: the file, locked until the close
  bool removeOnFailure;  // own-file mode: a job file in the cache folder
  bool bandFailed;       // the job is incomplete: it is not handed over
};

namespace qvr {

// Returns whether p is a handle: neither null nor all ones.
inline bool isHandle(const void* p) {
  return p != nullptr && reinterpret_cast<uintptr_t>(p) != ~uintptr_t{0};
}

// Closes the pipeline parts of a stream or own-file handle as the close
// does: trans-file writer, then page end, pipeline and sink. Returns the last
// negative code of these steps, -1502 when there is no pipeline, else 0. The
// handle itself stays.
int closePipelineParts(_PRINTER_PARAM* handle);

// Closes the job file of an own-file handle and hands it over (mode 0777)
// when deliver is true and the file was completed; a file that is not handed
// over is removed when it lies in the cache folder. Returns 0, or -1503 when
// the file was not handed over.
int finishJobFile(_PRINTER_PARAM* handle, bool deliver);

}  // namespace qvr
