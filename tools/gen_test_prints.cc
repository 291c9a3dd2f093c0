// qvr7m_testprints: writes the maintenance utility's test-print job files,
// "<name>.zeq7" for each of the eighteen check patterns, into a folder. The
// build runs it on the generated driver folder (QVR7M_DRIVER_DIR).
//
//   qvr7m_testprints FOLDER
//
// Each file is written under a temporary name and renamed when complete.
// Exit status: 0; 1 for a bad command line; 2 when a job cannot be made: the
// file's name and the pipeline's code (or the failing file operation) go to
// standard error, and neither the file nor its temporary is left behind.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pipeline/colour/colour_handles.h"
#include "pipeline/jobdata/job_sink.h"
#include "qvr7m_image_process.h"
#include "qvr7m_option.h"
#include "qvr7m_printer.h"
#include "tools/test_print_patterns.h"

namespace {

using qvr::testprints::kPageWidth;
using qvr::testprints::PrintInks;
using qvr::testprints::TestPrint;

// Rows handed over per band: memory follows the band, not the page.
constexpr int kBandRows = 256;

// An ordinary garment job on the 7 x 8 inch platen at 1200 x 1200 dpi.
_QVR7M_OPTION jobOption(const TestPrint& print) {
  _QVR7M_OPTION o{};
  o.copies = 1;
  o.printMethod = 0;
  o.pageSize = 4;
  switch (print.inks) {
    case PrintInks::kWhite:
      o.inkMode = 1;
      break;
    case PrintInks::kWhiteColour:
    case PrintInks::kSpecialWhite:
      o.inkMode = 2;
      break;
    default:
      o.inkMode = 0;
      break;
  }
  o.resolution = 1;
  o.inkVolume = 10;
  o.highlight = 5;
  o.mask = 3;
  o.minWhite = 1;
  std::snprintf(o.jobName, sizeof o.jobName, "%s", print.name.c_str());
  return o;
}

// Colour, white and white-and-colour prints: the printer handle, as an
// outside application prints. Returns 0 or the first negative code.
int writeThroughHandle(const TestPrint& print, FILE* file) {
  _PRINTER_PARAM* handle = nullptr;
  if (const int r = QVOpenPrinterFile(&handle, file, jobOption(print)); r < 0) return r;
  std::vector<uint8_t> rgba(static_cast<std::size_t>(kBandRows) * kPageWidth * 4);
  int result = 0;
  for (int line = 0; line < print.height && result == 0; line += kBandRows) {
    const int rows = std::min(kBandRows, print.height - line);
    qvr::testprints::renderBand(print, line, rows, rgba.data(), nullptr);
    result = QVProcessImage_RGBA(handle, tagSIZE{kPageWidth, rows}, rgba.data(), line, false);
  }
  const int closed = QVClosePrinter(handle);
  return result < 0 ? result : closed;
}

// Special prints: the option record cannot ask for special ink, so the
// parameters are built from it and given the special sub-mode, and the
// pipeline writes through the job-data sink. Returns 0 or the first negative
// code.
int writeSpecial(const TestPrint& print, FILE* file) {
  _QVR7M_OPTION option = jobOption(print);
  if (const int r = QVR7m_CheckOption(0, option); r < 0) return r;
  QVR7m_ModifyOption(&option);
  PRINT_INFO printInfo = QVR7m_OptionToPrintInfo(option);
  printInfo.subMode = PRINT_SUBMODE_SPECIAL;
  const OUTPUT_INFO outputInfo = QVR7m_OptionToOutputInfo(1, option);

  SENDDATA_PARAM* sink = OpenSendDataParam(file);
  if (!qvr::liveHandle(sink)) return QV_ERR_OPEN_SINK;
  int32_t err = 0;
  _IMG_PROCESS_PARAM* pipeline = OpenZEImgProcessParam(kPageWidth, printInfo, outputInfo, sink, ZESendData, &err);
  if (err < 0) {
    CloseZESendDataParam(sink);
    return err;
  }
  std::vector<uint8_t> rgba(static_cast<std::size_t>(kBandRows) * kPageWidth * 4);
  std::vector<uint8_t> special(static_cast<std::size_t>(kBandRows) * kPageWidth * 2);
  int result = 0;
  for (int line = 0; line < print.height && result == 0; line += kBandRows) {
    const int rows = std::min(kBandRows, print.height - line);
    qvr::testprints::renderBand(print, line, rows, rgba.data(), special.data());
    const uint32_t header[4] = {0, static_cast<uint32_t>(kPageWidth), static_cast<uint32_t>(rows), 0};
    result = ZEImgProcess_RGBA_SP(pipeline, rgba.data(), special.data(), header, static_cast<uint32_t>(line), 0, 0);
  }
  if (result == 0) result = ZEEndPage(pipeline, 0);
  const int closed = CloseZEImgProcessParam(pipeline);
  const int sinkClosed = CloseZESendDataParam(sink);
  if (result < 0) return result;
  return closed < 0 ? closed : sinkClosed;
}

// Writes one print to folder/<name>.zeq7 through a temporary file. Returns
// "" or why the file could not be made, after removing what was written.
std::string writePrint(const TestPrint& print, const std::string& folder) {
  const std::string path = folder + "/" + print.name + ".zeq7";
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return std::string("cannot create a file: ") + std::strerror(errno);
  FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    const std::string why = std::string("cannot open a stream: ") + std::strerror(errno);
    ::close(fd);
    ::unlink(temporary.c_str());
    return why;
  }
  std::string why;
  const int code = print.inks == PrintInks::kSpecial || print.inks == PrintInks::kSpecialWhite
                       ? writeSpecial(print, file)
                       : writeThroughHandle(print, file);
  if (code < 0) why = "pipeline code " + std::to_string(code);
  const bool flushed = std::fflush(file) == 0 && ::fsync(fd) == 0;
  if ((std::fclose(file) != 0 || !flushed) && why.empty()) why = std::string("cannot write: ") + std::strerror(errno);
  // Readable by everyone, as installed resources are.
  if (why.empty() && ::chmod(temporary.c_str(), 0644) != 0) why = std::string("cannot chmod: ") + std::strerror(errno);
  if (why.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
    why = std::string("cannot rename: ") + std::strerror(errno);
  }
  if (!why.empty()) {
    ::unlink(temporary.c_str());
    // An older file of that name must not pass for this build's.
    ::unlink(path.c_str());
  }
  return why;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 1;
  }
  const std::string folder = argv[1];
  for (const TestPrint& print : qvr::testprints::testPrints()) {
    if (const std::string why = writePrint(print, folder); !why.empty()) {
      std::fprintf(stderr, "%s: %s.zeq7 cannot be made: %s\n", argv[0], print.name.c_str(), why.c_str());
      return 2;
    }
  }
  return 0;
}
