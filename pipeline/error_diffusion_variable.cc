// Two-neighbour error diffusion: the framework shared by the variable-weight and
// the equal-weight halftoner, and the variable-weight entry points.
#include "pipeline/error_diffusion_variable.h"

#include <climits>
#include <new>
#include <utility>

#include "pipeline/error_diffusion_tables.h"

namespace {

// A sample v weighs v x 256 on the error scale, so a full-ink sample of 65280 (0xFF00) weighs
// exactly one dot, 0xFF0000.
constexpr int32_t kFullDot = 0xFF0000;  // one dot on the error scale
constexpr int kFullInput = 65280;       // a full-ink sample
// THREOK has 4096 entries; a walk index kept with & 4095 wraps from 4095 back to 0.
constexpr int kThresholdMask = 4095;    // THREOK walks and wraps
// openErrdiff allocates width x 2 x 2 + 16 entries at most, and this bound keeps that count inside
// an int.
constexpr int kLargestWidth = (INT_MAX - 16) / 4;

using qvr::ErrdiffWeights;

// The two error rows are interleaved: dot k of a row sits at row + 2k, with row 4 or 5. The 16
// spare entries hold the boundary entries beside both ends. Direction 1 makes the first line after
// open run left to right, or right to left for the opposite-phase plane.
void initialErrors(errdiff_f_st_tag& plane) {
  for (int i = 0; i < plane.length; ++i) plane.errorLine[i] = static_cast<int32_t>(INITERR[i & 255]) * 65536;
  plane.currentRow = 4;
  plane.previousRow = 5;
  plane.direction = 1;
  plane.cursor = 0;
}

// One line of one plane. The previous dot's error stays in a register; each
// error entry is read once (previous row) and written once (current row).
// Dot k lands in bit 7 - (k & 7) of byte k / 8 whichever way the line runs.
template <ErrdiffWeights Weights, bool Reverse, bool Double>
void lineKernel(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int dots, int r0, int outBytes) {
  int32_t* current = plane->errorLine + plane->currentRow;
  const int32_t* previous = plane->errorLine + plane->previousRow;
  // The boundary entry beside the first dot processed.
  int32_t n = Reverse ? current[2 * dots] : current[-2];
  int r = r0;
  int cursor = plane->cursor;

  // n is the error of the dot processed just before, u the error of the same dot on the previous
  // line.
  auto step = [&](int k) -> unsigned {
    // In double mode each input pixel feeds two neighbouring dots.
    const int32_t v = in[Double ? k >> 1 : k];
    const int32_t u = previous[2 * k];
    int32_t acc;
    if constexpr (Weights == ErrdiffWeights::Variable) {
      // Light samples lean on the carried error: for n = 0x80000 and u = 0, a sample below 33
      // gives (7 x 0x80000) >> 3 = 0x70000, one up to 512 gives 0x60000, and a darker one gives
      // 0x40000.
      if (v < 33) {
        acc = (7 * n + u) >> 3;
      } else if (v <= 512) {
        acc = (3 * n + u) >> 2;
      } else {
        acc = (n + u) >> 1;
      }
    } else {
      acc = (n + u) >> 1;
    }
    acc += v << 8;
    unsigned dot;
    int32_t error;
    // A full sample always prints and takes no threshold, so the walk does not move.
    if (v == kFullInput) {
      dot = 1;
      error = acc - kFullDot;
    } else if constexpr (Weights == ErrdiffWeights::Variable) {
      // A blank sample never prints and takes no threshold. For acc = -0x40000 the error becomes
      // 0; for acc = 0 it becomes -0x950000.
      if (v == 0) {
        dot = 0;
        error = acc < -0x30000 ? acc + 0x40000 : acc - 0x950000;
      } else {
        // Both terms count in units of 65536, so v = 32000 raises the table entry by 100.
        const int32_t threshold = (THREOK[r] + v / 320) << 16;
        r = (r + 1) & kThresholdMask;
        dot = acc >= threshold;
        // -dot is 0 or all ones, so kFullDot is taken off only when the dot sets, without a
        // branch.
        error = acc - (kFullDot & -static_cast<int32_t>(dot));
      }
    } else {
      // Unlike the variable weights, the threshold is drawn before the blank test, so blank dots
      // also move the walk on.
      const int32_t threshold = THREOK[r] << 16;
      r = (r + 1) & kThresholdMask;
      if (v != 0) {
        dot = acc >= threshold;
        error = acc - (kFullDot & -static_cast<int32_t>(dot));
      } else {
        // A blank dot forgets the carried error and restarts from the table.
        dot = 0;
        // The cursor wraps after 256 entries and is kept in the plane record from line to line.
        error = static_cast<int32_t>(INITERR[cursor]) * 65536;
        cursor = (cursor + 1) & 255;
      }
    }
    current[2 * k] = error;
    n = error;
    return dot;
  };

  // For 21 dots there are 2 whole bytes and 5 trailing dots.
  const int fullBytes = dots >> 3;
  const int rest = dots & 7;
  auto partialByte = [&]() {
    unsigned bits = 0;
    if constexpr (Reverse) {
      for (int i = rest - 1; i >= 0; --i) bits |= step(fullBytes * 8 + i) << (7 - i);
    } else {
      for (int i = 0; i < rest; ++i) bits |= step(fullBytes * 8 + i) << (7 - i);
    }
    // The trailing dots are always diffused, but their byte is stored only when outBytes leaves
    // room for it.
    if (fullBytes < outBytes) out[fullBytes] = static_cast<uint8_t>(bits);
  };

  if constexpr (Reverse) {
    // A right-to-left line starts at its right end, so the partial byte comes first.
    if (rest) partialByte();
    for (int b = fullBytes - 1; b >= 0; --b) {
      unsigned bits = 0;
      for (int i = 7; i >= 0; --i) bits |= step(b * 8 + i) << (7 - i);
      out[b] = static_cast<uint8_t>(bits);
    }
  } else {
    for (int b = 0; b < fullBytes; ++b) {
      unsigned bits = 0;
      for (int i = 0; i < 8; ++i) bits = bits << 1 | step(b * 8 + i);
      out[b] = static_cast<uint8_t>(bits);
    }
    if (rest) partialByte();
  }
  // Only the cursor goes back to the record; each line brings a fresh threshold start r0.
  plane->cursor = cursor;
}

// Turns the run-time direction and doubling flags into one of four compiled kernels.
template <ErrdiffWeights Weights>
void lineByDirection(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int dots, bool doubleDots, bool reverse,
                     int r0, int outBytes) {
  if (reverse) {
    if (doubleDots) {
      lineKernel<Weights, true, true>(plane, in, out, dots, r0, outBytes);
    } else {
      lineKernel<Weights, true, false>(plane, in, out, dots, r0, outBytes);
    }
  } else if (doubleDots) {
    lineKernel<Weights, false, true>(plane, in, out, dots, r0, outBytes);
  } else {
    lineKernel<Weights, false, false>(plane, in, out, dots, r0, outBytes);
  }
}

// Dots a plane record has room for.
int capacity(const errdiff_f_st_tag* plane) {
  // length is 2 x dots + 16, so a record opened for 100 double-mode pixels (length 416) has room
  // for 200 dots.
  return (plane->length - 16) / 2;
}

// Dots of a line of `width` pixels, cut to the record's room (a wider line
// than opened would run off the error line).
int lineDots(const errdiff_f_st_tag* plane, int width, bool doubleDots) {
  if (width <= 0) return 0;
  // Computed in 64 bits so that doubling a large width cannot overflow.
  const int64_t dots = static_cast<int64_t>(width) * (doubleDots ? 2 : 1);
  return dots > capacity(plane) ? capacity(plane) : static_cast<int>(dots);
}

}  // namespace

namespace qvr {

errdiff_st_tag* openErrdiff(int width, bool doubleDots, int planeCount) {
  // A width of 0 is accepted: its records have room for no dots, and lines then write nothing.
  if (width < 0 || width > kLargestWidth || planeCount < 1 || planeCount > 7) return nullptr;
  auto* state = new (std::nothrow) errdiff_st_tag{};
  if (!state) return nullptr;
  state->planeCount = planeCount;
  state->doubleDots = doubleDots ? 1 : 0;
  const int length = width * (doubleDots ? 2 : 1) * 2 + 16;
  for (int p = 0; p < planeCount; ++p) {
    errdiff_f_st_tag& plane = state->planes[p];
    // On failure closeErrdiff frees the planes already allocated; the zero-initialised state
    // leaves the remaining pointers null.
    plane.errorLine = new (std::nothrow) int32_t[length];
    if (!plane.errorLine) {
      closeErrdiff(state);
      return nullptr;
    }
    plane.length = length;
    initialErrors(plane);
  }
  // Every open state starts its generators at 1, so each draws the same sequence of threshold
  // starts.
  for (uint32_t& generator : state->generators) generator = 1;
  return state;
}

void resetErrdiff(errdiff_st_tag* state) {
  if (!state) return;
  for (int p = 0; p < state->planeCount; ++p) {
    if (state->planes[p].errorLine) initialErrors(state->planes[p]);
  }
}

void closeErrdiff(errdiff_st_tag* state) {
  if (!state) return;
  for (errdiff_f_st_tag& plane : state->planes) delete[] plane.errorLine;
  delete state;
}

int errdiffGeneratorIndex(int first) {
  // Even starting planes map to first / 2 and odd ones to 4 + first / 2: 0 gives 0, 2 gives 1, 1
  // gives 4, 3 gives 5.
  return (first & 1) ? 4 + first / 2 : first / 2;
}

uint32_t errdiffRandom(uint32_t& state) {
  // A linear congruential step whose result is bits 16 to 30 (0..32767); shifted right by 3, it
  // gives a THREOK start of 0..4095.
  state = state * 214013u + 2531011u;
  return (state >> 16) & 0x7FFF;
}

void errdiffLine(ErrdiffWeights weights, errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width,
                 bool doubleDots, bool reverse, int r0, int outBytes) {
  if (!plane || !plane->errorLine || !in || !out) return;
  r0 &= kThresholdMask;
  const int dots = lineDots(plane, width, doubleDots);
  // With no dots the output bytes are left untouched.
  if (dots <= 0) return;
  if (weights == ErrdiffWeights::Variable) {
    lineByDirection<ErrdiffWeights::Variable>(plane, in, out, dots, doubleDots, reverse, r0, outBytes);
  } else {
    lineByDirection<ErrdiffWeights::Equal>(plane, in, out, dots, doubleDots, reverse, r0, outBytes);
  }
}

namespace {

// The white plane (the last of five or seven) runs in the opposite phase,
// so its passes never line up with those of the colour planes.
bool oppositePhase(const errdiff_st_tag* state, int first) {
  return (state->planeCount == 5 && first == 4) || (state->planeCount == 7 && first == 6);
}

// One plane's line after its start offset was drawn: direction, line, row
// swap.
void planeLine(ErrdiffWeights weights, errdiff_st_tag* state, int p, bool opposite, uint16_t** in, uint8_t** out,
               int width, int outBytes, int r0) {
  errdiff_f_st_tag* plane = &state->planes[p];
  // The direction flips on every line, so passes alternate left to right and right to left.
  const bool firstDirection = plane->direction == 1;
  plane->direction = firstDirection ? 0 : 1;
  const bool reverse = opposite ? firstDirection : !firstDirection;
  if (in[p] && out[p]) {
    errdiffLine(weights, plane, in[p], out[p], width, state->doubleDots != 0, reverse, r0, outBytes);
  }
  // Rows swap even when a plane has no input, so its error rows stay in step with the other lines.
  std::swap(plane->currentRow, plane->previousRow);
}

}  // namespace

void writeErrdiff(ErrdiffWeights weights, errdiff_st_tag* state, uint16_t** in, uint8_t** out, int width, int outBytes,
                  int first, int last) {
  if (!state || !in || !out) return;
  if (first < 0) first = 0;
  if (last > state->planeCount - 1) last = state->planeCount - 1;
  if (first > last) return;
  // The phase is chosen by the range's first plane and holds for every plane in the range.
  const bool opposite = oppositePhase(state, first);
  uint32_t& generator = state->generators[errdiffGeneratorIndex(first)];
  for (int p = first; p <= last; ++p) {
    // Each plane takes its own draw, in plane order, from the range's shared generator.
    const int r0 = static_cast<int>(errdiffRandom(generator) >> 3);
    planeLine(weights, state, p, opposite, in, out, width, outBytes, r0);
  }
}

// Draws the starts for count lines in the order writeErrdiff would (line i, plane k at i x planes
// + k), so planes can later run one by one with the same offsets.
void errdiffStartLines(errdiff_st_tag* state, int first, int last, int count, uint16_t* r0) {
  uint32_t& generator = state->generators[errdiffGeneratorIndex(first)];
  const int planes = last - first + 1;
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < planes; ++k) r0[i * planes + k] = static_cast<uint16_t>(errdiffRandom(generator) >> 3);
  }
}

// Runs one plane of the range over count lines, turning its direction and swapping its rows on
// each line, as writeErrdiff would.
void errdiffPlaneLines(ErrdiffWeights weights, errdiff_st_tag* state, int first, int last, int plane,
                       const HalftoneLine* lines, int count, const uint16_t* r0) {
  const bool opposite = oppositePhase(state, first);
  const int planes = last - first + 1;
  for (int i = 0; i < count; ++i) {
    const HalftoneLine& line = lines[i];
    planeLine(weights, state, plane, opposite, line.in, line.out, line.width, line.outBytes,
              r0[i * planes + plane - first]);
  }
}

}  // namespace qvr

void* OpenErrdiff_Variable(int width, int8_t doubleDots, int planeCount, int, const LAYER_INFO*) {
  return qvr::openErrdiff(width, doubleDots != 0, planeCount);
}

void ResetErrdiff_Variable(void* state) {
  qvr::resetErrdiff(static_cast<errdiff_st_tag*>(state));
}

void CloseErrdiff_Variable(void* state) {
  qvr::closeErrdiff(static_cast<errdiff_st_tag*>(state));
}

int WriteErrdiff_From2_Variable_InFF00(void* state, uint16_t** in, uint8_t** out, int width, int outBytes, int first,
                                       int last) {
  qvr::writeErrdiff(qvr::ErrdiffWeights::Variable, static_cast<errdiff_st_tag*>(state), in, out, width, outBytes, first,
                    last);
  return 0;
}

void ErrVariable_Forward(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0) {
  // Here outBytes equals the number of whole bytes, so trailing dots are diffused but never
  // stored; the double forms below give width / 4 for the same reason.
  qvr::errdiffLine(qvr::ErrdiffWeights::Variable, plane, in, out, width, false, false, r0, width / 8);
}

void ErrVariable_Reverse(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0) {
  qvr::errdiffLine(qvr::ErrdiffWeights::Variable, plane, in, out, width, false, true, r0, width / 8);
}

void ErrVariable_Forward_Double(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0) {
  qvr::errdiffLine(qvr::ErrdiffWeights::Variable, plane, in, out, width, true, false, r0, width / 4);
}

void ErrVariable_Reverse_Double(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width, int r0) {
  qvr::errdiffLine(qvr::ErrdiffWeights::Variable, plane, in, out, width, true, true, r0, width / 4);
}
