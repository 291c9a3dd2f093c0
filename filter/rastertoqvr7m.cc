// rastertoqvr7m: the print system's filter for QVR-7m queues. It reads the
// job options (the queue's PPD defaults behind them), checks them, and turns
// the first raster page of the job, or the spool image file an outside
// application writes through the library, into the printer's job data: on
// standard output for the backend, or, for a file-output queue, into a job
// file in the cache folder that the job-file viewer takes once it is 0777.
//
//   rastertoqvr7m job-id user title copies options [raster-file]
//
// Exit status: 0 done (also: nothing to do), 1 bad command line, unreadable
// PPD or unusable raster, else the failing step's negative code (the print
// system sees its low 8 bits, e.g. 174 for -1106).
#include <pwd.h>
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cupsopts/filter_options.h"
#include "filter/band_target.h"
#include "filter/cancel_handler.h"
#include "filter/job_output.h"
#include "filter/raster_reader.h"
#include "filter/spool_reader.h"
#include "library/printing/printer_handle.h"
#include "platform/folders.h"
#include "qvr7m_option.h"
#include "qvr7m_printer.h"

namespace {

namespace filter = qvr::filter;

constexpr int kJobFileFailed = -999;
constexpr const char* kFileOutputMark = "FileOutput";

// The open handle stays reachable until the process ends: the filter's close
// does not free it, and leak checkers must not count it.
_PRINTER_PARAM* gHandle = nullptr;

// Bands of the raster and spool loops go to the printer handle through the
// filter's own band functions.
class HandleTarget final : public filter::BandTarget {
 public:
  explicit HandleTarget(_PRINTER_PARAM* handle) : handle_(handle) {}
  int pageWidth() const override { return static_cast<int>(handle_->pageWidth); }
  int pageHeight() const override { return static_cast<int>(handle_->pageHeight); }
  int processRgb(uint8_t* rows, int width, int lines, int firstLine) override {
    return QVProcessImage(handle_, tagSIZE{width, lines}, rows, firstLine);
  }
  int processRgba(uint8_t* rows, int width, int lines, int firstLine) override {
    return QVProcessImage_RGBA(handle_, tagSIZE{width, lines}, rows, firstLine, false);
  }

 private:
  _PRINTER_PARAM* handle_;
};

// Returns the user id of the job's user, or false when there is no such user.
bool jobUser(const char* name, uid_t* uid) {
  const passwd* entry = name ? ::getpwnam(name) : nullptr;
  if (!entry) return false;
  *uid = entry->pw_uid;
  return true;
}

// Returns the platen width in pixels the printer handle will have for the
// checked record.
int platenWidth(_QVR7M_OPTION record) {
  QVR7m_ModifyOption(&record);
  return QVR7m_OptionToPrintInfo(record).platenWidth;
}

// Runs the job once the options are read. Returns the exit status.
int runJob(int argc, char* argv[], const filter::OptionLookup& options) {
  _QVR7M_OPTION record;
  std::memset(&record, 0, sizeof record);
  const bool rasterMode = filter::fillOptionRecord(options, argv[3], argv[4], &record);
  std::fprintf(stderr, "DEBUG: %s job: page size %u, ink %u, resolution %u, print method %u, copies %u, highlight %u\n",
               rasterMode ? "Raster" : "Spool", record.pageSize, record.inkMode, record.resolution, record.printMethod,
               static_cast<unsigned>(record.copies), record.highlight);

  if (const int rc = QVR7m_CheckOption(0, record); rc < 0) {
    std::fprintf(stderr, "ERROR: The job options were refused (code %d)\n", rc);
    return rc;
  }

  // The raster's first page header is read and checked before anything of
  // the job is written: a refused or unreadable raster leaves no job file and
  // sends the backend nothing.
  filter::RasterPage page;
  const int rasterWidth = rasterMode ? platenWidth(record) : 0;
  if (rasterMode && (!page.open(argc == 7 ? argv[6] : nullptr, rasterWidth) || !page.fits(rasterWidth))) return 1;

  const std::string cache = qvr::platform::cacheFolder();
  FILE* output = stdout;
  filter::JobFile jobFile;
  if (std::strstr(argv[0], kFileOutputMark) != nullptr) {
    const std::string path = filter::jobFilePath(cache, argv[1]);
    // A cancelled job must not leave half a job file in the viewer's folder:
    // the path is noted before the file exists, so that a cancel arriving
    // right after its creation removes it too.
    filter::setCancelCleanupPath(path.c_str());
    if (!filter::ensureCacheFolder(cache) || path.empty() || !jobFile.create(path)) {
      filter::setCancelCleanupPath(nullptr);
      std::fprintf(stderr, "DEBUG: fopen error = %s\n", path.empty() ? argv[1] : path.c_str());
      return kJobFileFailed;
    }
    output = jobFile.stream();
    std::fprintf(stderr, "DEBUG: Job file %s\n", path.c_str());
  }

  if (const int rc = QVOpenPrinterFile(&gHandle, output, record); rc < 0) {
    std::fprintf(stderr, "ERROR: The printer handle could not be opened (code %d)\n", rc);
    return rc;
  }
  HandleTarget target(gHandle);
  std::fprintf(stderr, "DEBUG: Platen of %d x %d pixels\n", target.pageWidth(), target.pageHeight());

  int result;
  if (rasterMode) {
    result = page.print(target);
  } else {
    std::string jobId;
    filter::SpoolSource source;
    if (options.get("ZeJobID", &jobId)) source.path = filter::spoolFilePath(cache, jobId.c_str());
    if (source.path.empty() || !jobUser(argv[2], &source.owner)) {
      std::fprintf(stderr, "ERROR: No spool file for job id \"%s\" of user \"%s\"\n", jobId.c_str(), argv[2]);
      return filter::kSpoolUnavailable;
    }
    result = filter::processSpool(source, target);
  }
  if (result < 0) {
    // The job is incomplete: nothing is closed and a job file is removed.
    std::fprintf(stderr, "ERROR: The page could not be printed (code %d)\n", result);
    return result;
  }

  if (const int rc = QVClosePrinter(gHandle); rc < 0) {
    std::fprintf(stderr, "ERROR: The job could not be finished (code %d)\n", rc);
    return rc;
  }
  if (output == stdout) {
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "ERROR: The job data could not be written\n");
      return 1;
    }
  } else {
    // Still noted while the data go out: a cancel before the hand-over is
    // complete leaves no file rather than an unfinished one.
    if (!jobFile.handOver()) {
      std::fprintf(stderr, "DEBUG: fopen error = %s\n", jobFile.path().c_str());
      std::fprintf(stderr, "ERROR: The job file could not be completed\n");
      return kJobFileFailed;
    }
    filter::setCancelCleanupPath(nullptr);
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::setbuf(stderr, nullptr);
  if (argc < 6 || argc > 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argc > 0 ? argv[0] : "rastertoqvr7m");
    return 1;
  }
  const char* ppdPath = std::getenv("PPD");
  filter::PpdPtr ppd = filter::openPpd(ppdPath);
  if (!ppd) {
    std::fprintf(stderr, "ERROR: Unable to open the PPD file %s\n", ppdPath ? ppdPath : "(PPD not set)");
    return 1;
  }
  const filter::OptionLookup options(argv[5], std::move(ppd));
  if (!options.jobOption(filter::kSidesImagedKey)) {
    std::fprintf(stderr, "DEBUG: The job has no %s setting; nothing to print\n", filter::kSidesImagedKey);
    return 0;
  }
  filter::installCancelHandler();
  const int status = runJob(argc, argv, options);
  filter::ignoreCancel();
  return status;
}
