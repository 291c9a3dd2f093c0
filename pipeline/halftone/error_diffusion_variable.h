// Two-neighbour error diffusion of 16-bit ink planes (0..65280) into one bit
// per dot: the variable-weight halftoner and the framework it shares with the
// equal-weight one (error_diffusion_equal.h). Lines run serpentine, the white
// plane in the opposite phase to the colour planes; with the double flag every
// input pixel gives two dots.
#pragma once

#include <cstdint>

#include "pipeline/base/layer_info.h"
#include "pipeline/halftone/halftone_line.h"

// One ink plane's diffusion record.
struct errdiff_f_st_tag {
  // length entries: the current and the previous line's errors interleaved,
  // entry row + 2k for dot k; entries left of dot 0 and right of the last dot
  // are never written and keep their initial values (the boundary errors).
  int32_t* errorLine;
  int32_t currentRow;   // 4 or 5
  int32_t previousRow;  // 5 or 4
  int32_t length;       // 2 x dots per line + 16
  int32_t direction;    // 1: the next line goes in its phase's first direction
  int32_t cursor;       // next INITERR entry of a blank dot (equal weights only)
};

// Number of per-state generators: one for each first plane a plane range can
// start at (0..6).
constexpr int kErrdiffGenerators = 7;

// Halftoner state of both two-neighbour families.
struct errdiff_st_tag {
  errdiff_f_st_tag planes[7];  // the first planeCount are used
  int32_t planeCount;
  uint8_t doubleDots;  // 1: two dots per input pixel
  // The line generators (rand0..rand3 for the first planes 0, 2, 4, 6, then
  // planes 1, 3, 5). They live in the state, not in the file, so two jobs
  // halftoning in one process neither race nor restart each other.
  uint32_t generators[kErrdiffGenerators];
};

// Returns a state owned by the caller (free with CloseErrdiff_Variable), or
// null when memory is short or an argument is out of range. The layer
// arguments are accepted and not used.
void* OpenErrdiff_Variable(int width, int8_t doubleDots, int planeCount, int layerCount, const LAYER_INFO* layers);
// Returns nothing; puts every plane's error line, direction, cursor and rows
// back to their open values. The generators carry on.
void ResetErrdiff_Variable(void* state);
// Returns nothing; frees the state (null allowed).
void CloseErrdiff_Variable(void* state);
// Returns 0; halftones planes first..last of one line: in = 16-bit plane
// pointers (width pixels each), out = byte plane pointers of dots / 8 bytes
// (a trailing partial byte, top-aligned, only when outBytes holds it).
int WriteErrdiff_From2_Variable_InFF00(void* state, uint16_t** in, uint8_t** out, int width, int outBytes, int first,
                                       int last);

// Line routines of one plane record: forward (left to right) or reverse, one
// or two dots per pixel; r0 = first threshold index (0..4095). They write
// width (or 2 x width) dots into out, whole bytes only.
void ErrVariable_Forward(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0);
void ErrVariable_Reverse(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0);
void ErrVariable_Forward_Double(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0);
void ErrVariable_Reverse_Double(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0);

namespace qvr {

// The two families of the shared framework.
enum class ErrdiffWeights { Variable, Equal };

// Returns a state owned by the caller (free with closeErrdiff), or null; see
// OpenErrdiff_Variable.
errdiff_st_tag* openErrdiff(int width, bool doubleDots, int planeCount);
// Returns nothing; see ResetErrdiff_Variable.
void resetErrdiff(errdiff_st_tag* state);
// Returns nothing; frees the state and its error lines (null allowed).
void closeErrdiff(errdiff_st_tag* state);
// Returns nothing; the write of either family (plane range, phase, generator,
// line order, row swap). outBytes bounds a trailing partial byte.
void writeErrdiff(ErrdiffWeights weights, errdiff_st_tag* state, uint16_t** in, uint8_t** out, int width, int outBytes,
                  int first, int last);
// Returns nothing; one line of one plane in the given direction. width =
// input pixels (the dots are cut to the record's room), outBytes = bytes out
// may take.
void errdiffLine(ErrdiffWeights weights, errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width,
                 bool doubleDots, bool reverse, int r0, int outBytes);
// Band halftoning in two steps, which together give what writeErrdiff gives
// line by line: first the range's generator draws the start offsets of
// `count` lines (line by line, plane by plane, into r0: count x planes of
// the range), then planes from..to of the range (any split of the range, on
// any threads) halftone those lines with their offsets. The range must lie
// within the state's planes.
void errdiffStartLines(errdiff_st_tag* state, int first, int last, int count, uint16_t* r0);
void errdiffPlaneLines(ErrdiffWeights weights, errdiff_st_tag* state, int first, int last, int from, int to,
                       const HalftoneLine* lines, int count, const uint16_t* r0);
// A range's planes and the start offsets its generator drew for a run of
// lines (errdiffStartLines: count x planes of the range).
struct ErrdiffRangeLines {
  int first;
  int last;
  const uint16_t* r0;
};
// Planes one whole-row kernel call takes.
constexpr int kErrdiffRowPlanes = 8;
// Returns nothing; halftones every plane of the given ranges (disjoint, of
// one state, offsets drawn) for `count` lines: what errdiffPlaneLines gives
// range by range. With a whole-row kernel all planes of a line, each in its
// own direction, go through one call; else each range runs in pairs.
void errdiffRowLines(ErrdiffWeights weights, errdiff_st_tag* state, const ErrdiffRangeLines* ranges, int rangeCount,
                     const HalftoneLine* lines, int count);
// Returns whether the kernel in use has a whole-row form.
bool errdiffRowKernel();
// The line kernels: the portable one, and one that works out the terms of
// eight dots at a time in AVX2 vectors ahead of the error chain, for
// processors that have AVX2, BMI2 and POPCNT; it also has the whole-row form
// (one plane per vector lane). All give the same dots and errors. Auto (the
// default) runs planes in pairs or alone on the portable kernel and whole
// rows on the AVX2 one where the processor has it.
enum class ErrdiffKernel { Scalar, Avx2, Auto };
// Returns false (and changes nothing) when the processor lacks the kernel;
// else every later line of every state in the process uses it. Meant for
// tests and benchmarks that compare the kernels.
bool useErrdiffKernel(ErrdiffKernel kernel);
ErrdiffKernel errdiffKernel();
// Returns the generator index (0..6) of a plane range starting at first.
int errdiffGeneratorIndex(int first);
// Returns the next value (0..32767) of a line generator and advances it.
uint32_t errdiffRandom(uint32_t& state);

}  // namespace qvr
