// Halftone-file error diffusion: the fast line against the kernel entry
// points run pixel by pixel, the slot cycle and blue-noise walk, ".zebh"
// parsing (the generated driver folder's files included), flat fields and
// the colour/white split of the v4v2 form.
#include "pipeline/halftone/halftone_file_diffusion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pipeline/colour_fixture.h"
#include "pipeline/halftone/error_diffusion_tables.h"

namespace {

using qvr::test::DriverDirOverride;
using qvr::test::generatedDriverFolder;
using qvr::test::TempFolder;

// Tests that the halftone-file error diffusion gives the same result through its fast write calls
// as through a step-by-step replay built on its kernel entry points, using generated and
// hand-written parameter files. Handle opens a two-level or four-level state with the generated
// driver folder as the driver directory, and closes it with the matching call. Line owns each
// plane's 16-bit inputs and output bytes, with the pointer arrays the write calls take. Each test
// line is fed in the ranges from threadRanges: planes in pairs, with the last plane always on its
// own.
enum class Method { TwoLevel, FourLevel, Mixed };

struct Handle {
  // The driver folder override lasts only for the open. Mixed opens the same four-level state as
  // FourLevel and differs only in the write call used. A failed open leaves h null, and the tests
  // check for that.
  Handle(Method m, bool hiRes, int width, int colourCount, bool white = true, int8_t fileFlag = 0,
         const char* path = nullptr)
      : method(m) {
    DriverDirOverride driver(generatedDriverFolder());
    h = m == Method::TwoLevel ? OpenErrdiff_BH13v2(fileFlag, path, {3, 0}, hiRes, white, width, colourCount)
                              : OpenErrdiff_BH13v4(fileFlag, path, {3, 0}, hiRes, white, width, colourCount);
  }
  ~Handle() {
    if (method == Method::TwoLevel) {
      CloseErrdiff_BH13v2(h);
    } else {
      CloseErrdiff_BH13v4(h);
    }
  }
  _DEVDATA* dev() const { return static_cast<_DEVDATA*>(h); }
  _EDSTATE* state() const { return dev()->state; }
  // Mixed sends colour and white ranges through the v4v2 write on a four-level handle. The split
  // is tested below.
  void write(uint16_t** in, uint8_t** out, int pixels, int first, int last) const {
    if (method == Method::TwoLevel) {
      WriteErrdiff_From_BH13v2_InFF00(h, in, out, pixels, 0, first, last);
    } else if (method == Method::FourLevel) {
      WriteErrdiff_From_BH13v4_InFF00(h, in, out, pixels, 0, first, last);
    } else {
      WriteErrdiff_From_BH13v4v2_InFF00(h, in, out, pixels, 0, first, last);
    }
  }
  Method method;
  void* h;
};

// The pointer arrays are taken once in the constructor, so the inner vectors must keep their
// storage for as long as the pointers are used.
struct Line {
  Line(int planes, int pixels) : in(planes, std::vector<uint16_t>(pixels)), out(planes, std::vector<uint8_t>(pixels)) {
    for (auto& v : in) inPtr.push_back(v.data());
    for (auto& o : out) outPtr.push_back(o.data());
  }
  std::vector<std::vector<uint16_t>> in;
  std::vector<std::vector<uint8_t>> out;
  std::vector<uint16_t*> inPtr;
  std::vector<uint8_t*> outPtr;
};

// For 5 planes this gives {0,1}, {2,3}, {4,4}. For 7 planes it gives {0,1}, {2,3}, {4,5}, {6,6}.
// The final plane is always a range by itself.
std::vector<std::pair<int, int>> threadRanges(int planes) {
  std::vector<std::pair<int, int>> ranges;
  for (int p = 0; p + 1 < planes - 1; p += 2) ranges.push_back({p, p + 1});
  ranges.push_back({planes - 1, planes - 1});
  return ranges;
}

// The line as its steps read: error positions set from the first channel's
// mode, then pixel by pixel the inputs, the kernel over the range (twice with
// hi-res), the blue-noise column, and a byte per whole group.
void literalLine(_DEVDATA* dev, bool four, uint16_t** in, uint8_t** out, int pixels, int first, int last) {
  _EDSTATE* st = dev->state;
  // Only the range's first channel holds the line state. Its mode picks the slot start and taps
  // for every channel in the range.
  _EDDATA& lead = st->channels[ColorTable(first, st)];
  // Each pixel has three error entries, and the line starts at entry 6. Mode 0 starts at 6 (slot
  // 0), mode 1 at 8 (slot 2) and mode 2 at 7 (slot 1). This is the 0, 2, 1 order the slot test
  // expects.
  const uint32_t slots[3] = {6, 8, 7};
  const int32_t tapsB[3] = {1, -2, 1}, tapsC[3] = {2, -1, -1};
  lead.slotStart = slots[lead.mode];
  lead.tapB = tapsB[lead.mode];
  lead.tapC = tapsC[lead.mode];
  // Odd lines run right to left. Each position then starts at the last dot's triple, 3 * (dots -
  // 1) entries further on.
  const bool reverse = lead.lineCount % 2 == 1;
  const int runs = dev->hiRes ? 2 : 1;
  for (int p = first; p <= last; ++p) {
    _EDDATA& ch = st->channels[ColorTable(p, st)];
    ch.errorPosition = ch.errorLine + lead.slotStart + (reverse ? 3 * (st->dots - 1) : 0);
  }
  // A byte holds 8 two-level dots or 4 four-level dots. Hi-res puts two dots in each pixel, so a
  // byte covers half as many pixels: two-level hi-res takes 4 pixels per byte.
  const int group = (four ? 4 : 8) / runs;
  for (int i = 0; i < pixels; ++i) {
    const int px = reverse ? pixels - 1 - i : i;
    for (int p = first; p <= last; ++p) st->channels[ColorTable(p, st)].input = qvr::halftoneInput(in[p][px]);
    for (int r = 0; r < runs; ++r) {
      // The kernels take an end one past the last plane.
      if (four) {
        (reverse ? outlevel3a_reverse : outlevel3a_forward)(st, first, last + 1);
      } else {
        (reverse ? outlevel1a_reverse : outlevel1a_forward)(st, first, last + 1);
      }
      // The blue-noise column moves one step per dot: +1 going forward, and 255 (that is, -1 mod
      // 256) going back.
      lead.x = (lead.x + (reverse ? 255 : 1)) % 256;
    }
    if ((i + 1) % group == 0) {
      // In reverse the byte index is mirrored. With 328 pixels in groups of 8, the first full
      // group (i = 7) fills byte 40, the last of 41. A trailing part of a group would never be
      // stored, but every width used here divides evenly.
      const int byte = reverse ? pixels / group - 1 - i / group : i / group;
      for (int p = first; p <= last; ++p) out[p][byte] = st->channels[ColorTable(p, st)].output;
    }
  }
  // Once per line, the row advances, the mode cycles 0, 1, 2 and the line count, whose parity sets
  // the direction, goes up.
  lead.y = (lead.y + 1) % 256;
  lead.mode = (lead.mode + 1) % 3;
  ++lead.lineCount;
}

void fillMixed(std::mt19937& rng, Line& line) {
  for (auto& plane : line.in) {
    for (auto& v : plane) {
      // One value in five is blank, one is full (65280, which halftoneInput maps to 1023), and the
      // rest are uniform over 0..65280.
      const unsigned pick = rng() % 5;
      v = pick == 0 ? 0 : pick == 1 ? 65280 : static_cast<uint16_t>(rng() % 65281);
    }
  }
}

struct Shape {
  bool four;
  bool hiRes;
  int colourCount;
};

class HalftoneFileLine : public ::testing::TestWithParam<Shape> {};

TEST_P(HalftoneFileLine, FastLineEqualsTheKernelsPixelByPixel) {
  const Shape shape = GetParam();
  const int pixels = 328;  // past 256 columns of blue noise with and without hi-res
  const int planes = shape.colourCount + 1;
  const Method method = shape.four ? Method::FourLevel : Method::TwoLevel;
  // The two handles are opened alike. One runs the fast write and the other the replay, so any
  // difference comes from the line code alone.
  Handle fast(method, shape.hiRes, pixels, shape.colourCount), literal(method, shape.hiRes, pixels, shape.colourCount);
  ASSERT_NE(fast.h, nullptr);
  ASSERT_NE(literal.h, nullptr);
  Line line(planes, pixels), expected(planes, pixels);
  std::mt19937 rng(3);
  for (int n = 0; n < 8; ++n) {
    if (n == 6) {
      ResetErrdiff_BH13v4(fast.h);
      ResetErrdiff_BH13v4(literal.h);
    }
    fillMixed(rng, line);
    for (auto [first, last] : threadRanges(planes)) {
      fast.write(line.inPtr.data(), line.outPtr.data(), pixels, first, last);
      literalLine(literal.dev(), shape.four, line.inPtr.data(), expected.outPtr.data(), pixels, first, last);
    }
    for (int p = 0; p < planes; ++p) ASSERT_EQ(line.out[p], expected.out[p]) << "line " << n << " plane " << p;
  }
  // After eight lines, each of the 7 channels must have the same error buffer: three entries per
  // dot plus a 12-entry margin. The column, row and mode must match too.
  for (int c = 0; c < 7; ++c) {
    const _EDDATA &a = fast.state()->channels[c], &b = literal.state()->channels[c];
    EXPECT_EQ(0, std::memcmp(a.errorLine, b.errorLine, (3 * fast.state()->dots + 12) * sizeof(int16_t)));
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.mode, b.mode);
  }
}

// Covers two-level and four-level, with and without hi-res, and with 4 or 6 colours.
INSTANTIATE_TEST_SUITE_P(Shapes, HalftoneFileLine,
                         ::testing::Values(Shape{false, false, 4}, Shape{false, true, 6}, Shape{true, false, 6},
                                           Shape{true, true, 4}));

TEST(HalftoneFileLineOrder, SlotsCycleAndTheBlueNoiseWalksAndWraps) {
  const int pixels = 300;
  Handle h(Method::TwoLevel, false, pixels, 4);
  _EDSTATE* st = h.state();
  Line line(5, pixels);
  for (auto& plane : line.in) std::fill(plane.begin(), plane.end(), uint16_t{30000});
  // Mode 0, 1, 2, 0 write slots 0, 2, 1, 0 of each pixel and nothing else.
  const int written[4] = {0, 2, 1, 0};
  for (int n = 0; n < 4; ++n) {
    // A snapshot of K's whole error buffer, so that any write outside the slot for this line's
    // mode shows up.
    const std::vector<int16_t> before(st->channels[0].errorLine, st->channels[0].errorLine + 3 * pixels + 12);
    h.write(line.inPtr.data(), line.outPtr.data(), pixels, 0, 1);
    int changed = 0;
    for (int i = 0; i < 3 * pixels + 12; ++i) {
      // The slot region runs from entry 6 to 6 + 3 * pixels - 1. Within it, only every third
      // entry, offset by the mode's slot, may change.
      const bool inSlot = i >= 6 && i < 6 + 3 * pixels && (i - 6) % 3 == written[n];
      if (!inSlot) {
        ASSERT_EQ(st->channels[0].errorLine[i], before[i]) << "line " << n << " entry " << i;
      }
      changed += inSlot && st->channels[0].errorLine[i] != before[i];
    }
    // With a mid-level input of 30000, most of the written slot entries are expected to change.
    // Half the pixels is the bar.
    EXPECT_GT(changed, pixels / 2) << "line " << n;
    // Left to right moves the column up by the line's dots, right to left back.
    EXPECT_EQ(st->channels[0].x, n % 2 == 0 ? 300u % 256 : 0u);
  }
  // Four lines bring the mode back to 0, so the slot start returns to 6 and the row has moved to
  // 4.
  EXPECT_EQ(st->channels[0].slotStart, 6u);
  EXPECT_EQ(st->channels[0].y, 4u);
  // Only the range's first channel (K) keeps the counters; Y of plane 1 stays.
  EXPECT_EQ(st->channels[3].lineCount, 0u);
  EXPECT_EQ(st->channels[3].x, 0u);
  for (int n = 4; n < 256; ++n) h.write(line.inPtr.data(), line.outPtr.data(), pixels, 0, 1);
  EXPECT_EQ(st->channels[0].y, 0u);
  EXPECT_EQ(st->channels[0].lineCount, 256u);
  // The reset clears the line count and mode of the range's first channel.
  ResetErrdiff_BH13v2(h.h);
  EXPECT_EQ(st->channels[0].lineCount, 0u);
  EXPECT_EQ(st->channels[0].mode, 0u);
}

// Mean ink per plane of a flat field, each dot weighted by its level value
// over 1023.
double meanInk(const Handle& h, int colourCount, bool hiRes, int percent, int plane) {
  // Every plane is filled with the same level. For example, 50 percent gives 32640, which
  // halftoneInput maps to 512.
  const int pixels = 768, lines = 96, planes = colourCount + 1;
  Line line(planes, pixels);
  for (auto& p : line.in) std::fill(p.begin(), p.end(), static_cast<uint16_t>(65280 * percent / 100));
  const _EDSTATE* st = h.state();
  // In the mixed form, planes from colourCount on are the white plane and are packed two-level.
  const bool twoLevel =
      h.method == Method::TwoLevel || (h.method == Method::Mixed && plane >= static_cast<int>(st->colourCount));
  const int16_t* p = st->channels[ColorTable(plane, st)].p;
  // Levels 1 to 3 are weighted by the channel's p[5], p[4] and p[3] over 1023. A two-level dot
  // counts as level 3.
  const double value[4] = {0, p[5] / 1023.0, p[4] / 1023.0, p[3] / 1023.0};
  double ink = 0;
  for (int n = 0; n < lines; ++n) {
    for (auto [first, last] : threadRanges(planes)) h.write(line.inPtr.data(), line.outPtr.data(), pixels, first, last);
    const int dots = pixels * (hiRes ? 2 : 1);
    for (int d = 0; d < dots; ++d) {
      // Dots are packed from the most significant bit down: 8 one-bit dots or 4 two-bit dots per
      // byte.
      const uint8_t byte = line.out[plane][twoLevel ? d / 8 : d / 4];
      ink += twoLevel ? ((byte >> (7 - d % 8)) & 1) * value[3] : value[(byte >> (6 - 2 * (d % 4))) & 3];
    }
  }
  // The result is average ink per dot as a percentage, so a flat field should return close to its
  // input percent.
  return 100.0 * ink / (static_cast<double>(lines) * pixels * (hiRes ? 2 : 1));
}

TEST(HalftoneFileFlatFields, MeanInkFollowsTheInputAndBlankGivesNoDot) {
  for (Method method : {Method::TwoLevel, Method::FourLevel, Method::Mixed}) {
    for (bool hiRes : {false, true}) {
      for (int percent : {0, 10, 25, 50, 75, 90}) {
        Handle h(method, hiRes, 768, 4);
        ASSERT_NE(h.h, nullptr);
        for (int plane : {0, 3, 4}) {
          // Every plane of the line runs, so plane order matters not; each
          // call measures one more page of the same handle.
          const double ink = meanInk(h, 4, hiRes, percent, plane);
          // A blank field must give exactly no ink. Any other level must land within one
          // percentage point of its input.
          if (percent == 0) {
            EXPECT_EQ(ink, 0.0);
          } else {
            EXPECT_NEAR(ink, percent, 1.0)
                << "method " << static_cast<int>(method) << " hiRes " << hiRes << " plane " << plane;
          }
        }
      }
    }
  }
}

TEST(HalftoneFileMixed, ColourPlanesAreFourLevelTheWhitePlaneTwoLevelAlsoAcrossTheBoundary) {
  const int pixels = 256;
  for (int colourCount : {4, 6}) {
    const int planes = colourCount + 1;
    Handle mixed(Method::Mixed, false, pixels, colourCount), spanning(Method::Mixed, false, pixels, colourCount);
    Handle four(Method::FourLevel, false, pixels, colourCount), two(Method::TwoLevel, false, pixels, colourCount);
    Line a(planes, pixels), b(planes, pixels), c(planes, pixels);
    std::mt19937 rng(5);
    for (int n = 0; n < 5; ++n) {
      fillMixed(rng, a);
      b.in = a.in;
      c.in = a.in;
      // The reference sends colour ranges to a four-level handle and the white range to a
      // two-level handle. The mixed handle must match both.
      for (auto [first, last] : threadRanges(planes)) {
        mixed.write(a.inPtr.data(), a.outPtr.data(), pixels, first, last);
        (last < colourCount ? four : two).write(b.inPtr.data(), b.outPtr.data(), pixels, first, last);
      }
      // One call over the last colour pair and the white plane splits at the
      // boundary: the pair four-level, the white plane two-level on its own.
      spanning.write(c.inPtr.data(), c.outPtr.data(), pixels, 0, colourCount - 3);
      // With 4 colours the two calls cover planes 0..1 and 2..4. With 6 colours they cover 0..3
      // and 4..6. The second call holds a colour pair and the white plane together.
      spanning.write(c.inPtr.data(), c.outPtr.data(), pixels, colourCount - 2, colourCount);
      for (int p = 0; p < planes; ++p) {
        EXPECT_EQ(a.out[p], b.out[p]) << "line " << n << " plane " << p;
        EXPECT_EQ(c.out[p], b.out[p]) << "line " << n << " plane " << p;
      }
    }
  }
}

// A copy of each of the 7 channels' 8-value p row and the four shared values a, b, c, d, so parsed
// and built-in states can be compared.
struct Params {
  int16_t p[7][8];
  uint16_t a;
  int16_t b;
  uint8_t c, d;
};

Params paramsOf(const Handle& h) {
  Params out{};
  for (int c = 0; c < 7; ++c) std::memcpy(out.p[c], h.state()->channels[c].p, sizeof out.p[c]);
  out.a = h.state()->a;
  out.b = h.state()->b;
  out.c = h.state()->c;
  out.d = h.state()->d;
  return out;
}

TEST(HalftoneParameterFiles, GeneratedFilesParseToTheBuiltInRowsOfTheirCodes) {
  for (int code : {kHalftoneColour, kHalftoneWhiteColour, kHalftoneHiResColour, kHalftoneHiResWhiteColour}) {
    const std::string path = generatedDriverFolder() + qvr::halftoneFileName(code);
    // A file flag of 1 with a path opens from that file and sets parameterFlag to 1.
    Handle fromFile(Method::TwoLevel, false, 64, 4, true, 1, path.c_str());
    ASSERT_NE(fromFile.h, nullptr) << path;
    EXPECT_EQ(fromFile.dev()->parameterFlag, 1);
    Handle builtIn(Method::TwoLevel, false, 64, 4);
    // sethalftone returns 1 when the code has a built-in row. That row should equal what its
    // generated file parses to.
    ASSERT_EQ(sethalftone(builtIn.dev(), code), 1);
    const Params a = paramsOf(fromFile), b = paramsOf(builtIn);
    EXPECT_EQ(0, std::memcmp(a.p, b.p, sizeof a.p)) << path;
    EXPECT_EQ(a.a, 128);
    EXPECT_EQ(a.b, 80);
    EXPECT_EQ(a.c, 3);
    EXPECT_EQ(a.d, 5);
  }
  // The plain two-level code has no parameter file name.
  EXPECT_EQ(qvr::halftoneFileName(kHalftoneTwoLevel), nullptr);
}

TEST(HalftoneParameterFiles, FourLevelOpenReadsTheWhiteOrColourFileOfTheDriverFolder) {
  for (bool white : {false, true}) {
    TempFolder folder;
    const std::string wanted = white ? "QVR7m_HR_WCMYK.zebh" : "QVR7m_HR_CO.zebh";
    DriverDirOverride driver(folder.path().string() + "/");
    // With no path, the four-level open looks in the driver folder for the white or colour file.
    // While that file is absent, the open fails.
    void* missing = OpenErrdiff_BH13v4(0, nullptr, {0, 0}, 0, white, 64, 4);
    EXPECT_EQ(missing, nullptr);
    folder.copyGenerated(wanted);
    void* found = OpenErrdiff_BH13v4(0, nullptr, {0, 0}, 0, white, 64, 4);
    EXPECT_NE(found, nullptr) << wanted;
    CloseErrdiff_BH13v4(found);
  }
}

TEST(HalftoneParameterFiles, CommentLinesShortLinesAndMissingLinesKeepWhatWasThere) {
  TempFolder folder;
  // The state from a plain open is the baseline that each parsed file is compared with.
  Handle h(Method::TwoLevel, false, 64, 4);  // built-in two-level row, a..d 128, 80, 3, 5
  const Params builtIn = paramsOf(h);
  struct Case {
    std::string text;
    void (*check)(const Params& before, const Params& after);
  } cases[] = {
      // '#' keeps K; the next line is C's.
      {"# K keeps\n1,2,3,4,5,6,7,8\n",
       [](const Params& before, const Params& after) {
         EXPECT_EQ(0, std::memcmp(after.p[0], before.p[0], sizeof after.p[0]));
         EXPECT_EQ(after.p[1][0], 1);
         EXPECT_EQ(after.p[1][7], 8);
         EXPECT_EQ(0, std::memcmp(after.p[2], before.p[2], sizeof after.p[2]));
         EXPECT_EQ(after.a, before.a);
       }},
      // A short line sets what it gives; ':' on the modulation line keeps a..d.
      {"10,20,30\n:\n:\n:\n:\n:\n:\n:9,9,9,9\n",
       [](const Params& before, const Params& after) {
         EXPECT_EQ(after.p[0][0], 10);
         EXPECT_EQ(after.p[0][2], 30);
         EXPECT_EQ(after.p[0][3], before.p[0][3]);
         EXPECT_EQ(after.a, before.a);
         EXPECT_EQ(after.d, before.d);
       }},
      // An over-long line still counts as one line.
      {(std::string(400, '7') + "\n1,1,1,1,1,1,1,1\n2,2,2,2,2,2,2,2\n3,3,3,3,3,3,3,3\n4,4,4,4,4,4,4,4\n"
                                "5,5,5,5,5,5,5,5\n6,6,6,6,6,6,6,6\n100,60,2,4\n"),
       [](const Params&, const Params& after) {
         EXPECT_EQ(after.p[1][0], 1);
         EXPECT_EQ(after.p[6][7], 6);
         EXPECT_EQ(after.a, 100);
         EXPECT_EQ(after.b, 60);
         EXPECT_EQ(after.c, 2);
         EXPECT_EQ(after.d, 4);
       }},
  };
  // Each case gets its own file and a fresh built-in handle, so no case sees values from another.
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = folder.writeText("case" + std::to_string(n++) + ".zebh", c.text);
    Handle fresh(Method::TwoLevel, false, 64, 4);
    // readhalftone returns 1 after reading a file and 0 when the file cannot be opened.
    ASSERT_EQ(readhalftone(fresh.dev(), path.c_str()), 1);
    c.check(builtIn, paramsOf(fresh));
  }
  EXPECT_EQ(readhalftone(h.dev(), folder.file("absent.zebh").c_str()), 0);

  // Opened from a file without modulation line: a..d stay 0, and a file that
  // cannot be read fails the open.
  const std::string channelsOnly = folder.writeText("seven.zebh",
                                                    "1,1,1,1,1,1,1,1\n2,2,2,2,2,2,2,2\n3,3,3,3,3,3,3,3\n"
                                                    "4,4,4,4,4,4,4,4\n5,5,5,5,5,5,5,5\n6,6,6,6,6,6,6,6\n"
                                                    "7,7,7,7,7,7,7,7\n");
  // Opening from a file differs from reading into a built-in state. Without a modulation line, a
  // and c stay 0 instead of 128 and 3.
  Handle noModulation(Method::TwoLevel, false, 64, 4, true, 1, channelsOnly.c_str());
  ASSERT_NE(noModulation.h, nullptr);
  EXPECT_EQ(noModulation.state()->a, 0);
  EXPECT_EQ(noModulation.state()->c, 0);
  // An unreadable parameter file fails the whole open, so the handle is null.
  Handle unreadable(Method::TwoLevel, false, 64, 4, true, 1, folder.file("absent.zebh").c_str());
  EXPECT_EQ(unreadable.h, nullptr);
}

TEST(HalftoneFileTables, PageStartLaysOutInitialErrorsAndOrientations) {
  Handle h(Method::TwoLevel, false, 300, 6);
  const _EDSTATE* st = h.state();
  // Each channel's initial errors are taken from a different offset of _INITERR.
  EXPECT_EQ(st->channels[0].errorLine[5], _INITERR[768 + 5]);
  EXPECT_EQ(st->channels[1].errorLine[260], _INITERR[4]);
  EXPECT_EQ(st->channels[6].errorLine[3], _INITERR[6]);
  // K as stored, C mirrored, M flipped, Y turned half round.
  EXPECT_EQ(st->channels[0].tableA[1 * 256 + 2], BN_p256[1 * 256 + 2]);
  // Mirroring maps column 2 to 253 (255 - 2), and flipping maps row 1 to 254. Y applies both.
  EXPECT_EQ(st->channels[1].tableB[1 * 256 + 2], BN_pm256[1 * 256 + 253]);
  EXPECT_EQ(st->channels[2].tableA[1 * 256 + 2], BN_p256[254 * 256 + 2]);
  EXPECT_EQ(st->channels[3].tableB[1 * 256 + 2], BN_pm256[254 * 256 + 253]);
  // With 6 colours, planes map straight to channels. With 4 colours, plane 1 goes to channel 3 and
  // the last plane (white) to channel 6.
  EXPECT_EQ(ColorTable(4, st), 4);
  EXPECT_EQ(ColorTable(6, st), 6);
  Handle four(Method::TwoLevel, false, 8, 4);
  EXPECT_EQ(ColorTable(1, four.state()), 3);
  EXPECT_EQ(ColorTable(4, four.state()), 6);
  // Inputs 0..65280 scale to 0..1023, and the midpoint 32640 gives 512.
  EXPECT_EQ(qvr::halftoneInput(0), 0);
  EXPECT_EQ(qvr::halftoneInput(65280), 1023);
  EXPECT_EQ(qvr::halftoneInput(32640), 512);
}

}  // namespace
