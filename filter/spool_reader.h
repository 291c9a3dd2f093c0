// The spool loop: the image bands an outside application prints through the
// library, read from the spool image file while the application writes it.
//
// Hand-over: the writer creates "<cache>/<job id>.tmp" exclusively, takes
// flock(LOCK_EX) on it at once and holds it until the end marker is written
// and the file closed. Each record is a 16-byte header (width, lines, bytes
// per pixel, first line; 32-bit host order) and its pixels; 32 zero bytes end
// the file. The reader decides completeness by these lengths alone, waiting
// for more bytes while the writer's lock is held; a writer that has let go of
// the lock without an end marker, or has not written for the stall wait, has
// failed, and so does the job.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "filter/band_target.h"

namespace qvr::filter {

// Codes of the spool loop.
inline constexpr int kSpoolUnavailable = -998;  // cannot be opened, not ours, or cut short
inline constexpr int kSpoolBadRecord = -1603;   // a record that does not fit the page

struct SpoolSource {
  std::string path;
  uid_t owner = 0;  // the job's user: the only one whose file is read
  // How long the file may take to appear or become readable (it is created
  // before the job is submitted; a record in progress is write-only).
  std::chrono::milliseconds openWait{30000};
  // How long the file may stay the same size while some process holds its
  // lock: any user who can read the file can lock it, so the lock alone
  // cannot keep the job waiting. A writer that keeps writing is never cut
  // off; one that stalls this long has failed.
  std::chrono::milliseconds stallWait{5000};
  std::chrono::milliseconds poll{20};
};

// Returns the spool image file path for the ZeJobID text, or "" when the
// text is not a job id (a positive 32-bit number).
std::string spoolFilePath(const std::string& cacheFolder, const char* jobIdText);

// Reads the records of the spool image file and hands them to target in
// bands of at most 600 lines. Returns 1 when the file held no record, the
// last band result (0) otherwise, or a negative code; the file is deleted
// only after a complete file was read without a band error. Writes an ERROR
// line for each failure of its own.
int processSpool(const SpoolSource& source, BandTarget& target);

}  // namespace qvr::filter
