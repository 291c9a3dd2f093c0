// Two-neighbour error diffusion (variable and equal weights): the fast line
// routines against a literal model of the rule, line order and phase, flat
// fields, blank planes, and independent halftoner states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "pipeline/halftone/error_diffusion_equal.h"
#include "pipeline/halftone/error_diffusion_tables.h"
#include "pipeline/halftone/error_diffusion_variable.h"

namespace {

// Picks which set of open, write, reset and close entry points the helpers below call. The model
// also branches on it to choose its weights and thresholds.
enum class Family { Variable, Equal };

// Both families take the same arguments here: the line width in input samples, whether dots are
// doubled, the plane count, then 0 and a null pointer.
void* openFamily(Family f, int width, bool dbl, int planes) {
  return f == Family::Variable ? OpenErrdiff_Variable(width, dbl, planes, 0, nullptr)
                               : OpenErrdiff_Halden(width, dbl, planes, 0, nullptr);
}
// outBytes defaults to 0. The dot-by-dot comparisons pass the real output size; the line-order,
// flat-field and job runs leave it at 0.
void writeFamily(Family f, void* s, uint16_t** in, uint8_t** out, int width, int first, int last, int outBytes = 0) {
  if (f == Family::Variable) {
    WriteErrdiff_From2_Variable_InFF00(s, in, out, width, outBytes, first, last);
  } else {
    WriteErrdiff_From2_Halden_InFF00(s, in, out, width, outBytes, first, last);
  }
}
void closeFamily(Family f, void* s) {
  if (f == Family::Variable) {
    CloseErrdiff_Variable(s);
  } else {
    CloseErrdiff_Halden(s);
  }
}
void resetFamily(Family f, void* s) {
  if (f == Family::Variable) {
    ResetErrdiff_Variable(s);
  } else {
    ResetErrdiff_Halden(s);
  }
}

// A line of planes: 16-bit input and byte output.
struct Line {
  // Each output plane holds one bit per dot, rounded up to whole bytes. For example, width 75
  // doubled gives 150 dots and (150 + 7) / 8 = 19 bytes. The pointer arrays are filled only after
  // the buffers are sized, so they point at this Line's own storage.
  Line(int planes, int width, bool dbl) : in(planes, std::vector<uint16_t>(width)), out(planes) {
    for (auto& o : out) o.assign((width * (dbl ? 2 : 1) + 7) / 8, 0);
    for (auto& v : in) inPtr.push_back(v.data());
    for (auto& o : out) outPtr.push_back(o.data());
  }
  std::vector<std::vector<uint16_t>> in;
  std::vector<std::vector<uint8_t>> out;
  // Raw pointers handed to the C routines. Copying a Line copies these pointers as they are, so a
  // copy still points at its source's buffers.
  std::vector<uint16_t*> inPtr;
  std::vector<uint8_t*> outPtr;
};

// The plane ranges of the halftoning threads: colour pairs, then the white
// plane alone.
std::vector<std::pair<int, int>> threadRanges(int planes) {
  // For 5 planes this gives (0,1), (2,3), (4,4); for 7 planes, (0,1), (2,3), (4,5), (6,6). The
  // loop stops before a pair would reach the last plane, which then gets a range of its own.
  std::vector<std::pair<int, int>> ranges;
  for (int p = 0; p + 1 < planes - 1; p += 2) ranges.push_back({p, p + 1});
  ranges.push_back({planes - 1, planes - 1});
  return ranges;
}

// The rule written out dot by dot, reading every neighbour from the array.
struct Model {
  // e holds two error rows interleaved: dot k of the current row is at cur + 2 * k and dot k of
  // the previous row at prev + 2 * k.
  struct Plane {
    std::vector<int32_t> e;
    // Offsets 4 and 5 leave room for the neighbour read one dot before dot 0. dir 1 means the
    // plane's next line runs in its first direction, and cursor indexes INITERR for the equal
    // family's blank dots.
    int cur = 4, prev = 5, dir = 1, cursor = 0;
  };
  // dots counts output dots, which is twice the input width when dots are doubled.
  Model(Family f, int width, bool dbl, int planes) : family(f), dbl(dbl), count(planes), plane(planes) {
    dots = width * (dbl ? 2 : 1);
    reset();
  }
  void reset() {
    for (Plane& p : plane) {
      // Two rows of dots plus 16 spare entries. The furthest read is prev + 2 * dots with prev at
      // most 5, and the lowest is cur - 2 with cur at least 4.
      p.e.resize(dots * 2 + 16);
      // Every entry, padding included, starts from INITERR cycled every 256 entries and scaled by
      // 65536, the units acc and the thresholds use.
      for (size_t i = 0; i < p.e.size(); ++i) p.e[i] = INITERR[i % 256] * 65536;
      p.cur = 4;
      p.prev = 5;
      p.dir = 1;
      p.cursor = 0;
    }
  }
  // One linear congruential generator per range, picked by first / 2, so ranges starting at planes
  // 0, 2, 4 and 6 use gen[0] to gen[3]. It returns bits 16 to 30 of the new state, 0 to 32767.
  uint32_t random(int first) {
    uint32_t& s = gen[first / 2];
    s = s * 214013u + 2531011u;
    return (s >> 16) & 0x7FFF;
  }
  // Each plane of the range draws its own starting offset from the range's generator, so a pair
  // advances that generator twice per line.
  void write(uint16_t** in, uint8_t** out, int first, int last) {
    // A range is opposite only when it starts at the last plane of a 5- or 7-plane state. It then
    // runs in reverse on the lines where the other planes run forward, and every plane alternates
    // direction line by line through dir.
    const bool opposite = (count == 5 && first == 4) || (count == 7 && first == 6);
    for (int p = first; p <= last; ++p) {
      // Dropping 3 bits gives 0 to 4095, the THREOK index r walks from.
      int r = static_cast<int>(random(first) >> 3);
      Plane& pl = plane[p];
      bool forward;
      if (pl.dir == 1) {
        pl.dir = 0;
        forward = !opposite;
      } else {
        pl.dir = 1;
        forward = opposite;
      }
      // Bits are only ever set below, so the bytes covering this line's dots are cleared first.
      std::fill(out[p], out[p] + (dots + 7) / 8, 0);
      for (int i = 0; i < dots; ++i) {
        // Forward lines visit dots 0 to dots-1, and reverse lines visit dots-1 down to 0.
        const int k = forward ? i : dots - 1 - i;
        // With doubled dots, two neighbouring dots share one input sample, k / 2.
        const int32_t v = in[p][dbl ? k / 2 : k];
        // n is the error just stored for the previously visited dot of this row (k - 1 forward, k
        // + 1 reverse); u is the same dot on the line before.
        const int32_t n = pl.e[pl.cur + 2 * (forward ? k - 1 : k + 1)];
        const int32_t u = pl.e[pl.prev + 2 * k];
        int32_t acc;
        // The equal family, or any v above 512, averages n and u. Below 33 the rule takes 7/8 of n
        // and 1/8 of u; from 33 to 512 it takes 3/4 and 1/4. For n = 4 and u = 8 the middle band
        // gives (12 + 8) >> 2 = 5.
        if (family == Family::Equal || v > 512) {
          acc = (n + u) >> 1;
        } else if (v < 33) {
          acc = (7 * n + u) >> 3;
        } else {
          acc = (3 * n + u) >> 2;
        }
        // Full ink 65280 scales to 65280 * 256 = 0xFF0000, the amount a printed dot removes.
        acc += v * 256;
        int dot = 0;
        int32_t err = acc;
        // Full ink prints in both families without reaching a threshold, so r does not advance.
        if (v == 65280) {
          dot = 1;
          err = acc - 0xFF0000;
        } else if (family == Family::Variable && v == 0) {
          err = acc < -0x30000 ? acc + 0x40000 : acc - 0x950000;
        } else if (family == Family::Variable) {
          // The variable threshold rises with the input: v = 640 adds 640 / 320 = 2 to the table
          // entry before scaling. r steps once per thresholded dot and wraps at 4096.
          const int32_t t = (THREOK[r] + v / 320) * 65536;
          r = (r + 1) % 4096;
          if (acc >= t) {
            dot = 1;
            err = acc - 0xFF0000;
          }
        } else {
          // In the equal family, r advances for every dot that is not full ink, blank dots
          // included.
          const int32_t t = THREOK[r] * 65536;
          r = (r + 1) % 4096;
          if (v == 0) {
            // An equal-family blank dot prints nothing and takes the next INITERR entry as its
            // error. The cursor carries across lines, wraps at 256 and returns to 0 only in
            // reset().
            err = INITERR[pl.cursor] * 65536;
            pl.cursor = (pl.cursor + 1) % 256;
          } else if (acc >= t) {
            dot = 1;
            err = acc - 0xFF0000;
          }
        }
        // Stored in the current row so that the next visited dot reads it as n.
        pl.e[pl.cur + 2 * k] = err;
        // Dots are packed from the top bit: k = 10 sets 0x80 >> 2 = 0x20 in byte 1.
        if (dot) out[p][k / 8] |= 0x80 >> (k % 8);
      }
      // The row just written becomes the previous row for the next line.
      std::swap(pl.cur, pl.prev);
    }
  }
  Family family;
  bool dbl;
  int count;
  int dots;
  std::vector<Plane> plane;
  // Seeds of the four range generators, all 1. reset() leaves them alone and restores only errors,
  // rows, directions and cursors.
  uint32_t gen[4] = {1, 1, 1, 1};
};

// Random samples that visit every branch: blank, full, the three weight bands.
void fillMixed(std::mt19937& rng, Line& line) {
  // Each sample is 0, 65280, 1..32 or 33..512, or 513..65279 for the two remaining cases of six,
  // so the half-and-half band gets a third of the samples.
  for (auto& plane : line.in) {
    for (auto& v : plane) {
      switch (rng() % 6) {
        case 0:
          v = 0;
          break;
        case 1:
          v = 65280;
          break;
        case 2:
          v = static_cast<uint16_t>(1 + rng() % 32);
          break;
        case 3:
          v = static_cast<uint16_t>(33 + rng() % 480);
          break;
        default:
          v = static_cast<uint16_t>(513 + rng() % 64767);
      }
    }
  }
}

struct Shape {
  Family family;
  bool dbl;
  int planes;
  int width = 72;  // 75: the planes side by side end on a partial byte
};

class TwoNeighbour : public ::testing::TestWithParam<Shape> {};

TEST_P(TwoNeighbour, MatchesTheRuleDotByDotAcrossLinesAndAReset) {
  const Shape shape = GetParam();
  const int width = shape.width;
  void* state = openFamily(shape.family, width, shape.dbl, shape.planes);
  ASSERT_NE(state, nullptr);
  Model model(shape.family, width, shape.dbl, shape.planes);
  Line line(shape.planes, width, shape.dbl), expected(shape.planes, width, shape.dbl);
  std::mt19937 rng(7);
  for (int n = 0; n < 24; ++n) {
    if (n == 13) {
      resetFamily(shape.family, state);
      model.reset();
    }
    fillMixed(rng, line);
    for (auto [first, last] : threadRanges(shape.planes)) {
      // Passing the full output size lets the routine write the partial last byte.
      writeFamily(shape.family, state, line.inPtr.data(), line.outPtr.data(), width, first, last,
                  static_cast<int>(line.out[0].size()));
      model.write(line.inPtr.data(), expected.outPtr.data(), first, last);
    }
    for (int p = 0; p < shape.planes; ++p) ASSERT_EQ(line.out[p], expected.out[p]) << "line " << n << " plane " << p;
  }
  closeFamily(shape.family, state);
}

// Both families, single and doubled dots, 5 and 7 planes, and width 75 for a partial last byte.
INSTANTIATE_TEST_SUITE_P(Shapes, TwoNeighbour,
                         ::testing::Values(Shape{Family::Variable, false, 5}, Shape{Family::Variable, true, 7},
                                           Shape{Family::Equal, false, 7}, Shape{Family::Equal, true, 5},
                                           Shape{Family::Variable, false, 5, 75}, Shape{Family::Equal, true, 7, 75}));

// A copy of a fresh plane record, for running one line routine by hand.
struct FreshRecord {
  // Gives one plane the values Model::reset gives it: the table-filled errors, rows at 4 and 5,
  // direction 1 and cursor 0, with the buffer and its length.
  explicit FreshRecord(int dots) : e(dots * 2 + 16) {
    for (size_t i = 0; i < e.size(); ++i) e[i] = INITERR[i % 256] * 65536;
    rec = {e.data(), 4, 5, static_cast<int32_t>(e.size()), 1, 0};
  }
  std::vector<int32_t> e;
  errdiff_f_st_tag rec;
};

// Planes 0 and 4 of a 5-plane state are run through the writer and, by hand, through the bare
// forward or reverse routine on a fresh record; both outputs must agree for four lines.
TEST(TwoNeighbourLineOrder, ColourPlanesStartForwardTheWhitePlaneInReverseBothAlternate) {
  using Routine = void (*)(errdiff_f_st_tag*, const uint16_t*, uint8_t*, int, int);
  struct Case {
    Family family;
    Routine forward, reverse;
  } cases[] = {{Family::Variable, ErrVariable_Forward, ErrVariable_Reverse},
               {Family::Equal, ErrHalden_Forward, ErrHalden_Reverse}};
  const int width = 64;
  for (const Case& c : cases) {
    void* state = openFamily(c.family, width, false, 5);
    Line line(5, width, false);
    for (int x = 0; x < width; ++x) {
      line.in[0][x] = static_cast<uint16_t>(x * 1000);
      line.in[4][x] = static_cast<uint16_t>(65280 - x * 900);
    }
    FreshRecord colour(width), white(width);
    // These mirror the generators of the ranges starting at planes 0 and 4 (first / 2 gives slots
    // 0 and 2), seeded 1 as the model seeds them.
    uint32_t rand0 = 1, rand2 = 1;
    for (int n = 0; n < 4; ++n) {
      writeFamily(c.family, state, line.inPtr.data(), line.outPtr.data(), width, 0, 0);
      writeFamily(c.family, state, line.inPtr.data(), line.outPtr.data(), width, 4, 4);
      std::vector<uint8_t> colourOut(width / 8), whiteOut(width / 8);
      // On even lines the colour plane takes the forward routine and the white plane the reverse
      // one; on odd lines it is the other way round.
      const bool even = n % 2 == 0;
      (even ? c.forward : c.reverse)(&colour.rec, line.in[0].data(), colourOut.data(), width,
                                     qvr::errdiffRandom(rand0) >> 3);
      (even ? c.reverse : c.forward)(&white.rec, line.in[4].data(), whiteOut.data(), width,
                                     qvr::errdiffRandom(rand2) >> 3);
      // The records swap rows after every line, as Model::write does, so the next line reads this
      // one as its previous row.
      std::swap(colour.rec.currentRow, colour.rec.previousRow);
      std::swap(white.rec.currentRow, white.rec.previousRow);
      EXPECT_EQ(line.out[0], colourOut) << "line " << n;
      EXPECT_EQ(line.out[4], whiteOut) << "line " << n;
    }
    closeFamily(c.family, state);
  }
}

// Every family, dot mode and level gets 96 lines of one flat value on all five planes.
TEST(TwoNeighbourFlatFields, MeanInkFollowsTheInputAndBlankGivesNoDot) {
  const int width = 1024, lines = 96;
  for (Family family : {Family::Variable, Family::Equal}) {
    for (bool dbl : {false, true}) {
      for (int percent : {0, 10, 25, 50, 75, 90}) {
        void* state = openFamily(family, width, dbl, 5);
        Line line(5, width, dbl);
        // 65280 * percent / 100; for example, 25 gives 16320.
        for (auto& plane : line.in) std::fill(plane.begin(), plane.end(), static_cast<uint16_t>(65280 * percent / 100));
        long dots = 0;
        for (int n = 0; n < lines; ++n) {
          for (auto [first, last] : threadRanges(5)) {
            writeFamily(family, state, line.inPtr.data(), line.outPtr.data(), width, first, last);
          }
          for (auto& out : line.out) {
            // Set bits are printed dots.
            for (uint8_t b : out) dots += __builtin_popcount(b);
          }
        }
        // The share of all dots written: 5 planes times 96 lines times 1024 or 2048 dots per line.
        const double ink = 100.0 * dots / (5.0 * lines * width * (dbl ? 2 : 1));
        if (percent == 0) {
          // Blank input must give exactly no dot, not merely a level near zero.
          EXPECT_EQ(dots, 0);
        } else {
          EXPECT_NEAR(ink, percent, 1.0) << (family == Family::Variable ? "variable" : "equal") << " double " << dbl;
        }
        closeFamily(family, state);
      }
    }
  }
}

TEST(EqualWeights, BlankDotsWalkTheInitialErrorsAcrossLinesUntilAReset) {
  const int width = 16;
  void* state = OpenErrdiff_Halden(width, 0, 5, 0, nullptr);
  auto* st = static_cast<errdiff_st_tag*>(state);
  Line line(5, width, false);
  // Rows swap after each write, so previousRow now locates the row just written, with dot d at
  // previousRow + 2 * d.
  auto storedRow = [&](int dot) { return st->planes[0].errorLine[st->planes[0].previousRow + 2 * dot]; };
  for (int n = 0; n < 3; ++n) {
    if (n == 2) ResetErrdiff_Halden(state);
    // 16 dots fill the 2 output bytes. The input planes stay all zero, so every dot is blank.
    WriteErrdiff_From2_Halden_InFF00(state, line.inPtr.data(), line.outPtr.data(), width, 2, 0, 0);
    EXPECT_EQ(line.out[0], std::vector<uint8_t>(2, 0));
    // Line 0 runs forward from cursor 0, line 1 backward from cursor 16; after
    // the reset the walk starts at entry 0 again.
    for (int i = 0; i < width; ++i) {
      const int dot = n == 1 ? width - 1 - i : i;
      const int entry = n == 1 ? width + i : i;
      EXPECT_EQ(storedRow(dot), INITERR[entry] * 65536) << "line " << n << " dot " << dot;
    }
  }
  CloseErrdiff_Halden(state);
}

// One job: its own state and its own stream of mixed input lines.
class Job {
 public:
  // Each job opens its own 7-plane, 256-wide state and a generator seeded by seed, so two jobs
  // with one seed see the same input lines.
  Job(Family family, int seed) : family_(family), state_(openFamily(family, kWidth, false, 7)), rng_(seed) {}
  ~Job() { closeFamily(family_, state_); }
  // Halftones n more lines and appends every plane's output to page.
  void lines(int n) {
    for (int i = 0; i < n; ++i) {
      fillMixed(rng_, line_);
      for (auto [first, last] : threadRanges(7)) {
        writeFamily(family_, state_, line_.inPtr.data(), line_.outPtr.data(), kWidth, first, last);
      }
      // Seven byte rows are appended per line, plane by plane.
      for (auto& out : line_.out) page.push_back(out);
    }
  }
  std::vector<std::vector<uint8_t>> page;

 private:
  static constexpr int kWidth = 256;
  Family family_;
  void* state_;
  std::mt19937 rng_;
  Line line_{7, kWidth, false};
};

TEST(TwoNeighbourStates, TwoJobsInOneProcessGiveWhatEachGivesAlone) {
  for (Family family : {Family::Variable, Family::Equal}) {
    // A state of the other family is interleaved as well; first must still reproduce solo exactly.
    const Family sister = family == Family::Variable ? Family::Equal : Family::Variable;
    Job solo(family, 11);
    solo.lines(12);

    // A second job (and one of the sister family) opened halfway through the
    // first, then lines taken in turns.
    Job first(family, 11);
    // Same seed as solo; five lines here and seven in the loop make the same 12.
    first.lines(5);
    Job second(family, 99), third(sister, 5);
    for (int n = 0; n < 7; ++n) {
      second.lines(1);
      first.lines(1);
      third.lines(1);
    }
    EXPECT_EQ(first.page, solo.page);

    // Two jobs on two threads at once.
    std::vector<std::vector<uint8_t>> pages[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t) {
      // Each thread owns its Job and writes only its own slot of pages; the joins below order
      // those writes before the reads.
      threads[t] = std::thread([&, t] {
        Job job(family, 11);
        job.lines(12);
        pages[t] = job.page;
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(pages[0], solo.page);
    EXPECT_EQ(pages[1], solo.page);
  }
}

TEST(TwoNeighbourStates, OutOfRangeArgumentsAreRefusedOrCut) {
  // Zero planes, eight planes and a negative width all give a null state.
  EXPECT_EQ(OpenErrdiff_Variable(64, 0, 0, 0, nullptr), nullptr);
  EXPECT_EQ(OpenErrdiff_Halden(64, 0, 8, 0, nullptr), nullptr);
  EXPECT_EQ(OpenErrdiff_Variable(-1, 0, 5, 0, nullptr), nullptr);
  // Close and write on a null state must return without touching the null arrays.
  CloseErrdiff_Variable(nullptr);
  WriteErrdiff_From2_Variable_InFF00(nullptr, nullptr, nullptr, 64, 8, 0, 1);

  // A line wider than opened stays inside the error line; a width that is no
  // multiple of 8 gets a top-aligned last byte when the output holds it.
  void* state = OpenErrdiff_Variable(12, 0, 5, 0, nullptr);
  // The input is 64 samples of full ink, but the state was opened for 12, so only the first 12
  // dots may print.
  Line line(5, 64, false);
  for (auto& plane : line.in) std::fill(plane.begin(), plane.end(), uint16_t{65280});
  // The range runs past the five planes that the state and the line hold; the call must still
  // complete.
  WriteErrdiff_From2_Variable_InFF00(state, line.inPtr.data(), line.outPtr.data(), 64, 8, 0, 6);
  // 12 dots: byte 0 takes eight (0xFF), byte 1 its top four (0xF0) and byte 2 nothing.
  EXPECT_EQ(line.out[0][0], 0xFF);
  EXPECT_EQ(line.out[0][1], 0xF0);
  EXPECT_EQ(line.out[0][2], 0x00);
  CloseErrdiff_Variable(state);
}

}  // namespace

// The AVX2 kernel against the portable one: two states fed the same random
// lines, one per kernel, must agree on every dot and every stored error,
// over widths that end on partial bytes, narrower lines than the state was
// opened for, both directions (the lines alternate), pairs and single
// planes, single and doubled dots, across a reset.
TEST(TwoNeighbourKernels, Avx2GivesThePortableDotsAndErrors) {
  // The kernel choice in force before the test is kept, to be restored at the end.
  const qvr::ErrdiffKernel before = qvr::errdiffKernel();
  // Selecting AVX2 reports false on a processor without it, and the test is then skipped.
  if (!qvr::useErrdiffKernel(qvr::ErrdiffKernel::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 rng(38);
  // Samples on and beside every edge of the rule, and anything at all.
  const uint16_t edges[] = {0, 1, 32, 33, 34, 319, 320, 511, 512, 513, 640, 65279, 65280};
  for (Family family : {Family::Variable, Family::Equal}) {
    for (bool dbl : {false, true}) {
      for (int planes : {5, 7}) {
        // One opened width from 1 to 140 per family, dot mode and plane count.
        const int opened = 1 + static_cast<int>(rng() % 140);
        void* portable = openFamily(family, opened, dbl, planes);
        void* vector = openFamily(family, opened, dbl, planes);
        ASSERT_TRUE(portable && vector);
        Line a(planes, opened, dbl), b(planes, opened, dbl);
        for (int n = 0; n < 40; ++n) {
          if (n == 25) {
            resetFamily(family, portable);
            resetFamily(family, vector);
          }
          // Every third line is narrower than opened, anywhere from 1 dot to the opened width.
          const int width = n % 3 == 2 ? 1 + static_cast<int>(rng() % opened) : opened;
          const int flat = static_cast<int>(rng() % 4);  // 0: mixed; else long runs of one sample
          uint16_t run = 0;
          for (auto& plane : a.in) {
            for (auto& v : plane) {
              // With flat nonzero, about one position in 16 draws a new sample, so runs span many
              // dots and carry on across planes. Each draw is an edge value or any level 0..65280,
              // with equal chance.
              if (flat == 0 || rng() % 16 == 0) run = rng() % 2 ? edges[rng() % std::size(edges)] : rng() % 65281;
              v = run;
            }
          }
          b.in = a.in;
          for (auto [first, last] : threadRanges(planes)) {
            const int outBytes = static_cast<int>(a.out[0].size());
            // Switching before each write keeps the portable state on the scalar kernel and the
            // vector state on AVX2 throughout.
            qvr::useErrdiffKernel(qvr::ErrdiffKernel::Scalar);
            writeFamily(family, portable, a.inPtr.data(), a.outPtr.data(), width, first, last, outBytes);
            qvr::useErrdiffKernel(qvr::ErrdiffKernel::Avx2);
            writeFamily(family, vector, b.inPtr.data(), b.outPtr.data(), width, first, last, outBytes);
          }
          const auto* sa = static_cast<const errdiff_st_tag*>(portable);
          const auto* sb = static_cast<const errdiff_st_tag*>(vector);
          for (int p = 0; p < planes; ++p) {
            ASSERT_EQ(a.out[p], b.out[p]) << "line " << n << " plane " << p << " width " << width;
            const auto& pa = sa->planes[p];
            const auto& pb = sb->planes[p];
            // Whole error arrays, padding included, must match, as must the blank-dot cursors.
            ASSERT_TRUE(std::equal(pa.errorLine, pa.errorLine + pa.length, pb.errorLine))
                << "line " << n << " plane " << p;
            ASSERT_EQ(pa.cursor, pb.cursor);
          }
        }
        closeFamily(family, portable);
        closeFamily(family, vector);
      }
    }
  }
  // Restores the kernel that was selected when the test began.
  qvr::useErrdiffKernel(before);
}

// The whole-row path of the halftone stage against the line-by-line one: all
// ranges' offsets drawn for a run of lines, then every plane of a line in one
// kernel call (the white plane running the other way), must give the dots,
// errors and cursors of the ranges written line by line on the portable
// kernel, over widths that end on partial bytes, narrower lines, runs of 1-6
// lines, single and doubled dots, 5 and 7 planes, across a reset. Within a
// run, a narrower line or a plane without a line breaks the lines the
// kernel keeps its errors across.
TEST(TwoNeighbourKernels, WholeRowsGiveWhatTheRangesGiveLineByLine) {
  const qvr::ErrdiffKernel before = qvr::errdiffKernel();
  if (!qvr::useErrdiffKernel(qvr::ErrdiffKernel::Avx2)) GTEST_SKIP() << "no AVX2 on this processor";
  // Once AVX2 is selected, a row kernel must be available.
  ASSERT_TRUE(qvr::errdiffRowKernel());
  std::mt19937 rng(381);
  const uint16_t edges[] = {0, 1, 32, 33, 34, 319, 320, 511, 512, 513, 640, 65279, 65280};
  for (Family family : {Family::Variable, Family::Equal}) {
    // The row call takes the weight rule as an argument rather than from the state.
    const auto weights = family == Family::Variable ? qvr::ErrdiffWeights::Variable : qvr::ErrdiffWeights::Equal;
    for (bool dbl : {false, true}) {
      for (int planes : {5, 7}) {
        const int opened = 1 + static_cast<int>(rng() % 140);
        void* lineByLine = openFamily(family, opened, dbl, planes);
        void* whole = openFamily(family, opened, dbl, planes);
        ASSERT_TRUE(lineByLine && whole);
        auto* sa = static_cast<errdiff_st_tag*>(lineByLine);
        auto* sb = static_cast<errdiff_st_tag*>(whole);
        const auto ranges = threadRanges(planes);
        for (int run = 0; run < 16; ++run) {
          if (run == 10) {
            resetFamily(family, lineByLine);
            resetFamily(family, whole);
          }
          // Each run halftones 1 to 6 lines together.
          const int count = 1 + static_cast<int>(rng() % 6);
          const int width = run % 3 == 2 ? 1 + static_cast<int>(rng() % opened) : opened;
          std::vector<int> widths(count, width);
          std::vector<int> missing(count, -1);
          // One run in four varies widths and leaves one plane's input null on some lines.
          if (run % 4 == 3) {
            for (int i = 0; i < count; ++i) {
              if (rng() % 3 == 0) widths[i] = 1 + static_cast<int>(rng() % opened);
              if (rng() % 3 == 0) missing[i] = static_cast<int>(rng() % planes);
            }
          }
          // The lines are copies of one temporary, so their pointer arrays first point at that
          // temporary's freed buffers.
          std::vector<Line> a(count, Line(planes, opened, dbl)), b;
          for (Line& line : a) {
            for (auto& plane : line.in) {
              for (auto& v : plane) v = rng() % 2 ? edges[rng() % std::size(edges)] : rng() % 65281;
            }
          }
          // b copies a's samples and its pointers into a, so the loop below must come after this
          // copy.
          b = a;
          // Copies point at the first line's buffers until pointed home.
          for (auto* lines : {&a, &b}) {
            for (int i = 0; i < count; ++i) {
              Line& line = (*lines)[i];
              for (int p = 0; p < planes; ++p) {
                // A missing plane gets a null input pointer in both copies alike.
                line.inPtr[p] = p == missing[i] ? nullptr : line.in[p].data();
                line.outPtr[p] = line.out[p].data();
              }
            }
          }
          std::vector<qvr::HalftoneLine> rows;
          for (int i = 0; i < count; ++i) {
            Line& line = b[i];
            // Rows point into b's buffers with each line's own width and full output size; the
            // line-by-line side writes into a.
            rows.push_back({line.inPtr.data(), line.outPtr.data(), widths[i], static_cast<int>(line.out[0].size())});
          }
          // The reference side writes each line range by range on the portable kernel.
          qvr::useErrdiffKernel(qvr::ErrdiffKernel::Scalar);
          for (int i = 0; i < count; ++i) {
            Line& line = a[i];
            for (auto [first, last] : ranges) {
              writeFamily(family, lineByLine, line.inPtr.data(), line.outPtr.data(), widths[i], first, last,
                          static_cast<int>(line.out[0].size()));
            }
          }
          qvr::useErrdiffKernel(qvr::ErrdiffKernel::Avx2);
          std::vector<std::vector<uint16_t>> offsets;
          std::vector<qvr::ErrdiffRangeLines> joined;
          for (auto [first, last] : ranges) {
            // One offset per line per plane of the range; for example, 3 lines of the pair (0,1)
            // take 6.
            offsets.emplace_back(static_cast<size_t>(count) * (last - first + 1));
            // Fills the range's offsets for all count lines from sb before any of those lines is
            // halftoned.
            qvr::errdiffStartLines(sb, first, last, count, offsets.back().data());
            joined.push_back({first, last, offsets.back().data()});
          }
          // All ranges and all lines in one call. Dots, errors, cursors, directions and current
          // rows must then equal the line-by-line state's.
          qvr::errdiffRowLines(weights, sb, joined.data(), static_cast<int>(joined.size()), rows.data(), count);
          for (int i = 0; i < count; ++i) {
            for (int p = 0; p < planes; ++p) {
              ASSERT_EQ(a[i].out[p], b[i].out[p]) << "run " << run << " line " << i << " plane " << p;
            }
          }
          for (int p = 0; p < planes; ++p) {
            const auto& pa = sa->planes[p];
            const auto& pb = sb->planes[p];
            ASSERT_TRUE(std::equal(pa.errorLine, pa.errorLine + pa.length, pb.errorLine)) << "run " << run;
            ASSERT_EQ(pa.cursor, pb.cursor);
            // Direction and row choice must end where the line-by-line writes left them after
            // these lines.
            ASSERT_EQ(pa.direction, pb.direction);
            ASSERT_EQ(pa.currentRow, pb.currentRow);
          }
        }
        closeFamily(family, lineByLine);
        closeFamily(family, whole);
      }
    }
  }
  qvr::useErrdiffKernel(before);
}
