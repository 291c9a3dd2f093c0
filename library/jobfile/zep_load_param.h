// State of one job-file load: the read buffer and what the commands read so
// far say about the layer being walked. Internal to the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "library/jobfile/zep_file.h"

struct _ZEP_LOAD_PARAM {
  // Returns the bytes taken (fewer at the end of the file) and copies them to
  // dst unless it is null.
  std::size_t take(uint8_t* dst, std::size_t n);
  // Returns the next byte, or -1 at the end of the file.
  int takeByte();
  // Returns true when n bytes could be passed over.
  bool skip(uint64_t n);

  FILE* file = nullptr;
  uint8_t buffer[16384];
  std::size_t held = 0;    // bytes in buffer
  std::size_t pos = 0;     // next byte to take
  bool shortFill = false;  // the last fill ended the file
  uint64_t taken = 0;

  uint8_t started = 0;
  uint8_t ended = 0;
  uint8_t analysisEnded = 0;
  uint32_t headMoveMode = 0;
  uint32_t compressionMode = 1;
  int32_t lineBufferSize = 0;
  uint32_t currentLine = 0;
  std::unique_ptr<uint8_t[], qvr::FreeDeleter> lineBuffer;  // one decoded raster line
  int32_t xStart = 0;
  int32_t xEnd = 0;
  uint32_t rasterDirection = 0;
  uint8_t payload[136];  // payload area of the fixed-size commands
};

namespace qvr::reader {

inline constexpr std::size_t kMessageBytes = 64;

// Puts text into the caller's message buffer (at least 64 bytes) and returns code.
inline int fail(char* message, int code, const char* text) {
  if (message != nullptr) std::snprintf(message, kMessageBytes, "%s", text);
  return code;
}

// Returns the white factor of a highlight level 0..13 (1.0 for a level the
// table does not know).
inline double highlightFactor(int highlight) {
  static constexpr double kFactors[14] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.25, 1.5, 1.75, 1.25, 1.5, 0.0};
  return highlight >= 0 && highlight < 14 ? kFactors[highlight] : 1.0;
}

// Returns true when the white plan code leaves white to the plan (no
// highlight factor): no code, or the codes 35, 59 and 60.
inline bool usesPlainWhitePlan(int planCode) {
  return planCode <= 0 || planCode == 35 || planCode == 59 || planCode == 60;
}

}  // namespace qvr::reader
