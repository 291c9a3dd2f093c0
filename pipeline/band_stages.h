// The band stages of a job (the N-line maker): a band of RGB rows becomes
// 16-bit ink lines (colour stage, four threads by rows), passes the white
// choke window (calling thread), and becomes halftone lines (up to four
// threads by plane groups). With the job's work pool (QVR7M_THREADS above 1)
// the colour stage runs one row share per pool thread and the halftone stage
// one piece per plane; the bytes are the same. At page end the rows the choke
// window still holds are drained one by one.
#pragma once

#include <cstdint>

#include "pipeline/base/layer_info.h"
#include "qvr7m_lines.h"
#include "qvr7m_option.h"

// Codes of the band stages.
namespace qvr::bands {
inline constexpr int kCloseInvalid = -40;
inline constexpr int kBandInvalid = -41;
inline constexpr int kCmykInputInvalid = -44;
inline constexpr int kNoRing = -46;
inline constexpr int kRestFlagInvalid = -52;
inline constexpr int kRestInvalid = -53;
inline constexpr int kNothingToDrain = -54;
// A worker thread or a buffer could not be had while a band ran.
inline constexpr int kNoResources = -24;
}  // namespace qvr::bands

extern "C" {

// Returns the maker (the caller frees it with CloseZEMakeNLineParam) and
// *err = 0, or the all-ones pointer with *err = the failing stage's code (or
// left 0 when the stage gave none). layers holds layerCount entries.
void* OpenZEMakeNLineParam(OUTPUT_INFO output, PRINT_INFO print, int inkCount, int colourCount, int width,
                           int ringWidth, int colourParameter, int halftoneWidth, int layerCount,
                           const LAYER_INFO* layers, int* err);

// Joins the maker's workers and frees it with its stages. Returns the
// halftoner's close code when negative, else the colour match's, else 0;
// -40 for a null or all-ones maker.
int CloseZEMakeNLineParam(void* maker);

// Restarts the halftoner's line state. Returns 0 (also for an invalid maker).
int ZEResetMakeNLineParam(void* maker);

// Colour stage: rows of rgb (width x 3 bytes each; null = blank rows), alpha
// (width bytes each, may be null) and special (width x 2, may be null) become
// lines 0..rows-1 of colourBand. Returns 0, -41 for an invalid maker, or the
// first failure of a conversion thread (reported after every thread ended).
int ZEMake_N_BlockData_CMYK(void* maker, const uint8_t* rgb, const uint8_t* alpha, const uint8_t* special,
                            int firstLine, int rows, _LINE_ORDERING_DATA* colourBand, int8_t colourFlag);

// Choke stage: rows lines of colourBand enter the window; chokeBand receives
// the lines leaving it (invalid while the window fills). Returns 0, -41, or
// the last line copy's code.
int ZEMake_N_BlockData_Cut(void* maker, _LINE_ORDERING_DATA* colourBand, _LINE_ORDERING_DATA* chokeBand, int rows);

// Halftone stage: rows lines of chokeBand become the lines of halftoneBand
// (qvr::outputLinesOfRow lines per row). Returns 0, -41, or the first failure
// of a halftoning thread (reported after every thread ended).
int ZEMake_N_BlockData_Bin(void* maker, _LINE_ORDERING_DATA* chokeBand, _LINE_ORDERING_DATA* halftoneBand, int rows,
                           RESOLUTION resolution);

// Page-end drain: starts it (*done = 1 when the window holds nothing),
// advances to the next held row (-54 when none is left), and halftones the
// current held row into the maker's line buffer once per output line due.
// -52 / -53 for an invalid maker.
int SetMakeRestDataFlag(void* maker, int8_t* done);
int MakeRestLine(void* maker, int8_t* done);
int MakeRestLine_Bin(void* maker, int8_t* done);

// The maker's one-line halftone buffer (null for an invalid maker); the
// current held row of the window (null for an invalid maker or before the
// window reaches a row). Both stay owned by the maker.
_LINE_ORDERING_DATA* ZEGetNLineData(void* maker);
_LINE_ORDERING_DATA* ZEGetRingData(void* maker);

// CMYK-input rows: colour-matches one row of inverted CMYK bytes into the
// first ring line (centred in the ring width) and halftones it into the line
// buffer; *done = 1. Returns 0, -44 for an invalid maker, or a stage's code.
int ZEMake_N_LineData_CMYKInput(void* maker, const uint8_t* cmyk, int reserved, int length, int8_t* done);
}

namespace qvr {

class WorkPool;

// Returns the maker's work pool (opened with the maker, QVR7M_THREADS or the
// processor count; none with one thread or sequential workers), or null.
WorkPool* bandPool(void* maker);

// The halftone stage on a thread of its own, beside the colour and choke
// stages of the rows after it (which keep the pool): true when the maker has
// a pool and error diffusion whose whole-row kernel takes every plane of a
// line in one piece, so one thread does the stage at its least CPU.
bool halftoneRunsBeside(void* maker);
// Claims the next `rows` rows for the halftone stage, in page order on the
// thread that runs the colour stage, and returns the page position of the
// first (what ZEMake_N_BlockData_Bin takes itself).
int64_t takeHalftoneRows(void* maker, int rows);
// The halftone stage of rows claimed by takeHalftoneRows: the lines of
// ZEMake_N_BlockData_Bin, made on the calling thread where the planes join.
// Calls must come one at a time and in the order the rows were claimed.
int halftoneTakenRows(void* maker, _LINE_ORDERING_DATA* chokeBand, _LINE_ORDERING_DATA* halftoneBand, int rows,
                      uint32_t vertical, int64_t pageRow);

// Returns how many halftone lines the row at page position pageRow yields at
// vertical resolution code `vertical`: 1 at 600 dpi, 2 at 300/1200 dpi, and at
// 900 dpi 2 for odd page positions, else 1.
inline int outputLinesOfRow(uint32_t vertical, int64_t pageRow) {
  if (vertical == 0) return 1;
  if (vertical == 4) return (pageRow & 1) ? 2 : 1;
  return 2;
}

// Returns how many output lines the drain's current held row yields (its page
// position continues the band rows); 0 when the step reached no page row (a
// page shorter than the window) or for an invalid maker.
int restLinesDue(void* maker);

}  // namespace qvr
