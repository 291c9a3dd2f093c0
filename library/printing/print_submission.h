// The print job of a spool-mode printer handle: an ordinary job on the queue
// whose options carry every job option, the "api" resolution choice that
// sends the raster filter to the spool image file, the job id naming that
// file and the sides-imaged setting; its document is a one-page 1x1 CUPS
// raster that the queue's PPD routes to the filter.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qvr7m_option.h"

namespace qvr {

// The job could not be created or its document was refused.
inline constexpr int kSubmissionFailed = -1404;

using JobSettings = std::vector<std::pair<std::string, std::string>>;

// Returns the job options of a spool job for the record (checked and
// normalised) and job id, in the order the filter's queue expects them.
JobSettings spoolJobSettings(const _QVR7M_OPTION& option, uint32_t jobId);

// Returns the job title: the record's job name (up to its NUL, at most the
// 128 bytes of the field) without a multi-byte character cut at the field's
// end, stray bytes replaced by '?'.
std::string spoolJobTitle(const _QVR7M_OPTION& option);

// Returns a CUPS raster stream of one white 1x1 RGB page at 600 dpi, or an
// empty vector when it cannot be made.
std::vector<uint8_t> placeholderPage();

// Submits the job of a spool image file to the queue of that display name
// and waits until the scheduler has it. Returns 0, or kSubmissionFailed (no
// such queue, job refused).
int submitSpoolJob(const char* printerName, uint32_t jobId, const _QVR7M_OPTION& option);

}  // namespace qvr

extern "C" {
// Starts submitSpoolJob on a thread of its own and returns at once; the
// outcome is not reported. Threads still running are joined when the
// library is unloaded.
void PrintDriver(const char* printerName, uint32_t jobId, _QVR7M_OPTION option);
// The submission itself: returns 0 or -1404.
int PrintDriverSub(const char* printerName, uint32_t jobId, _QVR7M_OPTION option);
}
