// Two-neighbour error diffusion: the framework shared by the variable-weight and
// the equal-weight halftoner, and the variable-weight entry points.
#include "pipeline/halftone/error_diffusion_variable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstddef>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "pipeline/halftone/error_diffusion_tables.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr int32_t kFullDot = 0xFF0000;  // one dot on the error scale
constexpr int kFullInput = 65280;       // a full-ink sample
constexpr int kThresholdMask = 4095;    // THREOK walks and wraps
constexpr int kLargestWidth = (INT_MAX - 16) / 4;

using qvr::ErrdiffWeights;

void initialErrors(errdiff_f_st_tag& plane) {
  for (int i = 0; i < plane.length; ++i) plane.errorLine[i] = static_cast<int32_t>(INITERR[i & 255]) * 65536;
  plane.currentRow = 4;
  plane.previousRow = 5;
  plane.direction = 1;
  plane.cursor = 0;
}

// One plane of a line that runs beside others: its own error rows, input,
// output, carried error, threshold walk and blank-dot cursor.
struct Lane {
  int32_t* current;
  const int32_t* previous;
  const uint16_t* in;
  uint8_t* out;
  int32_t n;
  int r;
  int cursor;
};

// What a dot takes from its input sample: worked out once per pixel, so
// the two dots of a doubled pixel share it and the error chain is left with
// the steps that depend on the carried error.
struct Sample {
  int32_t v;
  int32_t shifted;  // v << 8
  int32_t offset;   // threshold offset (v / 320) << 16 of the variable weights
  int32_t weight;   // the variable weights' shift: 3 below 33, 2 up to 512, else 1
};

inline Sample sampleOf(int32_t v) {
  return Sample{v, v << 8, (v / 320) << 16, 1 + (v < 33) + (v <= 512)};
}

// Returns w >= bound ? a : b without a branch: whether a dot sets is a coin
// toss the processor cannot predict, and compilers turn the plain form into
// a jump here.
inline int32_t pickAtLeast(int32_t w, int32_t bound, int32_t a, int32_t b) {
#if defined(__x86_64__)
  asm("cmpl %[bound], %[w]\n\t"
      "cmovgel %[a], %[b]"
      : [b] "+r"(b)
      : [w] "r"(w), [bound] "rm"(bound), [a] "rm"(a)
      : "cc");
  return b;
#else
  return w >= bound ? a : b;
#endif
}

// The error a dot leaves, acc = w + v x 256 (w the weighted error), and
// whether it sets (acc >= threshold). A lane that runs alone has nothing to
// overlap its chain with, so there (Alone) the test is w >= threshold -
// v x 256, worked out beside the chain, and the error is one of two sums of
// w picked by a conditional move: two steps after w in place of six. Lanes
// in lockstep overlap their chains, and the move's extra registers cost them
// more than it saves.
template <bool Alone>
inline int32_t dotError(int32_t w, int32_t threshold, int32_t shifted, unsigned& dot) {
  if constexpr (Alone) {
    const int32_t bound = threshold - shifted;
    dot = w >= bound;
    return pickAtLeast(w, bound, w + (shifted - kFullDot), w + shifted);
  }
  const int32_t acc = w + shifted;
  dot = acc >= threshold;
  return acc - (kFullDot & -static_cast<int32_t>(dot));
}

// Dot k of a lane from its sample. The previous dot's error stays in a
// register; each error entry is read once (previous row) and written once
// (current row). Dot k lands in bit 7 - (k & 7) of byte k / 8 whichever way
// the line runs. Alone: the lane is the kernel's only one, and its chain is
// cut short at the cost of a few more instructions (see dotError).
template <ErrdiffWeights Weights, bool Alone>
inline unsigned laneStep(Lane& l, int k, const Sample& s) {
  const int32_t v = s.v;
  const int32_t u = l.previous[2 * k];
  const int32_t n = l.n;
  int32_t w;
  if constexpr (Weights == ErrdiffWeights::Variable) {
    if constexpr (Alone) {
      // (7n+u)/8, (3n+u)/4 or (n+u)/2 without a test of the sample.
      w = ((n << s.weight) + (u - n)) >> s.weight;
    } else {
      const int32_t light = (7 * n + u) >> 3;
      const int32_t middle = (3 * n + u) >> 2;
      const int32_t dark = (n + u) >> 1;
      w = v < 33 ? light : v <= 512 ? middle : dark;
    }
  } else {
    w = (n + u) >> 1;
  }
  unsigned dot;
  int32_t error;
  if (v == kFullInput) {
    dot = 1;
    error = w + s.shifted - kFullDot;
  } else if constexpr (Weights == ErrdiffWeights::Variable) {
    if (v == 0) {
      dot = 0;
      // acc = w.
      error = w < -0x30000 ? w + 0x40000 : w - 0x950000;
    } else {
      const int32_t threshold = (THREOK[l.r] << 16) + s.offset;
      l.r = (l.r + 1) & kThresholdMask;
      error = dotError<Alone>(w, threshold, s.shifted, dot);
    }
  } else {
    const int32_t threshold = THREOK[l.r] << 16;
    l.r = (l.r + 1) & kThresholdMask;
    if (v != 0) {
      error = dotError<Alone>(w, threshold, s.shifted, dot);
    } else {
      dot = 0;
      error = static_cast<int32_t>(INITERR[l.cursor]) * 65536;
      l.cursor = (l.cursor + 1) & 255;
    }
  }
  l.current[2 * k] = error;
  l.n = error;
  return dot;
}

template <ErrdiffWeights Weights, bool Double, bool Alone>
inline unsigned laneStepAt(Lane& l, int k) {
  return laneStep<Weights, Alone>(l, k, sampleOf(l.in[Double ? k >> 1 : k]));
}

// The trailing partial byte of a line (rest < 8 dots after fullBytes whole
// bytes) for N lanes; it comes first when the line runs right to left.
template <ErrdiffWeights Weights, bool Reverse, bool Double, int N>
inline void partialByte(Lane* l, int fullBytes, int rest, int outBytes) {
  unsigned bits[N] = {};
  if constexpr (Reverse) {
    for (int i = rest - 1; i >= 0; --i) {
      for (int q = 0; q < N; ++q) bits[q] |= laneStepAt<Weights, Double, N == 1>(l[q], fullBytes * 8 + i) << (7 - i);
    }
  } else {
    for (int i = 0; i < rest; ++i) {
      for (int q = 0; q < N; ++q) bits[q] |= laneStepAt<Weights, Double, N == 1>(l[q], fullBytes * 8 + i) << (7 - i);
    }
  }
  if (fullBytes < outBytes) {
    for (int q = 0; q < N; ++q) l[q].out[fullBytes] = static_cast<uint8_t>(bits[q]);
  }
}

// N planes of one line in lockstep, all in the same direction over the same
// dots: their error chains do not touch, so running them side by side gives
// each plane's own dots while the processor overlaps the chains.
template <ErrdiffWeights Weights, bool Reverse, bool Double, int N>
void lanesKernel(Lane* lanes, int dots, int outBytes) {
  Lane l[N];
  for (int q = 0; q < N; ++q) l[q] = lanes[q];
  const int fullBytes = dots >> 3;
  const int rest = dots & 7;
  auto wholeByte = [&](int b) {
    unsigned bits[N] = {};
    if constexpr (Double) {
      // Four pixels of two dots each; a pixel's sample serves both.
      if constexpr (Reverse) {
        for (int i = 7; i >= 0; i -= 2) {
          for (int q = 0; q < N; ++q) {
            const Sample s = sampleOf(l[q].in[b * 4 + (i >> 1)]);
            bits[q] |= laneStep<Weights, N == 1>(l[q], b * 8 + i, s) << (7 - i);
            bits[q] |= laneStep<Weights, N == 1>(l[q], b * 8 + i - 1, s) << (8 - i);
          }
        }
      } else {
        for (int i = 0; i < 8; i += 2) {
          for (int q = 0; q < N; ++q) {
            const Sample s = sampleOf(l[q].in[b * 4 + (i >> 1)]);
            bits[q] = bits[q] << 1 | laneStep<Weights, N == 1>(l[q], b * 8 + i, s);
            bits[q] = bits[q] << 1 | laneStep<Weights, N == 1>(l[q], b * 8 + i + 1, s);
          }
        }
      }
    } else if constexpr (Reverse) {
      for (int i = 7; i >= 0; --i) {
        for (int q = 0; q < N; ++q) bits[q] |= laneStepAt<Weights, Double, N == 1>(l[q], b * 8 + i) << (7 - i);
      }
    } else {
      for (int i = 0; i < 8; ++i) {
        for (int q = 0; q < N; ++q) bits[q] = bits[q] << 1 | laneStepAt<Weights, Double, N == 1>(l[q], b * 8 + i);
      }
    }
    for (int q = 0; q < N; ++q) l[q].out[b] = static_cast<uint8_t>(bits[q]);
  };
  if constexpr (Reverse) {
    if (rest) partialByte<Weights, Reverse, Double, N>(l, fullBytes, rest, outBytes);
    for (int b = fullBytes - 1; b >= 0; --b) wholeByte(b);
  } else {
    for (int b = 0; b < fullBytes; ++b) wholeByte(b);
    if (rest) partialByte<Weights, Reverse, Double, N>(l, fullBytes, rest, outBytes);
  }
  for (int q = 0; q < N; ++q) lanes[q].cursor = l[q].cursor;
}

#if defined(__x86_64__) || defined(__i386__)
#define QVR_HAVE_AVX2_KERNEL 1

// The AVX2 kernel. The scalar chain above spends most of its time on work
// that does not depend on the carried error: the sample's weight band, the
// threshold walk, the blank-dot cursor and the error's choice of terms. Here
// that work is done eight dots at a time in vectors, ahead of the chain, and
// folded into five terms per dot, so the chain itself keeps a handful of
// one-cycle steps:
//   w = ((n << shift) - n + u) >> shift      (7n+u)/8, (3n+u)/4 or (n+u)/2
//   n = (w & keep) + below + (w > limit ? step : 0)
// limit, below and step absorb the sample (acc = w + v x 256), the full and
// blank samples and the threshold; keep clears the weighted error of an
// equal-weight blank dot, whose error is taken from the initial errors.
#define QVR_AVX2 __attribute__((target("avx2,bmi2,popcnt")))

// The walked tables, lengthened so an eight-entry window never wraps.
struct WalkTables {
  uint8_t thresholds[4096 + 8];
  int16_t initial[256 + 8];
  // before[m][j]: how many of the dots before dot j walk, when bit i of m
  // says whether dot i walks.
  uint8_t before[256][8];
  // Bytes with their bits in the other order.
  uint8_t reversed[256];
};

const WalkTables& walkTables() {
  static const WalkTables tables = [] {
    WalkTables t{};
    for (int i = 0; i < 4096 + 8; ++i) t.thresholds[i] = THREOK[i & kThresholdMask];
    for (int i = 0; i < 256 + 8; ++i) t.initial[i] = INITERR[i & 255];
    for (unsigned m = 0; m < 256; ++m) {
      for (unsigned j = 0; j < 8; ++j) t.before[m][j] = static_cast<uint8_t>(__builtin_popcount(m & ((1u << j) - 1)));
      for (unsigned j = 0; j < 8; ++j) t.reversed[m] |= static_cast<uint8_t>(((m >> j) & 1) << (7 - j));
    }
    return t;
  }();
  return tables;
}

// The terms of one lane's eight dots, in the order they run.
struct alignas(32) BlockTerms {
  int32_t shift[8];
  int32_t keep[8];
  int32_t limit[8];
  int32_t below[8];
  int32_t step[8];  // added to below when w > limit
  unsigned blank;   // the dots of blank samples, which never set, as output bits
};

// The entries a walk of eight dots reads: walks is all ones for each dot
// that takes the next entry of the window; the cursor moves on by their count.
QVR_AVX2 inline __m256i walkedEntries(__m256i walks, __m256i window, int& cursor, int mask, const WalkTables& tables) {
  const unsigned taken = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(walks)));
  cursor = (cursor + __builtin_popcount(taken)) & mask;
  const __m256i before = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tables.before[taken])));
  return _mm256_permutevar8x32_epi32(window, before);
}

template <ErrdiffWeights Weights, bool Reverse, bool Double>
QVR_AVX2 inline void blockTerms(Lane& l, int b, const WalkTables& tables, BlockTerms& t) {
  __m256i v;
  if constexpr (Double) {
    const __m256i pixels =
        _mm256_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(l.in + static_cast<ptrdiff_t>(b) * 4)));
    const __m256i order =
        Reverse ? _mm256_setr_epi32(3, 3, 2, 2, 1, 1, 0, 0) : _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    v = _mm256_permutevar8x32_epi32(pixels, order);
  } else {
    v = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(l.in + static_cast<ptrdiff_t>(b) * 8)));
    if constexpr (Reverse) v = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
  }
  const __m256i ones = _mm256_set1_epi32(1);
  const __m256i blank = _mm256_cmpeq_epi32(v, _mm256_setzero_si256());
  const __m256i full = _mm256_cmpeq_epi32(v, _mm256_set1_epi32(kFullInput));
  const __m256i shifted = _mm256_slli_epi32(v, 8);
  const __m256i window =
      _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(tables.thresholds + l.r)));
  // Which dots walk the thresholds: every dot but full ones, and for the
  // variable weights not the blank ones either.
  __m256i walks = full;
  if constexpr (Weights == ErrdiffWeights::Variable) walks = _mm256_or_si256(full, blank);
  __m256i threshold = _mm256_slli_epi32(
      walkedEntries(_mm256_xor_si256(walks, _mm256_set1_epi32(-1)), window, l.r, kThresholdMask, tables), 16);
  const __m256i setAbove = _mm256_sub_epi32(shifted, _mm256_set1_epi32(kFullDot));
  __m256i shift = ones;
  __m256i keep = _mm256_set1_epi32(-1);
  __m256i below = shifted;
  __m256i above = setAbove;
  __m256i blankLimit;
  if constexpr (Weights == ErrdiffWeights::Variable) {
    const __m256i light = _mm256_cmpgt_epi32(_mm256_set1_epi32(33), v);
    const __m256i middle = _mm256_cmpgt_epi32(_mm256_set1_epi32(513), v);
    shift = _mm256_sub_epi32(_mm256_sub_epi32(ones, light), middle);
    // v / 320 for v <= 65280.
    const __m256i offset = _mm256_srli_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(v, 6), _mm256_set1_epi32(205)), 10);
    threshold = _mm256_add_epi32(threshold, _mm256_slli_epi32(offset, 16));
    // A blank dot: acc < -0x30000 ? acc + 0x40000 : acc - 0x950000.
    blankLimit = _mm256_set1_epi32(-0x30000 - 1);
    below = _mm256_blendv_epi8(below, _mm256_set1_epi32(0x40000), blank);
    above = _mm256_blendv_epi8(above, _mm256_set1_epi32(-0x950000), blank);
  } else {
    // A blank dot takes the next initial error whatever the carried one.
    const __m256i initial =
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.initial + l.cursor)));
    below =
        _mm256_blendv_epi8(below, _mm256_slli_epi32(walkedEntries(blank, initial, l.cursor, 255, tables), 16), blank);
    keep = _mm256_xor_si256(keep, blank);
    blankLimit = _mm256_set1_epi32(INT32_MAX);
  }
  // acc >= threshold, with acc = w + v x 256, is w > threshold - v x 256 - 1.
  __m256i limit = _mm256_sub_epi32(_mm256_sub_epi32(threshold, shifted), ones);
  limit = _mm256_blendv_epi8(limit, _mm256_set1_epi32(INT32_MIN), full);
  limit = _mm256_blendv_epi8(limit, blankLimit, blank);
  _mm256_store_si256(reinterpret_cast<__m256i*>(t.shift), shift);
  _mm256_store_si256(reinterpret_cast<__m256i*>(t.keep), keep);
  _mm256_store_si256(reinterpret_cast<__m256i*>(t.limit), limit);
  _mm256_store_si256(reinterpret_cast<__m256i*>(t.below), below);
  _mm256_store_si256(reinterpret_cast<__m256i*>(t.step), _mm256_sub_epi32(above, below));
  // In output bit order: bit 7 - (k & 7) for dot k.
  const __m256i blankBits =
      Reverse ? blank : _mm256_permutevar8x32_epi32(blank, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
  t.blank = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(blankBits)));
}

template <ErrdiffWeights Weights, bool Reverse, bool Double, int N>
QVR_AVX2 void lanesKernelAvx2(Lane* lanes, int dots, int outBytes) {
  const WalkTables& tables = walkTables();
  Lane l[N];
  for (int q = 0; q < N; ++q) l[q] = lanes[q];
  const int fullBytes = dots >> 3;
  const int rest = dots & 7;
  if (Reverse && rest) partialByte<Weights, Reverse, Double, N>(l, fullBytes, rest, outBytes);
  // The terms of the next block are worked out before the chain of this
  // one runs, so the processor overlaps the two.
  BlockTerms ahead[2][N];
  auto byteAt = [fullBytes](int i) { return Reverse ? fullBytes - 1 - i : i; };
  if (fullBytes > 0) {
    for (int q = 0; q < N; ++q) blockTerms<Weights, Reverse, Double>(l[q], byteAt(0), tables, ahead[0][q]);
  }
  for (int i = 0; i < fullBytes; ++i) {
    const int b = byteAt(i);
    const BlockTerms* terms = ahead[i & 1];
    if (i + 1 < fullBytes) {
      for (int q = 0; q < N; ++q) blockTerms<Weights, Reverse, Double>(l[q], byteAt(i + 1), tables, ahead[~i & 1][q]);
    }
    unsigned bits[N] = {};
    for (int j = 0; j < 8; ++j) {
      const ptrdiff_t e = 2 * (static_cast<ptrdiff_t>(b) * 8 + (Reverse ? 7 - j : j));
      // Dot k lands in bit 7 - (k & 7) whichever way the line runs.
      const unsigned bit = 1u << (Reverse ? j : 7 - j);
      for (int q = 0; q < N; ++q) {
        const BlockTerms& t = terms[q];
        const int32_t n = l[q].n;
        const int32_t s = t.shift[j];
        int32_t w = ((n << s) + (l[q].previous[e] - n)) >> s;
        if constexpr (Weights == ErrdiffWeights::Equal) w &= t.keep[j];
        // All ones when w > limit; in 64 bits, so the limits at the ends of
        // the range cannot wrap. No branch: the outcome is a coin toss.
        const int32_t set = static_cast<int32_t>((static_cast<int64_t>(t.limit[j]) - w) >> 63);
        const int32_t error = w + t.below[j] + (set & t.step[j]);
        bits[q] |= static_cast<unsigned>(set) & bit;
        l[q].current[e] = error;
        l[q].n = error;
      }
    }
    for (int q = 0; q < N; ++q) l[q].out[b] = static_cast<uint8_t>(bits[q] & ~terms[q].blank);
  }
  if (!Reverse && rest) partialByte<Weights, Reverse, Double, N>(l, fullBytes, rest, outBytes);
  for (int q = 0; q < N; ++q) lanes[q].cursor = l[q].cursor;
}

// A whole row's planes at once, one plane per vector lane (up to eight),
// each lane in its own direction. The chain of a lane is serial, but the
// lanes' chains are independent, so one vector step advances every plane by
// a dot. Each lane's dots are worked out eight at a time into one word a dot
// and turned into per-step vectors by an 8 x 8 transpose; the errors stay
// lane-interleaved for a run of lines (RowRun).
QVR_AVX2 inline void transpose8(__m256i r[8]) {
  const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]);
  const __m256i t1 = _mm256_unpackhi_epi32(r[0], r[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]);
  const __m256i t3 = _mm256_unpackhi_epi32(r[2], r[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]);
  const __m256i t5 = _mm256_unpackhi_epi32(r[4], r[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]);
  const __m256i t7 = _mm256_unpackhi_epi32(r[6], r[7]);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2);
  const __m256i u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3);
  const __m256i u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6);
  const __m256i u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7);
  const __m256i u7 = _mm256_unpackhi_epi64(t5, t7);
  r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

constexpr int kRowLanes = 8;

// One whole-byte step of a row for every lane: lane q's entry of one row.
struct alignas(32) RowStep {
  int32_t lane[kRowLanes];
};

// The lanes of a run of lines that one row kernel takes together: the same
// planes over the same dots on every line. Their whole-byte errors live
// lane-interleaved in two rows of steps for the run (the previous line's and
// the current one's), so that one vector load gives every plane the error
// above its next dot and one store keeps what it leaves. A plane whose line
// runs the other way from lane 0's keeps its errors mirrored, so every lane
// meets its next dot at the same step; the planes' directions all turn each
// line, so that holds for the whole run. The partial byte's dots stay in the
// plane records.
struct RowRun {
  Lane* lanes;
  const bool* reverse;
  int count;
  int fullBytes;
  bool mirrored[kRowLanes];
};

// Block b of a lane's even (odd = false) or odd error row as it runs: eight
// dots from 8b up, or down from 8b + 7 when mirrored.
QVR_AVX2 inline __m256i loadRowBlock(const int32_t* evenRow, bool odd, bool mirrored, int b) {
  const int32_t* pair = evenRow + static_cast<ptrdiff_t>(b) * 16;
  const __m256 lo = _mm256_loadu_ps(reinterpret_cast<const float*>(pair));
  const __m256 hi = _mm256_loadu_ps(reinterpret_cast<const float*>(pair + 8));
  const __m256i picked = _mm256_castps_si256(odd ? _mm256_shuffle_ps(lo, hi, 0xDD) : _mm256_shuffle_ps(lo, hi, 0x88));
  return _mm256_permutevar8x32_epi32(
      picked, mirrored ? _mm256_setr_epi32(7, 6, 3, 2, 5, 4, 1, 0) : _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
}

// The reverse of loadRowBlock: writes the row's entries and leaves the other
// row's.
QVR_AVX2 inline void storeRowBlock(int32_t* evenRow, bool odd, bool mirrored, int b, __m256i errors) {
  int32_t* pair = evenRow + static_cast<ptrdiff_t>(b) * 16;
  const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pair));
  const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pair + 8));
  const __m256i spreadLo = _mm256_permutevar8x32_epi32(
      errors, mirrored ? _mm256_setr_epi32(7, 7, 6, 6, 5, 5, 4, 4) : _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
  const __m256i spreadHi = _mm256_permutevar8x32_epi32(
      errors, mirrored ? _mm256_setr_epi32(3, 3, 2, 2, 1, 1, 0, 0) : _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
  if (odd) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pair), _mm256_blend_epi32(lo, spreadLo, 0xAA));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pair + 8), _mm256_blend_epi32(hi, spreadHi, 0xAA));
  } else {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pair), _mm256_blend_epi32(lo, spreadLo, 0x55));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pair + 8), _mm256_blend_epi32(hi, spreadHi, 0x55));
  }
}

// Fills steps with the whole-byte entries of each lane's row `row` (4 or 5),
// in the run's order; idle lanes get zeros.
QVR_AVX2 void gatherRow(const RowRun& run, errdiff_f_st_tag* const* planes, RowStep* steps) {
  const int fullBytes = run.fullBytes;
  for (int i = 0; i < fullBytes; ++i) {
    __m256i r[8];
    for (int q = 0; q < kRowLanes; ++q) {
      if (q >= run.count) {
        r[q] = _mm256_setzero_si256();
        continue;
      }
      const errdiff_f_st_tag* plane = planes[q];
      const int b = run.mirrored[q] ? fullBytes - 1 - i : i;
      r[q] = loadRowBlock(plane->errorLine + 4, plane->previousRow == 5, run.mirrored[q], b);
    }
    transpose8(r);
    for (int j = 0; j < 8; ++j) _mm256_store_si256(reinterpret_cast<__m256i*>(&steps[8 * i + j]), r[j]);
  }
}

// The reverse of gatherRow, into each lane's previous row (last) or current
// row.
QVR_AVX2 void scatterRow(const RowRun& run, errdiff_f_st_tag* const* planes, const RowStep* steps, bool last) {
  const int fullBytes = run.fullBytes;
  for (int i = 0; i < fullBytes; ++i) {
    __m256i r[8];
    for (int j = 0; j < 8; ++j) r[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(&steps[8 * i + j]));
    transpose8(r);
    for (int q = 0; q < run.count; ++q) {
      const int b = run.mirrored[q] ? fullBytes - 1 - i : i;
      const bool odd = (last ? planes[q]->previousRow : planes[q]->currentRow) == 5;
      storeRowBlock(planes[q]->errorLine + 4, odd, run.mirrored[q], b, r[q]);
    }
  }
}

// What the row kernel takes from a dot before its chain runs, one 32-bit
// word a dot, worked out lane by lane (where the walks are serial) and
// turned into steps by one 8 x 8 transpose. The low half holds the sample
// (for an equal-weight blank dot, its initial error); the high half is
// chosen so that, with T the word's high half over zeros, a dot sets when
// the weighted error w gives
//   variable weights: w > T - v x 256 - 1, T = (threshold + v / 320) << 16,
//     -0x30000 for a blank dot (which sets when acc >= -0x30000) and far
//     below any error for a full one;
//   equal weights: w + below > T - 1, T = threshold << 16, the same far
//     low value for a full dot and near INT32_MAX for a blank one, which
//     never sets and is told by that.
constexpr int16_t kFullHigh = static_cast<int16_t>(0x8100);
constexpr int16_t kVariableBlankHigh = -3;
constexpr int16_t kEqualBlankHigh = 0x7FFF;
constexpr int32_t kEqualBlankAbove = 0x7FFEFFFF;

template <ErrdiffWeights Weights, bool Reverse, bool Double>
QVR_AVX2 inline __m256i rowWords(Lane& l, int b, const WalkTables& tables) {
  __m128i v;
  if constexpr (Double) {
    const __m128i pixels = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(l.in + static_cast<ptrdiff_t>(b) * 4));
    v = Reverse ? _mm_shuffle_epi8(pixels, _mm_setr_epi8(6, 7, 6, 7, 4, 5, 4, 5, 2, 3, 2, 3, 0, 1, 0, 1))
                : _mm_unpacklo_epi16(pixels, pixels);
  } else {
    v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l.in + static_cast<ptrdiff_t>(b) * 8));
    if constexpr (Reverse) {
      v = _mm_shuffle_epi8(v, _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1));
    }
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i blank = _mm_cmpeq_epi16(v, zero);
  const __m128i full = _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<int16_t>(kFullInput)));
  __m128i stays = full;
  if constexpr (Weights == ErrdiffWeights::Variable) stays = _mm_or_si128(stays, blank);
  // Bit j: whether step j takes the next threshold.
  const unsigned walks = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(stays, zero))) & 0xFF;
  const __m128i window = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tables.thresholds + l.r));
  const __m128i before = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tables.before[walks]));
  l.r = (l.r + __builtin_popcount(walks)) & kThresholdMask;
  __m128i high = _mm_unpacklo_epi8(_mm_shuffle_epi8(window, before), zero);
  if constexpr (Weights == ErrdiffWeights::Variable) {
    // + v / 320 (for v <= 65280).
    high = _mm_add_epi16(high, _mm_srli_epi16(_mm_mulhi_epu16(v, _mm_set1_epi16(static_cast<int16_t>(0xCCCD))), 8));
    high = _mm_blendv_epi8(high, _mm_set1_epi16(kVariableBlankHigh), blank);
  } else {
    // A blank dot takes the next initial error in place of its sample.
    const unsigned blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(blank, zero))) & 0xFF;
    const __m128i initial = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.initial + l.cursor));
    const __m128i taken = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(tables.before[blanks]));
    const __m128i twice = _mm_add_epi8(taken, taken);
    const __m128i words = _mm_unpacklo_epi8(twice, _mm_add_epi8(twice, _mm_set1_epi8(1)));
    l.cursor = (l.cursor + __builtin_popcount(blanks)) & 255;
    v = _mm_blendv_epi8(v, _mm_shuffle_epi8(initial, words), blank);
    high = _mm_blendv_epi8(high, _mm_set1_epi16(kEqualBlankHigh), blank);
  }
  high = _mm_blendv_epi8(high, _mm_set1_epi16(kFullHigh), full);
  return _mm256_set_m128i(_mm_unpackhi_epi16(v, high), _mm_unpacklo_epi16(v, high));
}

// One line of a run: above = the previous line's steps, into = this line's.
// Every step's terms are worked out in vectors beside the chain, which keeps
// the steps that depend on the carried error:
//   w = ((n << shift) - n + u) >> shift      (7n+u)/8, (3n+u)/4 or (n+u)/2
//   n = w + below + (w > limit ? step : 0)
template <ErrdiffWeights Weights, bool Double>
QVR_AVX2 void rowKernelAvx2(const RowRun& r, int dots, int outBytes, const RowStep* above, RowStep* into) {
  const WalkTables& tables = walkTables();
  Lane* lanes = r.lanes;
  const bool* reverse = r.reverse;
  const int count = r.count;
  const int fullBytes = r.fullBytes;
  const int rest = dots & 7;
  // A lane running right to left starts with its partial byte, one running
  // left to right ends with it; in between every lane's whole bytes line up.
  for (int q = 0; q < count; ++q) {
    if (reverse[q] && rest) partialByte<Weights, true, Double, 1>(&lanes[q], fullBytes, rest, outBytes);
  }
  alignas(32) int32_t carried[kRowLanes] = {};
  for (int q = 0; q < count; ++q) carried[q] = lanes[q].n;
  // Lane 0's direction is the run's: its steps go up or down the rows.
  const ptrdiff_t stride = reverse[0] != r.mirrored[0] ? -1 : 1;
  const ptrdiff_t start = stride < 0 ? static_cast<ptrdiff_t>(fullBytes) * 8 - 1 : 0;
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i setStep = _mm256_set1_epi32(-kFullDot);
  __m256i n = _mm256_load_si256(reinterpret_cast<const __m256i*>(carried));
  // The next block's words are worked out ahead of this block's chain, so
  // the processor overlaps the two.
  __m256i ahead[2][kRowLanes];
  auto blockWords = [&](int i, __m256i* words) QVR_AVX2 {
    for (int q = 0; q < kRowLanes; ++q) {
      if (q >= count) {
        // Idle lanes run on zeros; nothing of theirs is kept.
        words[q] = _mm256_setzero_si256();
      } else if (reverse[q]) {
        words[q] = rowWords<Weights, true, Double>(lanes[q], fullBytes - 1 - i, tables);
      } else {
        words[q] = rowWords<Weights, false, Double>(lanes[q], i, tables);
      }
    }
    transpose8(words);
  };
  if (fullBytes > 0) blockWords(0, ahead[0]);
  for (int i = 0; i < fullBytes; ++i) {
    if (i + 1 < fullBytes) blockWords(i + 1, ahead[~i & 1]);
    const __m256i* words = ahead[i & 1];
    __m256i bits = _mm256_setzero_si256();
    // Unrolled: the step index folds into the addresses.
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
      const ptrdiff_t s = start + stride * (8 * static_cast<ptrdiff_t>(i) + j);
      const __m256i u = _mm256_load_si256(reinterpret_cast<const __m256i*>(&above[s]));
      const __m256i word = words[j];
      const __m256i above16 = _mm256_and_si256(word, _mm256_set1_epi32(static_cast<int32_t>(0xFFFF0000u)));
      __m256i set;
      if constexpr (Weights == ErrdiffWeights::Variable) {
        const __m256i v = _mm256_and_si256(word, _mm256_set1_epi32(0xFFFF));
        const __m256i shifted = _mm256_slli_epi32(v, 8);
        const __m256i blank = _mm256_cmpeq_epi32(v, _mm256_setzero_si256());
        const __m256i light = _mm256_cmpgt_epi32(_mm256_set1_epi32(33), v);
        const __m256i middle = _mm256_cmpgt_epi32(_mm256_set1_epi32(513), v);
        const __m256i shift = _mm256_sub_epi32(_mm256_sub_epi32(one, light), middle);
        const __m256i limit = _mm256_sub_epi32(above16, _mm256_add_epi32(shifted, one));
        // A blank dot: acc < -0x30000 ? acc + 0x40000 : acc - 0x950000.
        const __m256i below = _mm256_or_si256(shifted, _mm256_and_si256(blank, _mm256_set1_epi32(0x40000)));
        const __m256i step = _mm256_add_epi32(setStep, _mm256_and_si256(blank, _mm256_set1_epi32(0xFF0000 - 0x990000)));
        const __m256i w =
            _mm256_srav_epi32(_mm256_add_epi32(_mm256_sllv_epi32(n, shift), _mm256_sub_epi32(u, n)), shift);
        set = _mm256_cmpgt_epi32(w, limit);
        n = _mm256_add_epi32(_mm256_add_epi32(w, below), _mm256_and_si256(set, step));
        // A blank sample never gives a dot.
        set = _mm256_andnot_si256(blank, set);
      } else {
        // below: v x 256, or a blank dot's initial error x 65536.
        const __m256i blank = _mm256_cmpgt_epi32(word, _mm256_set1_epi32(kEqualBlankAbove));
        const __m256i below =
            _mm256_srlv_epi32(_mm256_slli_epi32(word, 16), _mm256_andnot_si256(blank, _mm256_set1_epi32(8)));
        // A blank dot takes its initial error whatever the carried one.
        const __m256i w = _mm256_andnot_si256(blank, _mm256_srai_epi32(_mm256_add_epi32(n, u), 1));
        const __m256i acc = _mm256_add_epi32(w, below);
        set = _mm256_cmpgt_epi32(acc, _mm256_add_epi32(above16, _mm256_set1_epi32(-1)));
        n = _mm256_add_epi32(acc, _mm256_and_si256(set, setStep));
      }
      _mm256_store_si256(reinterpret_cast<__m256i*>(&into[s]), n);
      // Step j lands in bit 7 - j.
      bits = _mm256_sub_epi32(_mm256_add_epi32(bits, bits), set);
    }
    alignas(32) int32_t bytes[kRowLanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), bits);
    // Dot k lands in bit 7 - (k & 7) whichever way the line runs.
    for (int q = 0; q < count; ++q) {
      if (reverse[q]) {
        lanes[q].out[fullBytes - 1 - i] = tables.reversed[bytes[q] & 0xFF];
      } else {
        lanes[q].out[i] = static_cast<uint8_t>(bytes[q]);
      }
    }
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(carried), n);
  for (int q = 0; q < count; ++q) {
    if (fullBytes > 0) lanes[q].n = carried[q];
    if (!reverse[q] && rest) partialByte<Weights, false, Double, 1>(&lanes[q], fullBytes, rest, outBytes);
  }
}
#endif

// The lane kernels by family, direction and doubling, for N planes.
template <int N>
using LanesKernel = void (*)(Lane*, int, int);

template <template <ErrdiffWeights, bool, bool, int> class Kernels, int N>
constexpr LanesKernel<N> kernelTable[2][2][2] = {
    {{Kernels<ErrdiffWeights::Variable, false, false, N>::run, Kernels<ErrdiffWeights::Variable, false, true, N>::run},
     {Kernels<ErrdiffWeights::Variable, true, false, N>::run, Kernels<ErrdiffWeights::Variable, true, true, N>::run}},
    {{Kernels<ErrdiffWeights::Equal, false, false, N>::run, Kernels<ErrdiffWeights::Equal, false, true, N>::run},
     {Kernels<ErrdiffWeights::Equal, true, false, N>::run, Kernels<ErrdiffWeights::Equal, true, true, N>::run}}};

template <ErrdiffWeights Weights, bool Reverse, bool Double, int N>
struct ScalarKernel {
  static constexpr LanesKernel<N> run = lanesKernel<Weights, Reverse, Double, N>;
};

bool avx2Supported() {
#ifdef QVR_HAVE_AVX2_KERNEL
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  }();
  return supported;
#else
  return false;
#endif
}

#ifdef QVR_HAVE_AVX2_KERNEL
template <ErrdiffWeights Weights, bool Reverse, bool Double, int N>
struct Avx2Kernel {
  static constexpr LanesKernel<N> run = lanesKernelAvx2<Weights, Reverse, Double, N>;
};
#endif

// The kernel in use. By default the planes in pairs or alone run on the
// portable kernel (the AVX2 one measured slower there: about 30 instructions
// per dot against 29-39, the chain, one plane per register, being most of
// them), and whole rows on the AVX2 one where the processor has it: with the
// errors kept lane-interleaved it takes about 17 instructions per dot, and a
// 16 x 18 page on two threads measured less wall time and about a quarter
// less CPU than with the planes in pairs.
std::atomic<qvr::ErrdiffKernel> chosenKernel{qvr::ErrdiffKernel::Auto};

qvr::ErrdiffKernel currentKernel() {
  return chosenKernel.load(std::memory_order_relaxed);
}

template <int N>
LanesKernel<N> lanesKernelFor(ErrdiffWeights weights, bool reverse, bool doubleDots) {
  const int w = weights == ErrdiffWeights::Equal;
#ifdef QVR_HAVE_AVX2_KERNEL
  if (currentKernel() == qvr::ErrdiffKernel::Avx2) {
    return kernelTable<Avx2Kernel, N>[w][reverse][doubleDots];
  }
#endif
  return kernelTable<ScalarKernel, N>[w][reverse][doubleDots];
}

// A plane's lane for a line of `dots` dots: the boundary entry beside the
// first dot processed is the carried error.
Lane laneOf(errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int dots, bool reverse, int r0) {
  int32_t* current = plane->errorLine + plane->currentRow;
  return Lane{current,      plane->errorLine + plane->previousRow,     in,
              out,          reverse ? current[2 * dots] : current[-2], r0 & kThresholdMask,
              plane->cursor};
}

// Dots a plane record has room for.
int capacity(const errdiff_f_st_tag* plane) {
  return (plane->length - 16) / 2;
}

// Dots of a line of `width` pixels, cut to the record's room (a wider line
// than opened would run off the error line).
int lineDots(const errdiff_f_st_tag* plane, int width, bool doubleDots) {
  if (width <= 0) return 0;
  const int64_t dots = static_cast<int64_t>(width) * (doubleDots ? 2 : 1);
  return dots > capacity(plane) ? capacity(plane) : static_cast<int>(dots);
}

}  // namespace

namespace qvr {

errdiff_st_tag* openErrdiff(int width, bool doubleDots, int planeCount) {
  if (width < 0 || width > kLargestWidth || planeCount < 1 || planeCount > 7) return nullptr;
  auto* state = new (std::nothrow) errdiff_st_tag{};
  if (!state) return nullptr;
  state->planeCount = planeCount;
  state->doubleDots = doubleDots ? 1 : 0;
  const int length = width * (doubleDots ? 2 : 1) * 2 + 16;
  for (int p = 0; p < planeCount; ++p) {
    errdiff_f_st_tag& plane = state->planes[p];
    plane.errorLine = new (std::nothrow) int32_t[length];
    if (!plane.errorLine) {
      closeErrdiff(state);
      return nullptr;
    }
    plane.length = length;
    initialErrors(plane);
  }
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

bool useErrdiffKernel(ErrdiffKernel kernel) {
  if (kernel == ErrdiffKernel::Avx2 && !avx2Supported()) return false;
  chosenKernel.store(kernel, std::memory_order_relaxed);
  return true;
}

ErrdiffKernel errdiffKernel() {
  return currentKernel();
}

int errdiffGeneratorIndex(int first) {
  return (first & 1) ? 4 + first / 2 : first / 2;
}

uint32_t errdiffRandom(uint32_t& state) {
  state = state * 214013u + 2531011u;
  return (state >> 16) & 0x7FFF;
}

void errdiffLine(ErrdiffWeights weights, errdiff_f_st_tag* plane, const uint16_t* in, uint8_t* out, int width,
                 bool doubleDots, bool reverse, int r0, int outBytes) {
  if (!plane || !plane->errorLine || !in || !out) return;
  const int dots = lineDots(plane, width, doubleDots);
  if (dots <= 0) return;
  Lane lane = laneOf(plane, in, out, dots, reverse, r0);
  lanesKernelFor<1>(weights, reverse, doubleDots)(&lane, dots, outBytes);
  plane->cursor = lane.cursor;
}

namespace {

// The white plane (the last of five or seven) runs in the opposite phase,
// so its passes never line up with those of the colour planes.
bool oppositePhase(const errdiff_st_tag* state, int first) {
  return (state->planeCount == 5 && first == 4) || (state->planeCount == 7 && first == 6);
}

// Turns plane p to its direction for the next line; returns whether that
// line runs right to left.
bool nextDirection(errdiff_st_tag* state, int p, bool opposite) {
  errdiff_f_st_tag* plane = &state->planes[p];
  const bool firstDirection = plane->direction == 1;
  plane->direction = firstDirection ? 0 : 1;
  return opposite ? firstDirection : !firstDirection;
}

// Planes a and b of one line, side by side when they run the same way
// over the same dots, else one after the other; then both swap rows.
void pairLine(ErrdiffWeights weights, errdiff_st_tag* state, int a, int b, bool reverseA, bool reverseB, uint16_t** in,
              uint8_t** out, int width, int outBytes, int r0a, int r0b) {
  errdiff_f_st_tag* pa = &state->planes[a];
  errdiff_f_st_tag* pb = &state->planes[b];
  const bool doubleDots = state->doubleDots != 0;
  const int dots = lineDots(pa, width, doubleDots);
  const bool together = reverseA == reverseB && in[a] && out[a] && in[b] && out[b] && pa->errorLine && pb->errorLine &&
                        dots > 0 && dots == lineDots(pb, width, doubleDots);
  if (together) {
    Lane lanes[2] = {laneOf(pa, in[a], out[a], dots, reverseA, r0a), laneOf(pb, in[b], out[b], dots, reverseA, r0b)};
    lanesKernelFor<2>(weights, reverseA, doubleDots)(lanes, dots, outBytes);
    pa->cursor = lanes[0].cursor;
    pb->cursor = lanes[1].cursor;
  } else {
    if (in[a] && out[a]) errdiffLine(weights, pa, in[a], out[a], width, doubleDots, reverseA, r0a, outBytes);
    if (in[b] && out[b]) errdiffLine(weights, pb, in[b], out[b], width, doubleDots, reverseB, r0b, outBytes);
  }
  std::swap(pa->currentRow, pa->previousRow);
  std::swap(pb->currentRow, pb->previousRow);
}

// One plane's line after its start offset was drawn and its direction
// turned.
void singleLine(ErrdiffWeights weights, errdiff_st_tag* state, int p, bool reverse, uint16_t** in, uint8_t** out,
                int width, int outBytes, int r0) {
  errdiff_f_st_tag* plane = &state->planes[p];
  if (in[p] && out[p]) {
    errdiffLine(weights, plane, in[p], out[p], width, state->doubleDots != 0, reverse, r0, outBytes);
  }
  std::swap(plane->currentRow, plane->previousRow);
}

// Planes from..to of one line (offsets r0[0..], directions not yet turned),
// in pairs.
void planesLine(ErrdiffWeights weights, errdiff_st_tag* state, int from, int to, bool opposite, uint16_t** in,
                uint8_t** out, int width, int outBytes, const int* r0) {
  int p = from;
  for (; p + 1 <= to; p += 2) {
    const bool reverseA = nextDirection(state, p, opposite);
    const bool reverseB = nextDirection(state, p + 1, opposite);
    pairLine(weights, state, p, p + 1, reverseA, reverseB, in, out, width, outBytes, r0[p - from], r0[p + 1 - from]);
  }
  if (p == to) singleLine(weights, state, p, nextDirection(state, p, opposite), in, out, width, outBytes, r0[p - from]);
}

#ifdef QVR_HAVE_AVX2_KERNEL
using RowKernel = void (*)(const RowRun&, int, int, const RowStep*, RowStep*);

// The whole-row kernel by family and doubling, or null when the kernel in
// use has none.
RowKernel rowKernelFor(ErrdiffWeights weights, bool doubleDots) {
  const qvr::ErrdiffKernel kernel = currentKernel();
  if (kernel == qvr::ErrdiffKernel::Scalar || (kernel == qvr::ErrdiffKernel::Auto && !avx2Supported())) return nullptr;
  if (weights == ErrdiffWeights::Equal) {
    return doubleDots ? rowKernelAvx2<ErrdiffWeights::Equal, true> : rowKernelAvx2<ErrdiffWeights::Equal, false>;
  }
  return doubleDots ? rowKernelAvx2<ErrdiffWeights::Variable, true> : rowKernelAvx2<ErrdiffWeights::Variable, false>;
}

// The planes of one line that join the row kernel, and those that run alone
// (no error line, fewer dots).
struct RowLine {
  Lane lanes[kRowLanes];
  bool reverse[kRowLanes];
  errdiff_f_st_tag* planes[kRowLanes];
  int count;
  int dots;
  errdiff_f_st_tag* alone[7];
  Lane aloneLanes[7];
  bool aloneReverse[7];
  int aloneCount;
};

// Turns every plane of the ranges to its direction for line `index` (offsets
// drawn) and sorts them into row.
void collectRowLine(errdiff_st_tag* state, const qvr::ErrdiffRangeLines* ranges, int rangeCount,
                    const HalftoneLine& line, int index, RowLine& row) {
  const bool doubleDots = state->doubleDots != 0;
  row.count = 0;
  row.aloneCount = 0;
  row.dots = -1;
  for (int g = 0; g < rangeCount; ++g) {
    const qvr::ErrdiffRangeLines& range = ranges[g];
    const bool opposite = oppositePhase(state, range.first);
    const int planes = range.last - range.first + 1;
    for (int p = range.first; p <= range.last; ++p) {
      errdiff_f_st_tag* plane = &state->planes[p];
      const bool backwards = nextDirection(state, p, opposite);
      const int r0 = range.r0[static_cast<size_t>(index) * planes + p - range.first];
      if (!line.in[p] || !line.out[p]) continue;
      const int planeDots = plane->errorLine ? lineDots(plane, line.width, doubleDots) : 0;
      if (row.dots < 0 && planeDots > 0) row.dots = planeDots;
      if (planeDots > 0 && planeDots == row.dots && row.count < kRowLanes) {
        row.lanes[row.count] = laneOf(plane, line.in[p], line.out[p], row.dots, backwards, r0);
        row.reverse[row.count] = backwards;
        row.planes[row.count++] = plane;
      } else {
        row.aloneLanes[row.aloneCount] = Lane{nullptr, nullptr, line.in[p], line.out[p], 0, r0, 0};
        row.aloneReverse[row.aloneCount] = backwards;
        row.alone[row.aloneCount++] = plane;
      }
    }
  }
}

// Lines in a row of one row kernel run, with the run's error rows.
class RowRunner {
 public:
  RowRunner(RowKernel kernel, ErrdiffWeights weights, errdiff_st_tag* state)
      : kernel_(kernel), weights_(weights), state_(state) {}
  RowRunner(const RowRunner&) = delete;
  RowRunner& operator=(const RowRunner&) = delete;
  ~RowRunner() { flush(); }

  // Grows this thread's error rows to the widest line the ranges' planes can
  // take, before any line runs; false when memory is short, and the caller
  // then takes the portable kernel (pool pieces must not throw).
  static bool reserveFor(const errdiff_st_tag* state, const qvr::ErrdiffRangeLines* ranges, int rangeCount) {
    size_t steps = 0;
    for (int g = 0; g < rangeCount; ++g) {
      for (int p = ranges[g].first; p <= ranges[g].last; ++p) {
        steps = std::max(steps, static_cast<size_t>(capacity(&state->planes[p]) >> 3) * 8);
      }
    }
    try {
      if (scratch_.size() < 2 * steps) scratch_.resize(2 * steps);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // Runs one collected line: within the current run when it has the run's
  // planes, dots and directions, else in a new one.
  void line(RowLine& row, const HalftoneLine& line) {
    if (!continues(row)) {
      flush();
      if (row.count > 0) start(row);
    }
    // The carried error a line starts with is read once the records hold the
    // run's errors: a narrower line's may lie inside the previous run's dots.
    for (int q = 0; q < row.count; ++q) {
      const errdiff_f_st_tag* plane = row.planes[q];
      const int32_t* current = plane->errorLine + plane->currentRow;
      row.lanes[q].n = row.reverse[q] ? current[2 * row.dots] : current[-2];
    }
    for (int a = 0; a < row.aloneCount; ++a) {
      const Lane& l = row.aloneLanes[a];
      qvr::errdiffLine(weights_, row.alone[a], l.in, l.out, line.width, state_->doubleDots != 0, row.aloneReverse[a],
                       l.r, line.outBytes);
    }
    if (row.count == 0) return;
    run_.lanes = row.lanes;
    run_.reverse = row.reverse;
    kernel_(run_, row.dots, line.outBytes, steps_[lines_ & 1], steps_[~lines_ & 1]);
    for (int q = 0; q < row.count; ++q) row.planes[q]->cursor = row.lanes[q].cursor;
    ++lines_;
  }

  // Hands the run's errors back to the plane records: the last line's into
  // the rows it wrote (the previous rows once turned), the line before's into
  // the others. Call after the rows of the run's last line were swapped.
  void flush() {
    if (lines_ > 0) {
      scatterRow(run_, planes_, steps_[lines_ & 1], true);
      if (lines_ > 1) scatterRow(run_, planes_, steps_[~lines_ & 1], false);
    }
    lines_ = 0;
  }

 private:
  bool continues(const RowLine& row) const {
    if (lines_ == 0 || row.count != run_.count || row.dots != dots_) return false;
    for (int q = 0; q < row.count; ++q) {
      if (row.planes[q] != planes_[q] || (row.reverse[q] != run_.mirrored[q]) != row.reverse[0]) return false;
    }
    return true;
  }

  void start(const RowLine& row) {
    run_.count = row.count;
    run_.fullBytes = row.dots >> 3;
    dots_ = row.dots;
    for (int q = 0; q < row.count; ++q) {
      planes_[q] = row.planes[q];
      run_.mirrored[q] = row.reverse[q] != row.reverse[0];
    }
    // reserveFor made the rows wide enough for any line of the ranges.
    const size_t steps = static_cast<size_t>(run_.fullBytes) * 8;
    steps_[0] = scratch_.data();
    steps_[1] = scratch_.data() + steps;
    gatherRow(run_, planes_, steps_[0]);
  }

  RowKernel kernel_;
  ErrdiffWeights weights_;
  errdiff_st_tag* state_;
  RowRun run_{};
  errdiff_f_st_tag* planes_[kRowLanes] = {};
  int dots_ = 0;
  int lines_ = 0;
  RowStep* steps_[2] = {};
  // Kept per thread, so a band does not allocate (and fault in) two error
  // rows again; never shared between threads.
  static thread_local std::vector<RowStep> scratch_;
};

thread_local std::vector<RowStep> RowRunner::scratch_;

void swapRows(errdiff_st_tag* state, const qvr::ErrdiffRangeLines* ranges, int rangeCount) {
  for (int g = 0; g < rangeCount; ++g) {
    for (int p = ranges[g].first; p <= ranges[g].last; ++p) {
      std::swap(state->planes[p].currentRow, state->planes[p].previousRow);
    }
  }
}
#endif

}  // namespace

void errdiffRowLines(ErrdiffWeights weights, errdiff_st_tag* state, const ErrdiffRangeLines* ranges, int rangeCount,
                     const HalftoneLine* lines, int count) {
#ifdef QVR_HAVE_AVX2_KERNEL
  const RowKernel kernel = rowKernelFor(weights, state->doubleDots != 0);
  if (kernel && RowRunner::reserveFor(state, ranges, rangeCount)) {
    RowRunner runner(kernel, weights, state);
    RowLine row;
    for (int i = 0; i < count; ++i) {
      collectRowLine(state, ranges, rangeCount, lines[i], i, row);
      runner.line(row, lines[i]);
      swapRows(state, ranges, rangeCount);
    }
    return;
  }
#endif
  // The portable kernel runs the planes of each range in pairs.
  for (int i = 0; i < count; ++i) {
    for (int g = 0; g < rangeCount; ++g) {
      const ErrdiffRangeLines& range = ranges[g];
      const int planes = range.last - range.first + 1;
      int offsets[7];
      for (int k = 0; k < planes; ++k) offsets[k] = range.r0[static_cast<size_t>(i) * planes + k];
      planesLine(weights, state, range.first, range.last, oppositePhase(state, range.first), lines[i].in, lines[i].out,
                 lines[i].width, lines[i].outBytes, offsets);
    }
  }
}

bool errdiffRowKernel() {
#ifdef QVR_HAVE_AVX2_KERNEL
  return rowKernelFor(ErrdiffWeights::Variable, false) != nullptr;
#else
  return false;
#endif
}

void writeErrdiff(ErrdiffWeights weights, errdiff_st_tag* state, uint16_t** in, uint8_t** out, int width, int outBytes,
                  int first, int last) {
  if (!state || !in || !out) return;
  if (first < 0) first = 0;
  if (last > state->planeCount - 1) last = state->planeCount - 1;
  if (first > last) return;
  // Every plane's offset is drawn first, in plane order: the planes can then
  // run side by side.
  uint32_t& generator = state->generators[errdiffGeneratorIndex(first)];
  int r0[7];
  for (int p = first; p <= last; ++p) r0[p - first] = static_cast<int>(errdiffRandom(generator) >> 3);
  planesLine(weights, state, first, last, oppositePhase(state, first), in, out, width, outBytes, r0);
}

void errdiffStartLines(errdiff_st_tag* state, int first, int last, int count, uint16_t* r0) {
  uint32_t& generator = state->generators[errdiffGeneratorIndex(first)];
  const int planes = last - first + 1;
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < planes; ++k) r0[i * planes + k] = static_cast<uint16_t>(errdiffRandom(generator) >> 3);
  }
}

void errdiffPlaneLines(ErrdiffWeights weights, errdiff_st_tag* state, int first, int last, int from, int to,
                       const HalftoneLine* lines, int count, const uint16_t* r0) {
  const bool opposite = oppositePhase(state, first);
  const int planes = last - first + 1;
  int offsets[7];
  for (int i = 0; i < count; ++i) {
    const HalftoneLine& line = lines[i];
    for (int p = from; p <= to; ++p) offsets[p - from] = r0[i * planes + p - first];
    planesLine(weights, state, from, to, opposite, line.in, line.out, line.width, line.outBytes, offsets);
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
