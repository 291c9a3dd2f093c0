// Error diffusion with blue-noise modulated thresholds and per-channel
// parameters from a built-in row or a ".zebh" halftone parameter file.
#include "pipeline/halftone/halftone_file_diffusion.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "pipeline/halftone/error_diffusion_tables.h"
#include "pipeline/options/environment.h"

namespace {

constexpr int kChannels = 7;
constexpr int kTableCells = 256 * 256;
constexpr int kLargestWidth = (INT_MAX - 12) / 8;
enum Channel { K = 0, C = 1, M = 2, Y = 3, S1 = 4, S2 = 5, W = 6 };

// Slot start, taps to the previous line and to the line before, by mode.
constexpr uint32_t kSlotStart[3] = {6, 8, 7};
constexpr int32_t kTapB[3] = {1, -2, 1};
constexpr int32_t kTapC[3] = {2, -1, -1};

struct BuiltInRow {
  int32_t code;
  int32_t parameterFlag;
  int16_t p[kChannels][8];
};

#define QVR_HT_WHITE \
  { 0, 0, 0, 1023, 1023, 1023, 0, 388 }
#define QVR_HT_K43 \
  { 160, 103, 0, 1023, 640, 412, 0, 247 }
#define QVR_HT_M43 \
  { 158, 97, 0, 1023, 632, 388, 0, 232 }
#define QVR_HT_K45 \
  { 220, 175, 0, 1023, 682, 341, 0, 205 }
#define QVR_HT_M45 \
  { 211, 160, 0, 1023, 682, 341, 0, 205 }

}  // namespace

// Built-in parameter rows: code, flag, p0..p7 of K, C, M, Y, S1, S2, W.
const BuiltInRow htSetTblDiffusion[5] = {
    {kHalftoneTwoLevel,
     1,
     {QVR_HT_WHITE, QVR_HT_WHITE, QVR_HT_WHITE, QVR_HT_WHITE, QVR_HT_WHITE, QVR_HT_WHITE, QVR_HT_WHITE}},
    {kHalftoneColour,
     1,
     {QVR_HT_K43,
      {160, 100, 0, 1023, 640, 400, 0, 240},
      QVR_HT_M43,
      {148, 83, 0, 1023, 592, 332, 0, 199},
      QVR_HT_K43,
      QVR_HT_M43,
      QVR_HT_WHITE}},
    {kHalftoneWhiteColour,
     1,
     {QVR_HT_K43,
      {160, 100, 0, 1023, 640, 400, 0, 240},
      QVR_HT_M43,
      {148, 83, 0, 1023, 592, 332, 0, 199},
      QVR_HT_K43,
      QVR_HT_M43,
      QVR_HT_WHITE}},
    {kHalftoneHiResColour,
     1,
     {QVR_HT_K45,
      {213, 166, 0, 1023, 682, 341, 0, 205},
      QVR_HT_M45,
      {208, 158, 0, 1023, 682, 341, 0, 205},
      QVR_HT_K45,
      QVR_HT_M45,
      QVR_HT_WHITE}},
    {kHalftoneHiResWhiteColour,
     1,
     {QVR_HT_K45,
      {213, 166, 0, 1023, 682, 341, 0, 205},
      QVR_HT_M45,
      {208, 158, 0, 1023, 682, 341, 0, 205},
      QVR_HT_K45,
      QVR_HT_M45,
      QVR_HT_WHITE}},
};

#undef QVR_HT_WHITE
#undef QVR_HT_K43
#undef QVR_HT_M43
#undef QVR_HT_K45
#undef QVR_HT_M45

namespace {

bool invalidHandle(const void* handle) {
  return !handle || handle == reinterpret_cast<const void*>(~uintptr_t{0});
}

inline int16_t i16(int v) {
  return static_cast<int16_t>(v);
}

// Threshold shifts of one channel from its table B and the modulation
// parameters. Shifts past 15 give the same result as 15 on a 16-bit value and
// keep a damaged file from shifting out of range.
void prepareShifts(_EDSTATE* state) {
  const int c = std::min<int>(state->c, 15);
  const int d = std::min<int>(state->d, 15);
  for (_EDDATA& ch : state->channels) {
    if (!ch.shift || !ch.tableB) continue;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        const int16_t b = ch.tableB[y * 256 + x];
        const int16_t mirrored = ch.tableB[y * 256 + 255 - x];
        int16_t m;
        if (b >= state->b) {
          m = i16((mirrored >> c) + state->a + 2);
          if (m < 3) m = 2;
        } else {
          m = i16((mirrored >> d) + 2);
        }
        ch.shift[y * 256 + x] = i16(std::min<int16_t>(m, 255) * 4);
      }
    }
  }
}

void freeState(_EDSTATE* state) {
  if (!state) return;
  for (_EDDATA& ch : state->channels) {
    delete[] ch.tableA;
    delete[] ch.tableB;
    delete[] ch.shift;
    delete[] ch.errorLine;
  }
  delete state;
}

void freeHandle(_DEVDATA* handle) {
  if (!handle) return;
  freeState(handle->state);
  delete handle;
}

// Initial error of entry i of a channel's error line.
int16_t initialError(int channel, int i) {
  const int k = i & 255;
  switch (channel) {
    case K:
      return _INITERR[768 + k];
    case C:
      return _INITERR[k];
    case M:
      return _INITERR[256 + k];
    case Y:
      return _INITERR[512 + k];
    case S1:
      return _INITERR[512 + 2 * k];
    case S2:
      // The table has no room for the S2 rule (1024 + 2k); the odd entries
      // below 512 are used by no other two-step channel.
      return _INITERR[2 * k + 1];
    default:
      return _INITERR[2 * k];
  }
}

// Copies a 256 x 256 table in the orientation of a channel.
void orient(int16_t* to, const int16_t* from, int channel) {
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      int sy = y, sx = x;
      if (channel == C || channel == W) sx = 255 - x;
      if (channel == M || channel == S2) sy = 255 - y;
      if (channel == Y || channel == S1) {
        sx = 255 - x;
        sy = 255 - y;
      }
      to[y * 256 + x] = from[sy * 256 + sx];
    }
  }
}

void* openHalftoner(int levels, int8_t fileFlag, const char* filePath, uint8_t hiRes, uint8_t white, int width,
                    int colourCount) {
  if (width < 0 || width > kLargestWidth) return nullptr;
  auto* handle = new (std::nothrow) _DEVDATA{};
  if (!handle) return nullptr;
  handle->hiRes = hiRes ? 1 : 0;
  handle->state = new (std::nothrow) _EDSTATE{};
  if (!handle->state) {
    freeHandle(handle);
    return nullptr;
  }
  _EDSTATE* state = handle->state;
  state->colourCount = colourCount == 6 ? 6 : 4;
  const int dots = width * (hiRes ? 2 : 1);
  state->dots = dots;
  for (_EDDATA& ch : state->channels) {
    ch.tableA = new (std::nothrow) int16_t[kTableCells]();
    ch.tableB = new (std::nothrow) int16_t[kTableCells]();
    ch.shift = new (std::nothrow) int16_t[kTableCells]();
    ch.errorLine = new (std::nothrow) int16_t[3 * dots + 12]();
    if (!ch.tableA || !ch.tableB || !ch.shift || !ch.errorLine) {
      freeHandle(handle);
      return nullptr;
    }
  }
  ErrorDiffusionPageStart(handle, kChannels, dots);
  const int code = levels == 2 ? kHalftoneTwoLevel : (white ? kHalftoneHiResWhiteColour : kHalftoneHiResColour);
  if (!sethalftonerun(handle, code, fileFlag, filePath)) {
    freeHandle(handle);
    return nullptr;
  }
  return handle;
}

// Reads one text line of at most 259 characters into buffer (260 bytes); the
// rest of a longer line is skipped so that the next read starts on the next
// line. Returns false at the end of the file.
bool readLine(FILE* file, char* buffer, int size) {
  if (!std::fgets(buffer, size, file)) return false;
  if (!std::strchr(buffer, '\n')) {
    int ch;
    while ((ch = std::fgetc(file)) != EOF && ch != '\n') {
    }
  }
  return true;
}

bool commentLine(const char* line) {
  return line[0] == '#' || line[0] == ':';
}

// The dot loop works on 16-bit values held in the upper half of 32-bit words
// ("scaled"): additions and subtractions then wrap exactly as 16-bit ones do,
// an arithmetic shift of the word is the shift of the 16-bit value (with the
// bits shifted out left below it, which a comparison with a scaled threshold
// ignores), and no sign extension stands in the chain from one dot to the
// next.
inline uint32_t scaled(int v) {
  return static_cast<uint32_t>(v) << 16;
}

// Constants of one plane for the dots of a line in the order they are made:
// entry k serves the line's dots k, k + 256, ... (the blue-noise column walks
// one step per dot and wraps at 256). Worked out once per line, they leave the
// per-dot loop with one lookup where it had two, a clamp, a column step and
// four additions. One array per threshold, so that a dot's entry is at the
// dot number times 4 from each.
struct PlaneRow {
  // Scaled level thresholds with the modulation added: levels 3, 2, 1 (two
  // levels use top), and zero input.
  int32_t top[256], second[256], third[256], zero[256];
  uint8_t forced[256];  // 1: a forced dot may fall here
  // Level choices (see levelChoice) of levels 3, 2, 1 (1 for two levels) and
  // of the forced dots.
  uint32_t topChoice, secondChoice, thirdChoice, forcedFarChoice, forcedNearChoice;
  uint32_t p7;  // scaled
  int16_t forcedFar, forcedNear;
};

// The choice of a level, scaled: the error it takes less the level. Taking it
// from a scaled value subtracts the error and leaves the level in the lower
// half.
inline uint32_t levelChoice(unsigned level, int16_t error) {
  return scaled(error) - level;
}

// Sets choice = candidate when v >= threshold (signed words). The outcome is
// as random as the blue noise, so it must be a conditional move, never a
// jump; the compiler turns plain selects back into jumps, hence the assembly.
inline void chooseAtOrAbove(int32_t v, const int32_t& threshold, uint32_t& choice, uint32_t candidate) {
#if defined(__x86_64__)
  asm("cmpl %[t], %[v]\n\t"
      "cmovgel %[c], %[choice]"
      : [choice] "+r"(choice)
      : [v] "r"(v), [t] "m"(threshold), [c] "rm"(candidate)
      : "cc");
#else
  choice = v >= threshold ? candidate : choice;
#endif
}

// Returns the smaller of two signed words, by a conditional move for the same
// reason.
inline uint32_t smaller(uint32_t a, uint32_t b) {
#if defined(__x86_64__)
  asm("cmpl %[b], %[a]\n\t"
      "cmovgl %[b], %[a]"
      : [a] "+r"(a)
      : [b] "r"(b)
      : "cc");
  return a;
#else
  return static_cast<int32_t>(a) > static_cast<int32_t>(b) ? b : a;
#endif
}

// Working set of one plane during a line.
struct PlaneRun {
  _EDDATA* ch;
  const uint16_t* in;
  uint8_t* out;
  int16_t* e;
  int16_t near;  // the dot just made
  uint8_t acc;
  uint16_t input;
};

PlaneRun startPlane(_EDDATA& ch, const uint16_t* in, uint8_t* out, uint32_t slotStart, int dots, bool reverse) {
  PlaneRun r{};
  r.ch = &ch;
  r.in = in;
  r.out = out;
  r.e = ch.errorLine + slotStart + (reverse ? 3 * (dots - 1) : 0);
  r.near = r.e[reverse ? 3 : -3];
  r.acc = ch.output;
  r.input = ch.input;
  return r;
}

// Lays out the row constants of a plane in dot order from column x on.
template <bool FourLevel, bool Reverse>
void planeRow(const _EDDATA& ch, uint32_t x, uint32_t y, PlaneRow& row) {
  const int16_t* shift = ch.shift + y * 256;
  const int16_t* noise = ch.tableA + y * 256;
  for (uint32_t k = 0; k < 256; ++k) {
    const uint32_t c = (Reverse ? x - k : x + k) & 255;
    int16_t t = shift[c];
    if (FourLevel && t < 3) t = 2;
    auto threshold = [&](int16_t p) { return static_cast<int32_t>(scaled(i16(p + t))); };
    row.top[k] = threshold(ch.p[0]);
    row.second[k] = threshold(ch.p[1]);
    row.third[k] = threshold(ch.p[2]);
    row.zero[k] = threshold(ch.p[6]);
    row.forced[k] = noise[c] <= (FourLevel ? 0 : 1);
  }
  row.topChoice = levelChoice(FourLevel ? 3 : 1, ch.p[3]);
  row.secondChoice = levelChoice(2, ch.p[4]);
  row.thirdChoice = levelChoice(1, ch.p[5]);
  row.forcedFarChoice = levelChoice(1, ch.p[7]);
  row.forcedNearChoice = levelChoice(1, ch.p[5]);
  row.p7 = scaled(ch.p[7]);
  row.forcedFar = i16(-(ch.p[7] / 4));
  row.forcedNear = i16(-(ch.p[7] / 16));
}

// What changes from dot to dot in one plane. Each plane has a variable of
// its own (no array), so that the compiler keeps the fields in registers.
struct Lane {
  int16_t* e;     // error entry of the dot to make
  uint32_t near;  // the dot just made, scaled, its level below
  unsigned acc;   // output byte being filled
  // With Window (else read again from the error line, which leaves the
  // registers to two planes): the dot before the one just made, and the
  // previous line's entries beside the dot (before it and at it).
  uint32_t farther;
  int before;
  int at;
};

// Makes dot s of a line in one plane.
template <bool FourLevel, bool Reverse, int Mode, bool Window>
[[gnu::always_inline]] inline void makeDot(Lane& l, const PlaneRow& row, unsigned s, const uint32_t& input) {
  constexpr int kStep = Reverse ? -3 : 3;
  constexpr int kTapB = Mode == 1 ? -2 : 1;
  constexpr int kTapC = Mode == 0 ? 2 : -1;
  constexpr uint32_t kWhole = 0xffff0000u;
  int16_t* const at = l.e;
  const unsigned k = s & 255;
  // The sum of the eight weighted neighbours wraps to 16 bits before the
  // shift; everything but the dot just made is known ahead of it. The levels
  // below the scaled values add at most 9 and never reach the upper half.
  uint32_t ahead;
  if constexpr (Window) {
    const int after = at[kTapB + kStep];
    ahead = scaled(l.before + at[kTapC] + after + 2 * l.at) + l.farther;
    l.before = l.at;
    l.at = after;
  } else {
    ahead = scaled(at[kTapB - kStep] + at[kTapC] + at[kTapB + kStep] + 2 * at[kTapB] + at[-2 * kStep]);
  }
  const uint32_t sum = ahead + 2 * l.near;
  // |sum >> 3| < 4096 and in <= 1023: v (the upper half) does not wrap.
  const int32_t v = (static_cast<int32_t>(sum) >> 3) + static_cast<int32_t>(input);
  uint32_t choice = 0;
  uint32_t made;
  if (static_cast<int32_t>(input) > 0) [[likely]] {
    // The lowest level first: the first threshold reached from the top wins
    // whatever order the thresholds come in.
    if constexpr (FourLevel) {
      chooseAtOrAbove(v, row.third[k], choice, row.thirdChoice);
      chooseAtOrAbove(v, row.second[k], choice, row.secondChoice);
    }
    chooseAtOrAbove(v, row.top[k], choice, row.topChoice);
    if (row.forced[k] && choice == 0) [[unlikely]] {
      // Rare cells force a dot into deep negative error so that light areas
      // do not grow holes.
      if ((v >> 16) < row.forcedFar) {
        choice = row.forcedFarChoice;
      } else if ((v >> 16) < row.forcedNear) {
        choice = row.forcedNearChoice;
      }
    }
    const uint32_t taken = (static_cast<uint32_t>(v) & kWhole) - choice;
    made = smaller(taken, input);
    const unsigned level = taken & 3;
    if constexpr (Reverse) {
      l.acc = FourLevel ? (l.acc >> 2 | level << 6) : (l.acc >> 1 | level << 7);
    } else {
      l.acc = FourLevel ? (l.acc << 2 | level) : (l.acc << 1 | level);
    }
  } else {
    made = (static_cast<uint32_t>(v) & kWhole) + scaled(1);
    if (static_cast<int32_t>(made) >= row.zero[k]) made -= row.p7;
    l.acc = Reverse ? l.acc >> (FourLevel ? 2 : 1) : l.acc << (FourLevel ? 2 : 1);
  }
  *at = static_cast<int16_t>(made >> 16);
  l.e = at + kStep;
  if constexpr (Window) l.farther = l.near;
  l.near = made;
}

// Pixels of a stretch are mapped to inputs in a loop of their own, which the
// compiler vectorises.
constexpr int kStretch = 256;

// Returns qvr::halftoneInput(sample) without a division: 1023 / 65280 =
// 341 / (256 * 85), and w / 85 for w < 86977 is (w * 49345) >> 22 with the
// product within 32 bits, which vector units multiply.
constexpr uint32_t mappedInput(uint16_t sample) {
  const uint32_t s = sample > 65280 ? 65280u : sample;
  return (((s * 341u + 10880u) >> 8) * 49345u) >> 22;
}

constexpr bool mappedInputIsExact() {
  for (uint32_t s = 0; s <= 0xffff; ++s) {
    const uint32_t t = s > 65280 ? 65280u : s;
    if (mappedInput(static_cast<uint16_t>(s)) != (t * 1023u + 32640u) / 65280u) return false;
  }
  return true;
}
static_assert(mappedInputIsExact());

// Maps count samples to scaled inputs.
void mapStretch(const uint16_t* from, uint32_t* to, int count) {
  for (int k = 0; k < count; ++k) to[k] = mappedInput(from[k]) << 16;
}

// Makes the dots of count pixels (inputs in the order of the pixels, made
// backwards with Reverse) of N planes, from
// dot s of the line on, and writes a byte per whole group from byte `byte`
// on. A function of its own, with the lanes copied into locals, so that the
// compiler has the registers for the dot chain. Returns the next dot number.
template <bool FourLevel, bool Reverse, bool HiRes, int Mode, int N>
[[gnu::noinline]] unsigned stretchDots(Lane* lanes, const PlaneRun* runs, const PlaneRow* rows,
                                       const uint32_t (*inputs)[kStretch], int count, unsigned s, int byte) {
  constexpr int kRuns = HiRes ? 2 : 1;
  constexpr int kPixelsPerGroup = (FourLevel ? 4 : 8) / kRuns;
  // Two planes leave no registers for the window.
  constexpr bool kWindow = N == 1;
  Lane l0 = lanes[0], l1 = lanes[N - 1];
  const PlaneRun& c0 = runs[0];
  const PlaneRun& c1 = runs[N - 1];
  const PlaneRow& r0 = rows[0];
  const PlaneRow& r1 = rows[N - 1];
  auto pixel = [&](int made) {
    const int k = Reverse ? count - 1 - made : made;
    for (int i = 0; i < kRuns; ++i) {
      makeDot<FourLevel, Reverse, Mode, kWindow>(l0, r0, s, inputs[0][k]);
      if constexpr (N == 2) makeDot<FourLevel, Reverse, Mode, kWindow>(l1, r1, s, inputs[N - 1][k]);
      ++s;
    }
  };
  const int groups = count / kPixelsPerGroup;
  int k = 0;
  for (int g = 0; g < groups; ++g) {
    for (int j = 0; j < kPixelsPerGroup; ++j) pixel(k++);
    c0.out[byte] = static_cast<uint8_t>(l0.acc);
    if constexpr (N == 2) c1.out[byte] = static_cast<uint8_t>(l1.acc);
    byte += Reverse ? -1 : 1;
  }
  for (; k < count; ++k) pixel(k);
  lanes[0] = l0;
  if constexpr (N == 2) lanes[N - 1] = l1;
  return s;
}

// The line of N (1 or 2) planes in lockstep, the fast way: the planes of a
// range do not touch each other, so doing them side by side (rather than all
// planes per pixel) gives the same dots, and the error chains of two planes
// overlap in the processor. Mode is the slot cycle's mode, fixing the taps.
template <bool FourLevel, bool Reverse, bool HiRes, int Mode, int N>
void planesLine(PlaneRun* runs, int pixels, uint32_t x, uint32_t y) {
  static_assert(N == 1 || N == 2);
  constexpr int kRuns = HiRes ? 2 : 1;
  constexpr int kStep = Reverse ? -3 : 3;
  constexpr int kTapB = Mode == 1 ? -2 : 1;
  constexpr int kPixelsPerGroup = (FourLevel ? 4 : 8) / kRuns;
  static_assert(kStretch % kPixelsPerGroup == 0);
  PlaneRow rows[N];
  Lane lanes[N];
  uint16_t last[N];  // input of the last pixel made
  for (int q = 0; q < N; ++q) {
    const PlaneRun& c = runs[q];
    planeRow<FourLevel, Reverse>(*c.ch, x, y, rows[q]);
    lanes[q] = Lane{c.e, scaled(c.near), c.acc, scaled(c.e[-2 * kStep]), c.e[kTapB - kStep], c.e[kTapB]};
    last[q] = c.input;
  }
  unsigned s = 0;  // dots made in this line
  // Inputs of the stretch, scaled.
  uint32_t inputs[N][kStretch];
  // Pixels first, first -+ 1, ... (count of them, in the direction of the
  // line), from a whole group on or with no whole group.
  auto stretch = [&](int first, int count) {
    for (int q = 0; q < N; ++q) {
      const uint16_t* from = runs[q].in + first;
      mapStretch(Reverse ? from - (count - 1) : from, inputs[q], count);
      last[q] = qvr::halftoneInput(from[Reverse ? 1 - count : count - 1]);
    }
    s = stretchDots<FourLevel, Reverse, HiRes, Mode, N>(lanes, runs, rows, inputs, count, s, first / kPixelsPerGroup);
  };

  const int groups = pixels / kPixelsPerGroup;
  const int rest = pixels - groups * kPixelsPerGroup;
  const int whole = groups * kPixelsPerGroup;
  if constexpr (Reverse) {
    // Groups stay aligned to the left edge; the pixels past the last whole
    // group come first and are diffused, not written.
    if (rest > 0) stretch(pixels - 1, rest);
    for (int done = 0; done < whole; done += kStretch) stretch(whole - 1 - done, std::min(kStretch, whole - done));
  } else {
    for (int done = 0; done < whole; done += kStretch) stretch(done, std::min(kStretch, whole - done));
    if (rest > 0) stretch(whole, rest);
  }
  for (int q = 0; q < N; ++q) {
    runs[q].ch->output = static_cast<uint8_t>(lanes[q].acc);
    runs[q].ch->input = last[q];
    runs[q].ch->errorPosition = lanes[q].e;
  }
}

template <bool FourLevel, bool Reverse, bool HiRes, int Mode>
void rangeLine(PlaneRun* runs, int count, int pixels, uint32_t x, uint32_t y) {
  int q = 0;
  for (; q + 1 < count; q += 2) planesLine<FourLevel, Reverse, HiRes, Mode, 2>(runs + q, pixels, x, y);
  if (q < count) planesLine<FourLevel, Reverse, HiRes, Mode, 1>(runs + q, pixels, x, y);
}

template <bool FourLevel, bool Reverse, bool HiRes>
void rangeLineByMode(uint32_t mode, PlaneRun* runs, int count, int pixels, uint32_t x, uint32_t y) {
  if (mode == 0) {
    rangeLine<FourLevel, Reverse, HiRes, 0>(runs, count, pixels, x, y);
  } else if (mode == 1) {
    rangeLine<FourLevel, Reverse, HiRes, 1>(runs, count, pixels, x, y);
  } else {
    rangeLine<FourLevel, Reverse, HiRes, 2>(runs, count, pixels, x, y);
  }
}

// Takes the next line of the range led by `lead`: its slot cycle, direction
// and blue-noise position are recorded in *start and the lead moves on. A
// line of no pixels leaves the lead as it is (start->pixels = 0).
void startLine(const _DEVDATA* handle, _EDDATA& lead, int pixels, qvr::HalftoneLineStart* start) {
  *start = qvr::HalftoneLineStart{};
  if (pixels <= 0) return;
  const _EDSTATE* state = handle->state;
  const uint32_t mode = lead.mode % 3;
  lead.slotStart = kSlotStart[mode];
  lead.tapB = kTapB[mode];
  lead.tapC = kTapC[mode];
  const bool reverse = (lead.lineCount & 1) != 0;
  const int runs = handle->hiRes ? 2 : 1;
  // A line wider than opened is cut to the error line's room.
  pixels = std::min(pixels, state->dots / runs);
  const int dots = pixels * runs;
  const uint32_t x0 = lead.x & 255, y = lead.y & 255;
  *start = qvr::HalftoneLineStart{mode, x0, y, reverse, pixels};
  lead.x = reverse ? (x0 - static_cast<uint32_t>(dots)) & 255 : (x0 + static_cast<uint32_t>(dots)) & 255;
  lead.y = (y + 1) & 255;
  lead.mode = (mode + 1) % 3;
  ++lead.lineCount;
}

// Halftones planes firstPlane..lastPlane of one started line.
template <bool FourLevel>
void planesOfLine(_DEVDATA* handle, const qvr::HalftoneLineStart& start, uint16_t** in, uint8_t** out, int firstPlane,
                  int lastPlane) {
  if (start.pixels <= 0) return;
  _EDSTATE* state = handle->state;
  const int runs = handle->hiRes ? 2 : 1;
  const int dots = start.pixels * runs;
  if (dots <= 0) return;
  PlaneRun planes[kChannels];
  int count = 0;
  for (int p = firstPlane; p <= lastPlane; ++p) {
    if (!in[p] || !out[p]) continue;
    planes[count] =
        startPlane(state->channels[ColorTable(p, state)], in[p], out[p], kSlotStart[start.mode], dots, start.reverse);
    ++count;
  }
  auto* line = start.reverse
                   ? (runs == 2 ? &rangeLineByMode<FourLevel, true, true> : &rangeLineByMode<FourLevel, true, false>)
                   : (runs == 2 ? &rangeLineByMode<FourLevel, false, true> : &rangeLineByMode<FourLevel, false, false>);
  line(start.mode, planes, count, start.pixels, start.x0, start.y);
}

template <bool FourLevel>
void halftoneLine(_DEVDATA* handle, uint16_t** in, uint8_t** out, int pixels, int firstPlane, int lastPlane) {
  qvr::HalftoneLineStart start;
  startLine(handle, handle->state->channels[ColorTable(firstPlane, handle->state)], pixels, &start);
  planesOfLine<FourLevel>(handle, start, in, out, firstPlane, lastPlane);
}

// Checks a call and cuts its plane range to the seven channels.
bool usableCall(void* handle, uint16_t** in, uint8_t** out, int& firstPlane, int& lastPlane) {
  if (invalidHandle(handle) || !static_cast<_DEVDATA*>(handle)->state || !in || !out) return false;
  firstPlane = std::max(firstPlane, 0);
  lastPlane = std::min(lastPlane, kChannels - 1);
  return firstPlane <= lastPlane;
}

// One literal kernel run over a plane range (the per-pixel form of
// planeLine, kept for the kernel entry points).
template <bool FourLevel, bool Reverse>
void kernelRun(_EDSTATE* state, int firstPlane, int endPlane) {
  const _EDDATA& lead = state->channels[ColorTable(firstPlane, state)];
  const int x = static_cast<int>(lead.x & 255), y = static_cast<int>(lead.y & 255);
  const int idx = y * 256 + x;
  const int tapB = lead.tapB, tapC = lead.tapC;
  const int side = Reverse ? 3 : -3;
  for (int p = firstPlane; p < endPlane; ++p) {
    _EDDATA& ch = state->channels[ColorTable(p, state)];
    int16_t* e = ch.errorPosition;
    const int16_t mirrored = ch.tableB[y * 256 + 255 - x];
    int16_t m;
    if (ch.tableB[idx] >= state->b) {
      m = i16((mirrored >> std::min<int>(state->c, 15)) + state->a + 2);
      if (m < 3) m = 2;
    } else {
      m = i16((mirrored >> std::min<int>(state->d, 15)) + 2);
    }
    int16_t t = i16(std::min<int16_t>(m, 255) * 4);
    if (FourLevel && t < 3) t = 2;
    const int16_t sum = i16(e[tapB - 3] + e[tapC] + e[tapB + 3] + e[2 * side] + 2 * (e[side] + e[tapB]));
    const int input = ch.input;
    int16_t v = i16((sum >> 3) + input);
    unsigned level = 0;
    const int16_t* q = ch.p;
    if (input > 0) {
      if (v >= i16(q[0] + t)) {
        level = FourLevel ? 3 : 1;
        v = i16(v - q[3]);
      } else if (FourLevel && v >= i16(q[1] + t)) {
        level = 2;
        v = i16(v - q[4]);
      } else if (FourLevel && v >= i16(q[2] + t)) {
        level = 1;
        v = i16(v - q[5]);
      } else if (ch.tableA[idx] <= (FourLevel ? 0 : 1)) {
        if (v < i16(-(q[7] / 4))) {
          level = 1;
          v = i16(v - q[7]);
        } else if (v < i16(-(q[7] / 16))) {
          level = 1;
          v = i16(v - q[5]);
        }
      }
      if (v > input) v = i16(input);
    } else {
      v = i16(v + 1);
      if (v >= i16(q[6] + t)) v = i16(v - q[7]);
    }
    *e = v;
    ch.errorPosition = e + (Reverse ? -3 : 3);
    if (Reverse) {
      ch.output = static_cast<uint8_t>(FourLevel ? (ch.output >> 2 | level << 6) : (ch.output >> 1 | level << 7));
    } else {
      ch.output = static_cast<uint8_t>(FourLevel ? (ch.output << 2 | level) : (ch.output << 1 | level));
    }
  }
}

}  // namespace

void ErrorDiffusionPageStart(_DEVDATA* handle, int channels, int W) {
  if (invalidHandle(handle) || !handle->state) return;
  _EDSTATE* state = handle->state;
  channels = std::clamp(channels, 0, kChannels);
  W = std::min(W, state->dots);
  for (int c = 0; c < channels; ++c) {
    _EDDATA& ch = state->channels[c];
    if (ch.errorLine) {
      for (int i = 0; i < 3 * W + 12; ++i) ch.errorLine[i] = initialError(c, i);
    }
    ch.mode = 0;
    ch.lineCount = 0;
    if (ch.tableA) orient(ch.tableA, BN_p256, c);
    if (ch.tableB) orient(ch.tableB, BN_pm256, c);
  }
  prepareShifts(state);
}

const char* qvr::halftoneFileName(int code) {
  switch (code) {
    case kHalftoneColour:
      return "QVR7m_CO.zebh";
    case kHalftoneWhiteColour:
      return "QVR7m_WCMYK.zebh";
    case kHalftoneHiResColour:
      return "QVR7m_HR_CO.zebh";
    case kHalftoneHiResWhiteColour:
      return "QVR7m_HR_WCMYK.zebh";
    default:
      return nullptr;
  }
}

int sethalftonerun(_DEVDATA* handle, int code, int8_t fileFlag, const char* filePath) {
  if (invalidHandle(handle) || !handle->state) return 0;
  if (const char* name = qvr::halftoneFileName(code)) {
    char folder[260] = {};
    ZEGetDriverPath(folder);
    return readhalftone(handle, (std::string(folder) + name).c_str());
  }
  if (fileFlag == 0) return sethalftone(handle, code);
  return filePath ? readhalftone(handle, filePath) : 0;
}

int sethalftone(_DEVDATA* handle, int code) {
  if (invalidHandle(handle) || !handle->state) return 0;
  for (const BuiltInRow& row : htSetTblDiffusion) {
    if (row.code != code) continue;
    _EDSTATE* state = handle->state;
    for (int c = 0; c < kChannels; ++c) std::memcpy(state->channels[c].p, row.p[c], sizeof row.p[c]);
    handle->parameterFlag = row.parameterFlag;
    state->a = 128;
    state->b = 80;
    state->c = 3;
    state->d = 5;
    prepareShifts(state);
    return 1;
  }
  return 0;
}

int readhalftone(_DEVDATA* handle, const char* path) {
  if (invalidHandle(handle) || !handle->state || !path) return 0;
  FILE* file = std::fopen(path, "r");
  if (!file) return 0;
  _EDSTATE* state = handle->state;
  handle->parameterFlag = 1;
  char line[260];
  bool more = true;
  for (int c = 0; c < kChannels && more; ++c) {
    more = readLine(file, line, sizeof line);
    if (!more || commentLine(line)) continue;
    // Numbers a short line does not give keep their previous values.
    int v[8];
    const int got =
        std::sscanf(line, "%d,%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    for (int i = 0; i < got; ++i) state->channels[c].p[i] = i16(v[i]);
  }
  if (more && readLine(file, line, sizeof line) && !commentLine(line)) {
    int v[4];
    const int got = std::sscanf(line, "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]);
    if (got > 0) state->a = static_cast<uint16_t>(v[0]);
    if (got > 1) state->b = i16(v[1]);
    if (got > 2) state->c = static_cast<uint8_t>(v[2]);
    if (got > 3) state->d = static_cast<uint8_t>(v[3]);
  }
  std::fclose(file);
  prepareShifts(state);
  return 1;
}

int ColorTable(int plane, const _EDSTATE* state) {
  static constexpr int kFour[7] = {K, Y, C, M, W, S1, S2};
  static constexpr int kSix[7] = {K, Y, C, M, S1, S2, W};
  plane = std::clamp(plane, 0, kChannels - 1);
  return state && state->colourCount == 6 ? kSix[plane] : kFour[plane];
}

void outlevel1a_forward(_EDSTATE* state, int firstPlane, int endPlane) {
  kernelRun<false, false>(state, firstPlane, endPlane);
}

void outlevel1a_reverse(_EDSTATE* state, int firstPlane, int endPlane) {
  kernelRun<false, true>(state, firstPlane, endPlane);
}

void outlevel3a_forward(_EDSTATE* state, int firstPlane, int endPlane) {
  kernelRun<true, false>(state, firstPlane, endPlane);
}

void outlevel3a_reverse(_EDSTATE* state, int firstPlane, int endPlane) {
  kernelRun<true, true>(state, firstPlane, endPlane);
}

void* OpenErrdiff_BH13v2(int8_t fileFlag, const char* filePath, RESOLUTION, uint8_t hiRes, uint8_t white, int width,
                         int colourCount) {
  return openHalftoner(2, fileFlag, filePath, hiRes, white, width, colourCount);
}

void* OpenErrdiff_BH13v4(int8_t fileFlag, const char* filePath, RESOLUTION, uint8_t hiRes, uint8_t white, int width,
                         int colourCount) {
  return openHalftoner(4, fileFlag, filePath, hiRes, white, width, colourCount);
}

void ResetErrdiff_BH13v2(void* handle) {
  if (invalidHandle(handle) || !static_cast<_DEVDATA*>(handle)->state) return;
  for (_EDDATA& ch : static_cast<_DEVDATA*>(handle)->state->channels) {
    ch.mode = 0;
    ch.lineCount = 0;
  }
}

void ResetErrdiff_BH13v4(void* handle) {
  ResetErrdiff_BH13v2(handle);
}

void CloseErrdiff_BH13v2(void* handle) {
  if (invalidHandle(handle)) return;
  freeHandle(static_cast<_DEVDATA*>(handle));
}

void CloseErrdiff_BH13v4(void* handle) {
  CloseErrdiff_BH13v2(handle);
}

int WriteErrdiff_From_BH13v2_InFF00(void* handle, uint16_t** in, uint8_t** out, int pixels, int, int firstPlane,
                                    int lastPlane) {
  if (usableCall(handle, in, out, firstPlane, lastPlane)) {
    halftoneLine<false>(static_cast<_DEVDATA*>(handle), in, out, pixels, firstPlane, lastPlane);
  }
  return 0;
}

int WriteErrdiff_From_BH13v4_InFF00(void* handle, uint16_t** in, uint8_t** out, int pixels, int, int firstPlane,
                                    int lastPlane) {
  if (usableCall(handle, in, out, firstPlane, lastPlane)) {
    halftoneLine<true>(static_cast<_DEVDATA*>(handle), in, out, pixels, firstPlane, lastPlane);
  }
  return 0;
}

int WriteErrdiff_From_BH13v4v2_InFF00(void* handle, uint16_t** in, uint8_t** out, int pixels, int, int firstPlane,
                                      int lastPlane) {
  if (!usableCall(handle, in, out, firstPlane, lastPlane)) return 0;
  auto* devdata = static_cast<_DEVDATA*>(handle);
  // Colour planes four-level, the white plane (planes from the colour count
  // on) two-level, each part as a range of its own.
  const int colourCount = static_cast<int>(devdata->state->colourCount);
  if (firstPlane < colourCount) {
    halftoneLine<true>(devdata, in, out, pixels, firstPlane, std::min(lastPlane, colourCount - 1));
  }
  if (lastPlane >= colourCount) {
    halftoneLine<false>(devdata, in, out, pixels, std::max(firstPlane, colourCount), lastPlane);
  }
  return 0;
}

namespace qvr {

bool halftoneFourLevel(const void* handle, int type, int plane) {
  if (type == 3) return true;
  if (type != 5) return false;
  const auto* h = static_cast<const _DEVDATA*>(handle);
  return plane < static_cast<int>(h->state->colourCount);
}

void halftoneStartLines(void* handle, int firstPlane, const HalftoneLine* lines, int count, HalftoneLineStart* starts) {
  auto* h = static_cast<_DEVDATA*>(handle);
  _EDDATA& lead = h->state->channels[ColorTable(firstPlane, h->state)];
  for (int i = 0; i < count; ++i) startLine(h, lead, lines[i].width, &starts[i]);
}

void halftonePlaneLines(void* handle, bool fourLevel, int firstPlane, int lastPlane, const HalftoneLine* lines,
                        int count, const HalftoneLineStart* starts) {
  auto* h = static_cast<_DEVDATA*>(handle);
  for (int i = 0; i < count; ++i) {
    if (fourLevel) {
      planesOfLine<true>(h, starts[i], lines[i].in, lines[i].out, firstPlane, lastPlane);
    } else {
      planesOfLine<false>(h, starts[i], lines[i].in, lines[i].out, firstPlane, lastPlane);
    }
  }
}

}  // namespace qvr
