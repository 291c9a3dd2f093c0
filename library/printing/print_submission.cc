/*
 * Turns an option record into a CUPS job for a spool-mode printer and submits it to the queue that
 * printer lookup finds. spoolJobSettings maps each record field to a named option, spoolJobTitle
 * derives the title from the fixed job-name field, and placeholderPage builds the one-page raster
 * document the job carries. submitSpoolJob puts these together in a JobRequest and hands it to the
 * print system. PrintDriverSub runs a submission and returns its result. PrintDriver runs one on a
 * background thread kept by a function-local SubmissionThreads, which joins finished threads
 * whenever it starts another and joins the rest when it is destroyed.
 */
#include "library/printing/print_submission.h"

#include <cups/raster.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "library/printing/job_sending.h"
#include "library/printing/printer_lookup.h"
#include "platform/print_system.h"

namespace qvr {
namespace {

// Each list is indexed by the record's numeric field: pageSize 2 sends "14x16" and inkMode 3 sends
// "BlackOnly", so reordering entries changes what a record value asks for.
constexpr std::array<const char*, 3> kPrintMethods{"DTG", "Roll", "CutSheet"};
constexpr std::array<const char*, 7> kPageSizes{"16x21", "16x18", "14x16", "10x12", "7x8", "24x24", "18x22"};
constexpr std::array<const char*, 4> kInkModes{"ColorOnly", "WhiteOnly", "WhiteColor", "BlackOnly"};
// The "api" choices tell the filter that the pixels come from the spool
// image file, not from the job's document.
constexpr std::array<const char*, 5> kResolutions{"0606api", "1212api", "1209api", "1206api", "12HQapi"};
// The field's full size bounds the title view, so a name that fills the field with no NUL still
// stays inside the record.
constexpr std::size_t kJobNameField = sizeof(_QVR7M_OPTION::jobName);

template <std::size_t N>
void addChoice(JobSettings& s, const char* key, const std::array<const char*, N>& choices, unsigned index) {
  // The record was checked; an index outside the list leaves the queue's
  // default rather than sending a choice the PPD does not have.
  if (index < N) s.emplace_back(key, choices[index]);
}

// Taking long long lets signed fields and the unsigned 32-bit job id both print their true value;
// a job id of 3000000000 stays positive.
void addInteger(JobSettings& s, const char* key, long long value) {
  s.emplace_back(key, std::to_string(value));
}

void addBoolean(JobSettings& s, const char* key, uint8_t value) {
  s.emplace_back(key, value != 0 ? "True" : "False");
}

// Write callback for cupsRasterOpenIO: context is the page vector, and returning length tells CUPS
// that every byte was taken.
ssize_t appendTo(void* context, unsigned char* data, size_t length) {
  static_cast<std::vector<uint8_t>*>(context)->insert(static_cast<std::vector<uint8_t>*>(context)->end(), data,
                                                      data + length);
  return static_cast<ssize_t>(length);
}

// Submission threads of PrintDriver, joined when the library goes away (a
// thread must not outlive the code it runs).
class SubmissionThreads {
 public:
  // Runs at static destruction and blocks until every submission still in flight has returned.
  ~SubmissionThreads() {
    std::lock_guard lock(mutex_);
    for (auto& entry : threads_) entry.thread.join();
  }

  template <typename Work>
  void start(Work work) {
    std::lock_guard lock(mutex_);
    // Join the threads that have ended, so they do not pile up.
    for (auto it = threads_.begin(); it != threads_.end();) {
      // The acquire load pairs with the release store after work(), so a thread is joined here
      // only once its work has returned, and the join does not wait long.
      if (it->done->load(std::memory_order_acquire)) {
        it->thread.join();
        it = threads_.erase(it);
      } else {
        ++it;
      }
    }
    // The flag is shared by the thread and its entry, so it stays valid whichever of them lets go
    // first.
    auto done = std::make_shared<std::atomic<bool>>(false);
    threads_.push_back(Entry{std::thread([work = std::move(work), done]() mutable {
                               work();
                               done->store(true, std::memory_order_release);
                             }),
                             done});
  }

 private:
  struct Entry {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::list<Entry> threads_;
};

}  // namespace

JobSettings spoolJobSettings(const _QVR7M_OPTION& o, uint32_t jobId) {
  JobSettings s;
  addChoice(s, "ZePrintMethod", kPrintMethods, o.printMethod);
  addChoice(s, "PageSize", kPageSizes, o.pageSize);
  // Heights 0 to 7 become the letters 'A' to 'H' (2 gives "C"); a height that was not given, or
  // one of 8 or more, sends "None".
  if (o.platenHeightGiven != 0 && o.platenHeight < 8) {
    s.emplace_back("ZePlatenHeight", std::string(1, static_cast<char>('A' + o.platenHeight)));
  } else {
    s.emplace_back("ZePlatenHeight", "None");
  }
  addChoice(s, "ZeInk", kInkModes, o.inkMode);
  addInteger(s, "ZeFinishing", o.finishing);
  addBoolean(s, "ZeEcoMode", o.ecoMode);
  addChoice(s, "ZeResolution", kResolutions, o.resolution);
  addInteger(s, "ZeVolumeInk", o.inkVolume);
  addInteger(s, "ZeDoublePrint", o.doublePrint);
  addInteger(s, "ZeHighlight", o.highlight);
  addInteger(s, "ZeMask", o.mask);
  char enhance[32];
  // The value is halved and printed with six decimals: 3 becomes "1.500000".
  std::snprintf(enhance, sizeof enhance, "%f", o.whiteEnhance * 0.5);
  s.emplace_back("ZeWEnhance", enhance);
  addInteger(s, "ZeAntiblur", o.antiBlur);
  addInteger(s, "ZePrintTime", QVR7m_GetPrintTime(o));
  addInteger(s, "ZeWhiteness", QVR7m_GetWhiteness(o));
  addBoolean(s, "ZeDivide", o.divide);
  addInteger(s, "ZeDivideSpan", o.divideSpan);
  addBoolean(s, "ZePause", o.pause);
  addInteger(s, "ZePauseSpan", o.pauseSpan);
  addBoolean(s, "ZeMaterialBlack", o.materialBlack);
  addBoolean(s, "ZeMultiplePass", o.multiplePass);
  addBoolean(s, "ZeBakMultiplePass", o.multiplePass);
  if (o.transparentOn != 0) {
    addInteger(s, "ZeTransparent", static_cast<int32_t>(o.transparentColor));
  } else {
    s.emplace_back("ZeTransparent", "False");
  }
  addInteger(s, "ZeTolerance", o.tolerance);
  addInteger(s, "ZeMinWhite", o.minWhite);
  addInteger(s, "ZeChoke", o.choke);
  addInteger(s, "ZeSaturation", o.saturation);
  addInteger(s, "ZeBrightness", o.brightness);
  addInteger(s, "ZeContrast", o.contrast);
  addInteger(s, "ZeCyanBalance", o.cyanBalance);
  addInteger(s, "ZeMagentaBalance", o.magentaBalance);
  addInteger(s, "ZeYellowBalance", o.yellowBalance);
  addInteger(s, "ZeBlackBalance", o.blackBalance);
  addBoolean(s, "ZeUniDirection", o.uniDirection);
  // Unsigned, as the spool image file's name has it: the filter builds the
  // name from this number.
  addInteger(s, "ZeJobID", jobId);
  s.emplace_back("com.apple.print.PrintSettings.PMTotalSidesImaged..n.", "0");
  addInteger(s, "ZeReserved1", static_cast<int32_t>(o.reserved1));
  addInteger(s, "ZeReserved2", static_cast<int32_t>(o.reserved2));
  return s;
}

std::string spoolJobTitle(const _QVR7M_OPTION& option) {
  std::string_view name(option.jobName, kJobNameField);
  name = name.substr(0, name.find('\0'));
  // A name that fills the field may end inside a multi-byte character: drop
  // that partial character instead of turning it into '?'.
  if (name.size() == kJobNameField) {
    // Steps back over at most three trailing continuation bytes (10xxxxxx) to reach the byte
    // before them, which should be the lead byte.
    std::size_t start = name.size();
    while (start > 0 && name.size() - start < 4 && (static_cast<unsigned char>(name[start - 1]) & 0xC0) == 0x80)
      --start;
    if (start > 0) {
      const auto lead = static_cast<unsigned char>(name[start - 1]);
      // Example: a field ending E3 81 stops with start at the 0x81, lead 0xE3 wants 3 bytes but
      // only 2 remain, so both are cut. A lead byte below 0xC0 is left for validUtf8 to handle.
      const std::size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (lead >= 0xC0 && name.size() - (start - 1) < want) name = name.substr(0, start - 1);
    }
  }
  return validUtf8(name);
}

std::vector<uint8_t> placeholderPage() {
  std::vector<uint8_t> page;
  // Every byte the raster writer produces is appended to page through appendTo.
  cups_raster_t* raster = cupsRasterOpenIO(appendTo, &page, CUPS_RASTER_WRITE);
  if (!raster) return {};
  cups_page_header2_t header;
  std::memset(&header, 0, sizeof header);
  header.HWResolution[0] = header.HWResolution[1] = 600;
  header.NumCopies = 1;
  header.cupsWidth = 1;
  header.cupsHeight = 1;
  header.cupsBitsPerColor = 8;
  header.cupsBitsPerPixel = 24;
  header.cupsBytesPerLine = 3;
  header.cupsColorOrder = CUPS_ORDER_CHUNKED;
  header.cupsColorSpace = CUPS_CSPACE_RGB;
  header.cupsNumColors = 3;
  unsigned char white[3] = {255, 255, 255};
  // The pixel is written only if the header was; 3 bytes is the single RGB row that
  // cupsBytesPerLine declares.
  const bool ok = cupsRasterWriteHeader2(raster, &header) && cupsRasterWritePixels(raster, white, sizeof white) == 3;
  // The raster is closed on both paths before the stream is returned or dropped.
  cupsRasterClose(raster);
  if (!ok) return {};
  return page;
}

int submitSpoolJob(const char* printerName, uint32_t jobId, const _QVR7M_OPTION& option) {
  const auto queue = findQueue(printerName);
  if (!queue) return kSubmissionFailed;
  platform::JobRequest request;
  request.identifier = queue->identifier;
  request.title = spoolJobTitle(option);
  request.copies = static_cast<int>(option.copies);
  request.options = spoolJobSettings(option, jobId);
  request.format = "application/vnd.cups-raster";
  request.document = placeholderPage();
  if (request.document.empty()) return kSubmissionFailed;
  // Any positive result from submitJob counts as success; zero or a negative value becomes
  // kSubmissionFailed.
  return platform::printSystem().submitJob(request) > 0 ? 0 : kSubmissionFailed;
}

}  // namespace qvr

extern "C" {

void PrintDriver(const char* printerName, uint32_t jobId, _QVR7M_OPTION option) {
  try {
    static qvr::SubmissionThreads threads;
    // The name and option are copied into the lambda, so the caller's buffers may go away once
    // PrintDriver returns; a null name becomes an empty string.
    threads.start([name = std::string(printerName ? printerName : ""), jobId, option] {
      try {
        qvr::submitSpoolJob(name.c_str(), jobId, option);
      } catch (...) {
        // Nobody waits for the outcome.
      }
    });
  } catch (...) {
    // No thread: the submission did not start, as if it had failed.
  }
}

int PrintDriverSub(const char* printerName, uint32_t jobId, _QVR7M_OPTION option) {
  try {
    return qvr::submitSpoolJob(printerName, jobId, option);
  } catch (...) {
    return qvr::kSubmissionFailed;
  }
}

}  // extern "C"
