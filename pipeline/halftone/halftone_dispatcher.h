// Halftoning dispatcher: one interface over the seven halftoning methods. A
// line is halftoned a plane range at a time, so that threads working on
// disjoint ranges of the same line can run side by side.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "pipeline/base/layer_info.h"
#include "pipeline/halftone/halftone_file_diffusion.h"
#include "pipeline/halftone/halftone_line.h"
#include "qvr7m_lines.h"
#include "qvr7m_option.h"

// The dispatcher handle.
struct _BINARIZATION_PARAM {
  BINARIZATION_TYPE type;
  void* halftoner;  // the method's own handle
  // 1 after open and after a reset, 0 once a line was halftoned: a reset of a
  // fresh handle has nothing to undo. Every halftoning thread clears it, so
  // it is atomic; it orders nothing, hence relaxed accesses.
  std::atomic<uint8_t> fresh;
  uint8_t colourLayer;  // some layer carries the colour planes
  uint8_t white;        // some layer prints a first white channel
  int32_t inkCount;
  int32_t colourCount;
  int32_t width;  // pixels per input line the method was opened for
  uint8_t hiRes;  // two dots per input pixel across
};

// Returns the handle (the caller closes it with CloseZEBinarizationParam), or
// the all-ones pointer with *err = -141 when the method cannot be opened.
_BINARIZATION_PARAM* OpenZEBinarizationParam(BINARIZATION_TYPE type, RESOLUTION resolution, signed char doubling,
                                             int width, int inkCount, int colourCount, signed char fileFlag,
                                             const char* filePath, int layerCount, const LAYER_INFO* layers, int* err);

// Returns the random dither's close result for type 0, else 0; -149 for a
// null or all-ones handle. The handle is freed.
int CloseZEBinarizationParam(_BINARIZATION_PARAM* handle);

// Returns 0, or -144 for an invalid handle; restarts the method's line state
// unless no line was halftoned since open or the last reset.
int ZEResetBinarizationParam(_BINARIZATION_PARAM* handle);

// Returns 0; -142 when a non-null input line has no 16-bit planes, -143 when
// the lines do not fit the handle (plane range, width, output size). Copies
// the null and invalid flags of in to out, then halftones planes
// firstPlane..lastPlane of a non-null line. The caller owns both lines.
int ZEBinarization(_BINARIZATION_PARAM* handle, const _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out, int firstPlane,
                   int lastPlane);

// Returns as ZEBinarization (0 for an invalid handle); a range that spans the
// colour/white boundary is halftoned as two ranges, colour planes first.
int ZEBinarization_Rest(_BINARIZATION_PARAM* handle, const _LINE_ORDERING_DATA* in, _LINE_ORDERING_DATA* out,
                        int firstPlane, int lastPlane);

namespace qvr {

// One line of a band: the input line and the line it is halftoned into.
struct BandLinePair {
  const _LINE_ORDERING_DATA* in;
  _LINE_ORDERING_DATA* out;
};

// A band's lines of one plane range, prepared for halftoning plane by plane.
// Its buffers keep their capacity from band to band.
struct BandRange {
  enum class Kind { kLines, kErrdiff, kFile };
  _BINARIZATION_PARAM* handle = nullptr;
  Kind kind = Kind::kLines;
  int first = 0;
  int last = 0;
  int planesPerTask = 1;
  int tasks = 0;  // independent pieces for runBandRangeTask
  std::vector<HalftoneLine> lines;
  std::vector<uint16_t> offsets;          // two-neighbour start offsets
  std::vector<HalftoneLineStart> starts;  // halftone-file line starts
};

// Prepares planes first..last of `count` lines, on the calling thread: each
// line is checked and flagged as ZEBinarization does it, and the range's
// shared line state (generator, serpentine phase, blue-noise position) takes
// the lines in order, so that the pieces can then run on any threads and give
// the bytes single lines give. Returns 0, or the code of the first failing
// line (the lines before it stay prepared). planesPerTask groups planes into
// one piece. Throws std::bad_alloc.
int prepareBandRange(_BINARIZATION_PARAM* handle, const BandLinePair* lines, int count, int first, int last,
                     int planesPerTask, BandRange& range);
// Halftones piece `task` (0..range.tasks-1). Pieces of one range may run at
// once; each piece's planes are its own.
void runBandRangeTask(BandRange& range, int task);
// Returns whether the prepared ranges can run as one piece that takes all
// their planes of a line in one whole-row kernel call: two or more ranges,
// all two-neighbour error diffusion over the same lines, and a kernel in use
// that has the whole-row form.
bool canJoinBandRanges(BandRange* const* ranges, int count);
// Halftones every plane of the joined ranges (instead of their pieces).
void runJoinedBandRanges(BandRange* const* ranges, int count);

}  // namespace qvr
