// Halftoning dispatcher: routing of every method, the null and invalid line
// flags, the split at the colour/white boundary, reset and the fresh flag
// under threads.
#include "pipeline/halftone/halftone_dispatcher.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "pipeline/colour_fixture.h"
#include "pipeline/halftone/dither.h"
#include "pipeline/halftone/halftone_methods.h"

namespace {

using qvr::test::generatedDriverFolder;

// One line record of its own.
struct Line {
  Line(int size, int inks, int colours, bool is16)
      : p(ZEAlloc_N_LineOrderingData(1, size, inks, colours, is16 ? 1 : 0)) {}
  ~Line() { ZEFree_N_LineOrderingData(p, 1); }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  _LINE_ORDERING_DATA* operator->() const { return p; }
  _LINE_ORDERING_DATA* get() const { return p; }
  std::vector<uint8_t> plane(int i) const { return {p->byteData[i], p->byteData[i] + p->size}; }
  _LINE_ORDERING_DATA* p;
};

// Fills every plane with ink amounts 0..65280 from a small generator; plane
// 0 holds the extremes 0 and 65280 at its ends.
void fill(Line& l, uint32_t seed) {
  for (uint32_t k = 0; k < l->inkNum; ++k)
    for (uint32_t x = 0; x < l->size; ++x) {
      seed = seed * 1664525u + 1013904223u;
      l->data16[k][x] = static_cast<uint16_t>((seed >> 8) % 65281u);
    }
  l->data16[0][0] = 0;
  l->data16[0][l->size - 1] = 65280;
}

struct Handle {
  Handle(BINARIZATION_TYPE type, bool hiRes, int width, int inks, int colours, const std::vector<LAYER_INFO>& layers)
      : h(OpenZEBinarizationParam(type, RESOLUTION{hiRes ? 3u : 0u, 0}, 0, width, inks, colours, 0, "",
                                  static_cast<int>(layers.size()), layers.data(), &err)) {}
  ~Handle() {
    if (err == 0) CloseZEBinarizationParam(h);
  }
  int err = 1;  // before h: the open sets it
  _BINARIZATION_PARAM* h;
};

LAYER_INFO layer(uint8_t colour, int32_t white) {
  LAYER_INFO l{};
  l.colorFlag = colour;
  l.whiteChannel1 = white;
  l.whiteChannel2 = -1;
  l.repeatCount = 1;
  return l;
}
const std::vector<LAYER_INFO> kWhiteAndColour = {layer(0, 0), layer(1, -1)};

// Bytes per halftone plane line as the driver sizes them.
int halftoneBytes(BINARIZATION_TYPE type, bool hiRes, int width) {
  const bool twoBits = type == 3 || type == 4 || type == 5;
  return (width + 7) / 8 * (twoBits ? 2 : 1) * (hiRes ? 2 : 1);
}

// A method reached directly, as the dispatcher should reach it for a type.
struct Direct {
  std::function<void*()> open;
  std::function<void(void*, uint16_t**, uint8_t**, int, int, int, int)> write;
  std::function<void(void*)> reset;
  std::function<void(void*)> close;
};

Direct directFor(BINARIZATION_TYPE type, bool hiRes, int width, int inks, int colours, uint8_t white) {
  const RESOLUTION res{hiRes ? 3u : 0u, 0};
  const uint8_t hr = hiRes ? 1 : 0;
  const int8_t dbl = hiRes ? 1 : 0;
  const LAYER_INFO* layers = kWhiteAndColour.data();
  switch (type) {
    case 1:
      return {[=] { return OpenErrdiff_Halden(width, dbl, inks, 2, layers); }, WriteErrdiff_From2_Halden_InFF00,
              ResetErrdiff_Halden, CloseErrdiff_Halden};
    case 2:
      return {[=] { return OpenErrdiff_BH13v2(0, "", res, hr, white, width, colours); },
              WriteErrdiff_From_BH13v2_InFF00, ResetErrdiff_BH13v2, CloseErrdiff_BH13v2};
    case 3:
      return {[=] { return OpenErrdiff_BH13v4(0, "", res, hr, white, width, colours); },
              WriteErrdiff_From_BH13v4_InFF00, ResetErrdiff_BH13v4, CloseErrdiff_BH13v4};
    case 4:
      return {[=] { return OpenCase_BH13v4(width, hr, inks); },
              [](void* h, uint16_t** in, uint8_t** out, int px, int ob, int f, int l) {
                WriteCase_BH13v4(h, in, out, px, ob, f, l);
              },
              ResetCase_BH13v4, CloseCase_BH13v4};
    case 5:
      return {[=] { return OpenErrdiff_BH13v4(0, "", res, hr, white, width, colours); },
              WriteErrdiff_From_BH13v4v2_InFF00, ResetErrdiff_BH13v4, CloseErrdiff_BH13v4};
    default:
      return {[=] { return OpenErrdiff_Variable(width, dbl, inks, 2, layers); }, WriteErrdiff_From2_Variable_InFF00,
              ResetErrdiff_Variable, CloseErrdiff_Variable};
  }
}

class HalftoneDispatcherTest : public ::testing::Test {
 protected:
  // The four-level methods read their halftone files from the driver folder.
  qvr::test::DriverDirOverride dir{generatedDriverFolder()};
};

// Every deterministic method gives through the dispatcher exactly what it
// gives when called directly over the band stages' plane ranges; a null line
// in between leaves it null and moves no state on.
TEST_F(HalftoneDispatcherTest, RoutesEachTypeToItsMethod) {
  const int width = 64, inks = 5, colours = 4;
  const int ranges[3][2] = {{0, 1}, {2, 3}, {4, 4}};
  for (BINARIZATION_TYPE type : {1u, 2u, 3u, 4u, 5u, 6u})
    for (bool hiRes : {false, true}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " hiRes " << hiRes);
      Handle d(type, hiRes, width, inks, colours, kWhiteAndColour);
      ASSERT_EQ(d.err, 0);
      const Direct m = directFor(type, hiRes, width, inks, colours, 1);
      void* direct = m.open();
      ASSERT_NE(direct, nullptr);
      const int bytes = halftoneBytes(type, hiRes, width);
      Line in(width, inks, colours, true), viaDispatcher(bytes, inks, colours, false),
          viaMethod(bytes, inks, colours, false);
      for (int step = 0; step < 6; ++step) {
        const bool blank = step == 2;
        fill(in, 100 + step);
        ZESetNull_LineOrderingData(in.get(), blank);
        if (step == 4) {  // a new page
          EXPECT_EQ(ZEResetBinarizationParam(d.h), 0);
          m.reset(direct);
        }
        for (auto [f, l] : ranges) {
          ASSERT_EQ(ZEBinarization(d.h, in.get(), viaDispatcher.get(), f, l), 0);
          if (!blank) m.write(direct, in->data16, viaMethod->byteData, width, bytes, f, l);
        }
        EXPECT_EQ(ZEGetNull_LineOrderingData(viaDispatcher.get()), blank ? 1 : 0);
        if (blank) continue;
        for (int p = 0; p < inks; ++p)
          EXPECT_EQ(viaDispatcher.plane(p), viaMethod.plane(p)) << "line " << step << " plane " << p;
      }
      m.close(direct);
    }
}

TEST_F(HalftoneDispatcherTest, RandomDitherPrintsFullInkAndNothingForNone) {
  for (bool hiRes : {false, true}) {
    Handle d(0, hiRes, 20, 5, 4, kWhiteAndColour);
    ASSERT_EQ(d.err, 0);
    const int bytes = halftoneBytes(0, hiRes, 20);  // 3 or 6, the last byte half used
    Line in(20, 5, 4, true), out(bytes, 5, 4, false);
    for (int x = 0; x < 20; ++x) in->data16[1][x] = 65280;
    for (int p = 0; p < 5; ++p) std::memset(out->byteData[p], 0xA5, bytes);
    ASSERT_EQ(ZEBinarization(d.h, in.get(), out.get(), 0, 4), 0);
    // Dots packed from the top bit; bytes past the dots are not written.
    const int dots = 20 * (hiRes ? 2 : 1), used = (dots + 7) / 8;
    std::vector<uint8_t> full(bytes, 0xA5), none(bytes, 0xA5);
    for (int i = 0; i < used; ++i) full[i] = 0xFF, none[i] = 0;
    if (dots % 8) full[used - 1] = static_cast<uint8_t>(0xFF00 >> (dots % 8));
    EXPECT_EQ(out.plane(1), full);
    EXPECT_EQ(out.plane(0), none);
    EXPECT_EQ(out.plane(4), none);
    EXPECT_EQ(CloseZEBinarizationParam(d.h), 0);
    d.err = 1;  // closed here
  }
}

// The flags travel to the output line whatever happens to the planes.
TEST_F(HalftoneDispatcherTest, LineFlagsAreCopied) {
  Handle d(4, false, 16, 5, 4, kWhiteAndColour);
  Line in(16, 5, 4, true), out(8, 5, 4, false);
  fill(in, 7);
  for (uint8_t invalid : {0, 1})
    for (uint8_t null : {0, 1}) {
      ZESetInvalid_LineOrderingData(in.get(), invalid);
      ZESetNull_LineOrderingData(in.get(), null);
      ZESetInvalid_LineOrderingData(out.get(), !invalid);
      ZESetNull_LineOrderingData(out.get(), !null);
      std::memset(out->byteData[0], 0xEE, 8);
      ASSERT_EQ(ZEBinarization(d.h, in.get(), out.get(), 0, 3), 0);
      EXPECT_EQ(ZEGetInvalid_LineOrderingData(out.get()), invalid);
      EXPECT_EQ(ZEGetNull_LineOrderingData(out.get()), null);
      // An invalid line is halftoned all the same; a null one is not touched.
      EXPECT_EQ(out->byteData[0][0] == 0xEE, null == 1);
    }
  // An invalid handle still carries the flags over and writes nothing.
  ZESetNull_LineOrderingData(in.get(), 0);
  ZESetInvalid_LineOrderingData(in.get(), 1);
  ZESetInvalid_LineOrderingData(out.get(), 0);
  std::memset(out->byteData[0], 0xEE, 8);
  EXPECT_EQ(ZEBinarization(nullptr, in.get(), out.get(), 0, 3), 0);
  EXPECT_EQ(ZEGetInvalid_LineOrderingData(out.get()), 1);
  EXPECT_EQ(out->byteData[0][0], 0xEE);
}

// A range across the colour/white boundary is two calls, colour first; other
// ranges stay whole. Checked against twin handles over several lines, since
// the methods key their per-range state on the range's first plane.
TEST_F(HalftoneDispatcherTest, RestSplitsAtTheColourWhiteBoundary) {
  struct Shape {
    int inks, colours, first, last;
    std::vector<std::pair<int, int>> calls;
  };
  const Shape shapes[] = {
      {5, 4, 0, 4, {{0, 3}, {4, 4}}}, {7, 6, 0, 6, {{0, 5}, {6, 6}}}, {7, 6, 4, 6, {{4, 5}, {6, 6}}},
      {5, 4, 3, 4, {{3, 3}, {4, 4}}}, {5, 4, 0, 1, {{0, 1}}},         {5, 4, 4, 4, {{4, 4}}},
      {4, 4, 0, 3, {{0, 3}}},
  };
  for (BINARIZATION_TYPE type : {2u, 5u, 6u})
    for (const Shape& s : shapes) {
      SCOPED_TRACE(testing::Message() << "type " << type << " planes " << s.first << ".." << s.last << " of "
                                      << s.inks);
      const int width = 48, bytes = halftoneBytes(type, false, width);
      Handle rest(type, false, width, s.inks, s.colours, kWhiteAndColour),
          twin(type, false, width, s.inks, s.colours, kWhiteAndColour);
      ASSERT_EQ(rest.err, 0);
      Line in(width, s.inks, s.colours, true), a(bytes, s.inks, s.colours, false), b(bytes, s.inks, s.colours, false);
      for (int step = 0; step < 4; ++step) {
        fill(in, 31 * step + 5);
        ASSERT_EQ(ZEBinarization_Rest(rest.h, in.get(), a.get(), s.first, s.last), 0);
        for (auto [f, l] : s.calls) ASSERT_EQ(ZEBinarization(twin.h, in.get(), b.get(), f, l), 0);
        for (int p = s.first; p <= s.last; ++p) EXPECT_EQ(a.plane(p), b.plane(p)) << "line " << step << " plane " << p;
      }
    }
  EXPECT_EQ(ZEBinarization_Rest(nullptr, nullptr, nullptr, 0, 4), 0);
  EXPECT_EQ(ZEBinarization_Rest(reinterpret_cast<_BINARIZATION_PARAM*>(~uintptr_t{0}), nullptr, nullptr, 0, 4), 0);
}

// The split is what gives the white plane its own line order: the
// variable-weight method runs white in the opposite phase, from its own
// generator, only when a range starts at the white plane.
TEST_F(HalftoneDispatcherTest, RestGivesTheWhitePlaneItsOwnRange) {
  const int width = 64, bytes = halftoneBytes(6, false, width);
  Handle split(6, false, width, 5, 4, kWhiteAndColour), whole(6, false, width, 5, 4, kWhiteAndColour);
  Line in(width, 5, 4, true), a(bytes, 5, 4, false), b(bytes, 5, 4, false);
  int differing = 0;
  for (int step = 0; step < 3; ++step) {
    fill(in, 11 + step);
    ASSERT_EQ(ZEBinarization_Rest(split.h, in.get(), a.get(), 0, 4), 0);
    ASSERT_EQ(ZEBinarization(whole.h, in.get(), b.get(), 0, 4), 0);
    differing += a.plane(4) != b.plane(4);
  }
  EXPECT_GT(differing, 0);
}

TEST_F(HalftoneDispatcherTest, FreshUntilTheFirstLineAndAfterEachReset) {
  Handle d(6, false, 16, 5, 4, kWhiteAndColour);
  ASSERT_EQ(d.err, 0);
  Line in(16, 5, 4, true), out(2, 5, 4, false);
  fill(in, 3);
  EXPECT_EQ(d.h->fresh.load(), 1);
  ZESetNull_LineOrderingData(in.get(), 1);
  ASSERT_EQ(ZEBinarization(d.h, in.get(), out.get(), 0, 4), 0);
  EXPECT_EQ(d.h->fresh.load(), 1);  // a blank line does nothing
  ZESetNull_LineOrderingData(in.get(), 0);
  ASSERT_EQ(ZEBinarization(d.h, in.get(), out.get(), 0, 1), 0);
  EXPECT_EQ(d.h->fresh.load(), 0);
  EXPECT_EQ(ZEResetBinarizationParam(d.h), 0);
  EXPECT_EQ(d.h->fresh.load(), 1);
  EXPECT_EQ(ZEResetBinarizationParam(d.h), 0);
  EXPECT_EQ(d.h->fresh.load(), 1);
}

// The band stages' threads: pairs of planes on workers, white on the caller,
// all clearing the fresh flag and storing the line flags at once. The output
// equals a one-thread run of the same calls (the random dither aside, whose
// shared sequence depends on the order of the threads).
TEST_F(HalftoneDispatcherTest, PlanePairsOnThreadsMatchOneThread) {
  const int width = 96, inks = 7, colours = 6, lines = 40;
  const int ranges[4][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 6}};
  for (BINARIZATION_TYPE type : {0u, 1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    const int bytes = halftoneBytes(type, true, width);
    Handle threaded(type, true, width, inks, colours, kWhiteAndColour),
        single(type, true, width, inks, colours, kWhiteAndColour);
    ASSERT_EQ(threaded.err, 0);
    std::vector<std::unique_ptr<Line>> in, a, b;
    for (int i = 0; i < lines; ++i) {
      in.push_back(std::make_unique<Line>(width, inks, colours, true));
      fill(*in.back(), 17 * i);
      ZESetInvalid_LineOrderingData(in.back()->get(), i < 3);
      a.push_back(std::make_unique<Line>(bytes, inks, colours, false));
      b.push_back(std::make_unique<Line>(bytes, inks, colours, false));
    }
    auto run = [&](int r) {
      for (int i = 0; i < lines; ++i)
        ASSERT_EQ(ZEBinarization(threaded.h, in[i]->get(), a[i]->get(), ranges[r][0], ranges[r][1]), 0);
    };
    {
      std::thread w0(run, 0), w1(run, 1), w2(run, 2);
      run(3);
      w2.join();
      w1.join();
      w0.join();
    }
    EXPECT_EQ(threaded.h->fresh.load(std::memory_order_relaxed), 0);
    EXPECT_EQ(ZEResetBinarizationParam(threaded.h), 0);
    EXPECT_EQ(threaded.h->fresh.load(std::memory_order_relaxed), 1);
    for (int i = 0; i < lines; ++i)
      for (auto [f, l] : ranges) ASSERT_EQ(ZEBinarization(single.h, in[i]->get(), b[i]->get(), f, l), 0);
    for (int i = 0; i < lines; ++i) {
      EXPECT_EQ(ZEGetInvalid_LineOrderingData(a[i]->get()), i < 3 ? 1 : 0);
      if (type == 0) continue;
      for (int p = 0; p < inks; ++p) ASSERT_EQ(a[i]->plane(p), b[i]->plane(p)) << "line " << i << " plane " << p;
    }
  }
}

TEST_F(HalftoneDispatcherTest, OpenFailures) {
  int err = 0;
  // No such method.
  _BINARIZATION_PARAM* h =
      OpenZEBinarizationParam(7, RESOLUTION{0, 0}, 0, 64, 5, 4, 0, "", 2, kWhiteAndColour.data(), &err);
  EXPECT_EQ(err, -141);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(h), ~uintptr_t{0});
  // A halftone file that cannot be read: the two-level method's own file...
  err = 0;
  h = OpenZEBinarizationParam(2, RESOLUTION{0, 0}, 0, 64, 5, 4, 1, "/nonexistent/QVR7m.zebh", 2, kWhiteAndColour.data(),
                              &err);
  EXPECT_EQ(err, -141);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(h), ~uintptr_t{0});
  // ... or the four-level methods' files of the driver folder.
  qvr::test::TempFolder empty;
  qvr::test::DriverDirOverride noFiles(empty.path().string());
  for (BINARIZATION_TYPE type : {3u, 5u}) {
    err = 0;
    h = OpenZEBinarizationParam(type, RESOLUTION{3, 3}, 0, 64, 5, 4, 0, "", 2, kWhiteAndColour.data(), &err);
    EXPECT_EQ(err, -141) << type;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h), ~uintptr_t{0});
  }
  // Shapes no method holds.
  for (auto [width, inks, colours] : {std::tuple{0, 5, 4}, {64, 8, 6}, {64, 0, 0}, {64, 4, 5}}) {
    err = 0;
    h = OpenZEBinarizationParam(6, RESOLUTION{0, 0}, 0, width, inks, colours, 0, "", 2, kWhiteAndColour.data(), &err);
    EXPECT_EQ(err, -141) << width << " " << inks << " " << colours;
  }
}

TEST_F(HalftoneDispatcherTest, InvalidHandlesAndLines) {
  auto* allOnes = reinterpret_cast<_BINARIZATION_PARAM*>(~uintptr_t{0});
  EXPECT_EQ(CloseZEBinarizationParam(nullptr), -149);
  EXPECT_EQ(CloseZEBinarizationParam(allOnes), -149);
  EXPECT_EQ(ZEResetBinarizationParam(nullptr), -144);
  EXPECT_EQ(ZEResetBinarizationParam(allOnes), -144);

  Handle d(4, false, 32, 5, 4, kWhiteAndColour);
  Line in(32, 5, 4, true), out(8, 5, 4, false), bytesIn(32, 5, 4, false), wide(40, 5, 4, true), narrow(7, 5, 4, false),
      three(32, 3, 3, true);
  fill(in, 1);
  fill(wide, 2);
  EXPECT_EQ(ZEBinarization(d.h, bytesIn.get(), out.get(), 0, 3), -142);
  EXPECT_EQ(ZEBinarization(d.h, in.get(), in.get(), 0, 3), -143);  // 16-bit output
  EXPECT_EQ(ZEBinarization(d.h, in.get(), nullptr, 0, 3), -143);
  EXPECT_EQ(ZEBinarization(d.h, in.get(), out.get(), 0, 5), -143);  // past the planes
  EXPECT_EQ(ZEBinarization(d.h, in.get(), out.get(), -1, 3), -143);
  EXPECT_EQ(ZEBinarization(d.h, three.get(), out.get(), 0, 3), -143);  // fewer planes in the line
  EXPECT_EQ(ZEBinarization(d.h, wide.get(), out.get(), 0, 3), -143);   // wider than opened
  EXPECT_EQ(ZEBinarization(d.h, in.get(), narrow.get(), 0, 3), -143);  // output too short
  EXPECT_EQ(d.h->fresh.load(), 1);
  EXPECT_EQ(ZEBinarization(d.h, in.get(), out.get(), 3, 2), 0);  // empty range
  EXPECT_EQ(d.h->fresh.load(), 1);
  // No input line at all: the output becomes a blank line.
  ZESetNull_LineOrderingData(out.get(), 0);
  EXPECT_EQ(ZEBinarization(d.h, nullptr, out.get(), 0, 3), 0);
  EXPECT_EQ(ZEGetNull_LineOrderingData(out.get()), 1);
}

// A band prepared range by range and halftoned plane by plane, the pieces
// run on threads in any order, gives the bytes of the same lines halftoned
// one at a time; over two bands, so the state carried between bands counts
// too. The width leaves a partial last byte, blank lines in between leave
// the range's state alone, and type 5 also takes a range across the white.
TEST_F(HalftoneDispatcherTest, BandsPreparedByRangeMatchLineByLine) {
  constexpr int kWidth = 203, kLines = 7;
  const std::vector<std::pair<int, int>> ranges = {{0, 1}, {2, 3}, {4, 4}};
  for (BINARIZATION_TYPE type = 1; type <= 6; ++type) {
    for (bool hiRes : {false, true}) {
      for (int perPiece : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "type " << type << " hiRes " << hiRes << " planes per piece " << perPiece);
        const int bytes = halftoneBytes(type, hiRes, kWidth);
        Handle single(type, hiRes, kWidth, 5, 4, kWhiteAndColour), banded(type, hiRes, kWidth, 5, 4, kWhiteAndColour);
        ASSERT_EQ(single.err, 0);
        ASSERT_EQ(banded.err, 0);
        std::vector<std::unique_ptr<Line>> in, outSingle, outBand;
        for (int i = 0; i < kLines; ++i) {
          in.push_back(std::make_unique<Line>(kWidth, 5, 4, true));
          fill(*in.back(), 40u + static_cast<uint32_t>(i));
          ZESetNull_LineOrderingData(in.back()->get(), i == 2 ? 1 : 0);
          outSingle.push_back(std::make_unique<Line>(bytes, 5, 4, false));
          outBand.push_back(std::make_unique<Line>(bytes, 5, 4, false));
        }
        auto bandRanges = ranges;
        if (type == 5) bandRanges = {{0, 4}};
        for (int band = 0; band < 2; ++band) {
          for (int i = 0; i < kLines; ++i) {
            for (auto [first, last] : bandRanges) {
              ASSERT_EQ(ZEBinarization(single.h, in[i]->get(), outSingle[i]->get(), first, last), 0);
            }
          }
          std::vector<qvr::BandLinePair> pairs;
          for (int i = 0; i < kLines; ++i) pairs.push_back({in[i]->get(), outBand[i]->get()});
          std::vector<qvr::BandRange> prepared(bandRanges.size());
          std::vector<std::pair<size_t, int>> pieces;
          for (size_t r = 0; r < bandRanges.size(); ++r) {
            ASSERT_EQ(qvr::prepareBandRange(banded.h, pairs.data(), kLines, bandRanges[r].first, bandRanges[r].second,
                                            perPiece, prepared[r]),
                      0);
            for (int t = 0; t < prepared[r].tasks; ++t) pieces.emplace_back(r, t);
          }
          std::vector<std::thread> threads;
          for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
            threads.emplace_back(
                [&prepared, piece = *it] { qvr::runBandRangeTask(prepared[piece.first], piece.second); });
          }
          for (std::thread& t : threads) t.join();
          for (int i = 0; i < kLines; ++i) {
            EXPECT_EQ(ZEGetNull_LineOrderingData(outBand[i]->get()), i == 2 ? 1 : 0);
            if (i == 2) continue;
            for (int p = 0; p < 5; ++p)
              EXPECT_EQ(outBand[i]->plane(p), outSingle[i]->plane(p)) << band << " " << i << " " << p;
          }
        }
      }
    }
  }
}

// Failures come back as ZEBinarization gives them; the lines before the
// failing one stay prepared.
TEST_F(HalftoneDispatcherTest, BandPreparationStopsAtTheFirstBadLine) {
  Handle d(6, false, 32, 5, 4, kWhiteAndColour);
  Line good(32, 5, 4, true), bytesIn(32, 5, 4, false), out1(4, 5, 4, false), out2(4, 5, 4, false);
  fill(good, 3);
  const qvr::BandLinePair pairs[] = {{good.get(), out1.get()}, {bytesIn.get(), out2.get()}, {good.get(), out2.get()}};
  qvr::BandRange range;
  EXPECT_EQ(qvr::prepareBandRange(d.h, pairs, 3, 0, 3, 1, range), -142);
  EXPECT_EQ(range.lines.size(), 1u);
  EXPECT_EQ(range.tasks, 4);
  const qvr::BandLinePair wide[] = {{good.get(), out1.get()}};
  EXPECT_EQ(qvr::prepareBandRange(d.h, wide, 1, 0, 5, 1, range), -143);
  EXPECT_EQ(range.tasks, 0);
}

}  // namespace
