// Error diffusion with blue-noise modulated thresholds and per-channel
// parameters from a built-in row or a ".zebh" halftone parameter file.
#include "pipeline/halftone_file_diffusion.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "pipeline/environment.h"
#include "pipeline/error_diffusion_tables.h"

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

// Constants of one plane at each blue-noise column of the line's row: the
// level thresholds with their modulation added, and the cells where a forced
// dot may fall. Worked out once per line, they leave the per-dot loop with
// one lookup where it had a lookup, a clamp and four additions.
struct PlaneRow {
  struct Cell {
    int16_t t0, t1, t2, t6;
  } cell[256];
  uint8_t forced[256];
};

// Sets taken = error and level = code when v >= threshold. The outcome is as
// random as the blue noise, so it must be a conditional move, never a jump;
// the compiler turns the plain selects back into jumps, hence the assembly.
inline void pickAtOrAbove(int v, int threshold, int& taken, int error, unsigned& level, unsigned code) {
#if defined(__x86_64__)
  asm("cmpl %[t], %[v]\n\t"
      "cmovgel %[e], %[taken]\n\t"
      "cmovgel %[c], %[level]"
      : [taken] "+r"(taken), [level] "+r"(level)
      : [v] "r"(v), [t] "rm"(threshold), [e] "rm"(error), [c] "r"(code)
      : "cc");
#else
  const bool reached = v >= threshold;
  taken = reached ? error : taken;
  level = reached ? code : level;
#endif
}

// Working set of one plane during a line.
struct PlaneRun {
  _EDDATA* ch;
  const uint16_t* in;
  uint8_t* out;
  const PlaneRow* row;
  int16_t* e;
  int16_t near;  // the dot just made
  uint8_t acc;
  uint16_t input;
  int16_t p3, p4, p5, p7, forcedFar, forcedNear;
};

template <bool FourLevel>
PlaneRun startPlane(_EDDATA& ch, PlaneRow& row, const uint16_t* in, uint8_t* out, uint32_t y, uint32_t slotStart,
                    int dots, bool reverse) {
  const int16_t* shift = ch.shift + y * 256;
  const int16_t* noise = ch.tableA + y * 256;
  for (int x = 0; x < 256; ++x) {
    int16_t t = shift[x];
    if (FourLevel && t < 3) t = 2;
    row.cell[x] = {i16(ch.p[0] + t), i16(ch.p[1] + t), i16(ch.p[2] + t), i16(ch.p[6] + t)};
    row.forced[x] = noise[x] <= (FourLevel ? 0 : 1);
  }
  PlaneRun r{};
  r.ch = &ch;
  r.in = in;
  r.out = out;
  r.row = &row;
  r.e = ch.errorLine + slotStart + (reverse ? 3 * (dots - 1) : 0);
  r.near = r.e[reverse ? 3 : -3];
  r.acc = ch.output;
  r.input = ch.input;
  r.p3 = ch.p[3];
  r.p4 = ch.p[4];
  r.p5 = ch.p[5];
  r.p7 = ch.p[7];
  r.forcedFar = i16(-(r.p7 / 4));
  r.forcedNear = i16(-(r.p7 / 16));
  return r;
}

// The line of N planes in lockstep, the fast way: the planes of a range do
// not touch each other, so doing them side by side (rather than all planes per
// pixel) gives the same dots, and the error chains of two planes overlap in
// the processor. Mode is the slot cycle's mode, fixing the taps.
template <bool FourLevel, bool Reverse, bool HiRes, int Mode, int N>
void planesLine(PlaneRun* runs, int pixels, uint32_t x) {
  constexpr int kRuns = HiRes ? 2 : 1;
  constexpr int kStep = Reverse ? -3 : 3;
  constexpr int kTapB = Mode == 1 ? -2 : 1;
  constexpr int kTapC = Mode == 0 ? 2 : -1;
  constexpr int kDotsPerByte = FourLevel ? 4 : 8;
  constexpr int kPixelsPerGroup = kDotsPerByte / kRuns;
  // What changes from dot to dot lives in locals of its own, so that the
  // compiler keeps it in registers; the constants stay in the runs.
  const PlaneRun* r = runs;
  int16_t* e[N];
  int near[N], farther[N], value[N];  // the dot just made, the one before, the input
  unsigned acc[N];
  int p3[N], p4[N], p5[N];  // errors taken by levels 3, 2, 1, as locals so that picking one is a select
  for (int q = 0; q < N; ++q) {
    p3[q] = r[q].p3;
    p4[q] = r[q].p4;
    p5[q] = r[q].p5;
    e[q] = r[q].e;
    near[q] = r[q].near;
    farther[q] = e[q][-2 * kStep];
    value[q] = r[q].input;
    acc[q] = r[q].acc;
  }

  auto dot = [&](int q, int idx) {
    const PlaneRun& c = r[q];
    int16_t* const at = e[q];
    const PlaneRow::Cell cell = c.row->cell[idx];
    // Everything but the dot just made is known ahead of it.
    const int ahead = at[kTapB - kStep] + at[kTapC] + at[kTapB + kStep] + 2 * at[kTapB] + farther[q];
    const int in = value[q];
    // |sum >> 3| < 4096 and in <= 1023: no 16-bit wrap past this point.
    const int v = (i16(ahead + 2 * near[q]) >> 3) + in;
    unsigned level;
    int made;
    if (in > 0) {
      // The level decision is as random as the noise, so it is a chain of
      // selects, the lowest level first: the first threshold reached (from
      // the top) wins whatever order the thresholds come in.
      int taken = 0;
      level = 0;
      if constexpr (FourLevel) {
        pickAtOrAbove(v, cell.t2, taken, p5[q], level, 1u);
        pickAtOrAbove(v, cell.t1, taken, p4[q], level, 2u);
      }
      pickAtOrAbove(v, cell.t0, taken, p3[q], level, FourLevel ? 3u : 1u);
      if (c.row->forced[idx] && level == 0) [[unlikely]] {
        // Rare cells force a dot into deep negative error so that light
        // areas do not grow holes.
        if (v < c.forcedFar) {
          level = 1;
          taken = c.p7;
        } else if (v < c.forcedNear) {
          level = 1;
          taken = c.p5;
        }
      }
      made = std::min<int>(i16(v - taken), in);
    } else {
      level = 0;
      made = i16(v + 1);
      if (made >= cell.t6) made = i16(made - c.p7);
    }
    *at = i16(made);
    e[q] = at + kStep;
    farther[q] = near[q];
    near[q] = made;
    if constexpr (Reverse) {
      acc[q] = FourLevel ? (acc[q] >> 2 | level << 6) : (acc[q] >> 1 | level << 7);
    } else {
      acc[q] = FourLevel ? (acc[q] << 2 | level) : (acc[q] << 1 | level);
    }
  };
  auto pixel = [&](int j) {
    for (int q = 0; q < N; ++q) value[q] = qvr::halftoneInput(r[q].in[j]);
    for (int i = 0; i < kRuns; ++i) {
      const int idx = static_cast<int>(x);
      for (int q = 0; q < N; ++q) dot(q, idx);
      x = Reverse ? (x - 1) & 255 : (x + 1) & 255;
    }
  };

  const int groups = pixels / kPixelsPerGroup;
  const int rest = pixels - groups * kPixelsPerGroup;
  if constexpr (Reverse) {
    // Groups stay aligned to the left edge; the pixels past the last whole
    // group come first and are diffused, not written.
    for (int j = pixels - 1; j >= groups * kPixelsPerGroup; --j) pixel(j);
    for (int g = groups - 1; g >= 0; --g) {
      for (int j = kPixelsPerGroup - 1; j >= 0; --j) pixel(g * kPixelsPerGroup + j);
      for (int q = 0; q < N; ++q) r[q].out[g] = static_cast<uint8_t>(acc[q]);
    }
  } else {
    for (int g = 0; g < groups; ++g) {
      for (int j = 0; j < kPixelsPerGroup; ++j) pixel(g * kPixelsPerGroup + j);
      for (int q = 0; q < N; ++q) r[q].out[g] = static_cast<uint8_t>(acc[q]);
    }
    for (int j = 0; j < rest; ++j) pixel(groups * kPixelsPerGroup + j);
  }
  for (int q = 0; q < N; ++q) {
    r[q].ch->output = static_cast<uint8_t>(acc[q]);
    r[q].ch->input = static_cast<uint16_t>(value[q]);
    r[q].ch->errorPosition = e[q];
  }
}

template <bool FourLevel, bool Reverse, bool HiRes, int Mode>
void rangeLine(PlaneRun* runs, int count, int pixels, uint32_t x) {
  int q = 0;
  for (; q + 1 < count; q += 2) planesLine<FourLevel, Reverse, HiRes, Mode, 2>(runs + q, pixels, x);
  if (q < count) planesLine<FourLevel, Reverse, HiRes, Mode, 1>(runs + q, pixels, x);
}

template <bool FourLevel, bool Reverse, bool HiRes>
void rangeLineByMode(uint32_t mode, PlaneRun* runs, int count, int pixels, uint32_t x) {
  if (mode == 0) {
    rangeLine<FourLevel, Reverse, HiRes, 0>(runs, count, pixels, x);
  } else if (mode == 1) {
    rangeLine<FourLevel, Reverse, HiRes, 1>(runs, count, pixels, x);
  } else {
    rangeLine<FourLevel, Reverse, HiRes, 2>(runs, count, pixels, x);
  }
}

template <bool FourLevel>
void halftoneLine(_DEVDATA* handle, uint16_t** in, uint8_t** out, int pixels, int firstPlane, int lastPlane) {
  if (pixels <= 0) return;
  _EDSTATE* state = handle->state;
  _EDDATA& lead = state->channels[ColorTable(firstPlane, state)];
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
  if (dots > 0) {
    PlaneRun planes[kChannels];
    PlaneRow rows[kChannels];
    int count = 0;
    for (int p = firstPlane; p <= lastPlane; ++p) {
      if (!in[p] || !out[p]) continue;
      planes[count] = startPlane<FourLevel>(state->channels[ColorTable(p, state)], rows[count], in[p], out[p], y,
                                            lead.slotStart, dots, reverse);
      ++count;
    }
    auto* line =
        reverse ? (runs == 2 ? &rangeLineByMode<FourLevel, true, true> : &rangeLineByMode<FourLevel, true, false>)
                : (runs == 2 ? &rangeLineByMode<FourLevel, false, true> : &rangeLineByMode<FourLevel, false, false>);
    line(mode, planes, count, pixels, x0);
  }
  lead.x = reverse ? (x0 - static_cast<uint32_t>(dots)) & 255 : (x0 + static_cast<uint32_t>(dots)) & 255;
  lead.y = (y + 1) & 255;
  lead.mode = (mode + 1) % 3;
  ++lead.lineCount;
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
