// The spool image file of a spool-mode printer handle, and the numbered
// files of the cache folder.
//
// A spool image file is "<cache folder><job id>.tmp": records of a 16-byte
// header (width, lines, bytes per pixel 4, first line; 32-bit host order)
// and their RGBA pixels, ended by 32 zero bytes. The writer creates it
// exclusively and holds flock(LOCK_EX) on it from creation until the end
// marker is written and the file closed; the raster filter reads records as
// they arrive and takes a file whose writer let go of the lock without an
// end marker as failed. The mode still changes to 0222 while a record is
// written and to 0444 when it is complete, for readers that go by the mode.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace qvr {

inline constexpr std::size_t kSpoolHeaderBytes = 16;
inline constexpr std::size_t kSpoolEndMarkerBytes = 32;
inline constexpr uint32_t kSpoolBytesPerPixel = 4;
// Spool image files older than this are left-overs of jobs no filter took.
inline constexpr time_t kSpoolMaxAge = 86400;

// Creates the folder with mode 0777 when it is missing (every user's jobs and
// the viewer share it), and missing folders above it with 0755. Returns
// whether the folder exists afterwards; an existing folder keeps its mode.
bool ensureSharedFolder(const std::string& folder);

// A file made by createNumberedFile: open for writing, owned by the caller.
struct NumberedFile {
  int fd = -1;
  uint32_t number = 0;  // the number in its name
  std::string path;
};

// Creates "<folder><number><extension>" exclusively and without following a
// link, with the given creation mode, trying number = first, first + 1, ...
// while the name is taken: two jobs never share a file. Returns fd -1 when no
// file could be made (or the path would not fit 260 bytes).
NumberedFile createNumberedFile(const std::string& folder, uint32_t first, const char* extension, mode_t mode);

// Creates the spool image file of a new job in folder (ending in '/'), with
// the first free job id from first on, locks it for the caller's whole use
// and makes it readable. Returns fd -1 on failure (nothing is left behind).
NumberedFile createSpoolFile(const std::string& folder, uint32_t first);

// Appends one record of lines x width RGBA pixels (packed) at page line
// firstLine, with the mode 0222 while it is written and 0444 after. Returns
// false when the record could not be written whole; the mode then stays 0222.
bool appendSpoolRecord(int fd, uint32_t width, uint32_t lines, int32_t firstLine, const uint8_t* pixels);

// Appends the end marker under the same mode changes. Returns false when it
// could not be written whole.
bool appendSpoolEnd(int fd);

// Removes every regular file of folder (ending in '/') whose name's last
// dot-suffix equals extension (dot included) and whose modification time is
// at or before notAfter. Links are not followed.
void removeOldFiles(const std::string& folder, const std::string& extension, time_t notAfter);

}  // namespace qvr
