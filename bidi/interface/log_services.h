// The file side of the log services: the log file that a log fetch writes
// its chunks into.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qvr::log {

// A log file being written chunk by chunk, exactly as the printer sends it.
struct LogChunkFile {
  FILE* file = nullptr;
  bool failed = false;  // a chunk could not be written
};

// The log fetch's callback: writes the chunk unchanged into the LogChunkFile
// that user points at. False once a write has failed, so the fetch stops
// handing over chunks; the bytes written before stay in the file.
bool writeLogChunk(void* user, const uint8_t* data, size_t size);

// Closes the file; 0 when every chunk was written and the file closed, else
// -2502 (the code of a log file that cannot be written).
int closeLogChunkFile(LogChunkFile& log);

}  // namespace qvr::log
