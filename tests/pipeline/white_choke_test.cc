#include "pipeline/white_choke.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "tests/pipeline/white_choke_reference_fixture.h"

namespace {

using qvr::test::ReferenceCutWhite;

constexpr uint16_t kFull = 65280;

WHITEDATA_TYPE whiteBlock(uint32_t chokeX, uint32_t chokeY, uint32_t blurX, uint32_t blurY,
                          uint32_t secondWhiteness = 30000, uint8_t correction = 1) {
  WHITEDATA_TYPE w{};
  w.whiteUsed = 1;
  w.chokeX = chokeX;
  w.chokeY = chokeY;
  w.antiBlurX = blurX;
  w.antiBlurY = blurY;
  w.antiBlur = blurX != 0 ? 1 : 0;
  w.secondWhiteness = secondWhiteness;
  w.whiteCorrection = correction;
  return w;
}

// The cell kinds a fixture is drawn with.
enum Px : uint8_t { kNone, kWhite, kColour };

// A page of 16-bit lines (colour planes, then white), owned.
class Page {
 public:
  Page(int rows, int width, int inks = 5) : rows_(rows), width_(width), inks_(inks) {
    lines_ = ZEAlloc_N_LineOrderingData(rows, width, inks, inks > 1 ? inks - 1 : 0, 1);
  }
  Page(const Page& other) : Page(other.rows_, other.width_, other.inks_) {
    for (int r = 0; r < rows_; ++r) ZECopyLineOrderingData(&lines_[r], &other.lines_[r]);
  }
  ~Page() { ZEFree_N_LineOrderingData(lines_, rows_); }
  Page& operator=(const Page&) = delete;

  _LINE_ORDERING_DATA* line(int r) { return &lines_[r]; }
  uint16_t& white(int r, int x) { return lines_[r].data16[inks_ - 1][x]; }
  uint16_t white(int r, int x) const { return lines_[r].data16[inks_ - 1][x]; }
  // Draws one pixel: white amount `w` (0 for kNone) and, for kColour, ink on
  // one colour plane picked by x.
  void set(int r, int x, Px kind, uint16_t w = 40000) {
    for (int p = 0; p < inks_; ++p) lines_[r].data16[p][x] = 0;
    if (kind == kNone) return;
    lines_[r].data16[inks_ - 1][x] = w;
    if (kind == kColour && inks_ > 1) lines_[r].data16[x % (inks_ - 1)][x] = 1 + x % 3000;
  }
  void fill(Px kind) {
    for (int r = 0; r < rows_; ++r)
      for (int x = 0; x < width_; ++x) set(r, x, kind);
  }
  int rows() const { return rows_; }
  int width() const { return width_; }

 private:
  int rows_, width_, inks_;
  _LINE_ORDERING_DATA* lines_;
};

// Feeds a page through a filter in the band stages' order, in bands of
// `band` lines (blank lines where `blank` says), and returns the cells of each
// row right after its cut, as the filter of type F reports them.
template <class F>
std::vector<std::vector<uint8_t>> run(F& filter, Page& page, int my, const std::vector<bool>& blank = {}) {
  std::vector<std::vector<uint8_t>> cut;
  const auto cellsOfCutRow = [&] {
    std::vector<uint8_t> row;
    for (int c = 0; c < page.width(); ++c) {
      if constexpr (std::is_same_v<F, ReferenceCutWhite>) {
        row.push_back(filter.cell(my, filter.marginX() + c));
      } else {
        row.push_back(filter.flags().Row(my)[filter.marginX() + c]);
      }
    }
    cut.push_back(row);
  };
  for (int r = 0; r < page.rows(); ++r) {
    const bool isBlank = r < static_cast<int>(blank.size()) && blank[r];
    filter.AddLine(isBlank ? nullptr : page.line(r));
    if (r >= my) {
      filter.Cut(page.line(r - my));
      cellsOfCutRow();
    }
  }
  for (int k = 0; k < my; ++k) {
    filter.AddLine(nullptr);
    const int r = page.rows() - my + k;
    if (r >= 0) {
      filter.Cut(page.line(r));
      cellsOfCutRow();
    }
  }
  return cut;
}

// Runs the working filter and the reference on copies of one page and
// expects the same white planes and the same cells.
void expectSameAsReference(const WHITEDATA_TYPE& w, const Page& page, const std::vector<bool>& blank = {}) {
  std::unique_ptr<CutWhite> made(CutWhite::Create(w, page.width()));
  auto* fast = dynamic_cast<CutWhiteImpl*>(made.get());
  ASSERT_NE(fast, nullptr);
  ReferenceCutWhite slow(w, page.width());
  ASSERT_EQ(fast->marginY(), slow.marginY());
  EXPECT_EQ(fast->antiBlurWhite(), slow.antiBlurWhite());
  Page a(page), b(page);
  const auto cellsFast = run(*fast, a, fast->marginY(), blank);
  const auto cellsSlow = run(slow, b, slow.marginY(), blank);
  ASSERT_EQ(cellsFast.size(), cellsSlow.size());
  int wrongCells = 0, wrongWhite = 0;
  for (size_t r = 0; r < cellsFast.size(); ++r) {
    for (int x = 0; x < page.width(); ++x) wrongCells += cellsFast[r][x] != cellsSlow[r][x];
  }
  for (int r = 0; r < page.rows(); ++r) {
    for (int x = 0; x < page.width(); ++x) wrongWhite += a.white(r, x) != b.white(r, x);
  }
  EXPECT_EQ(wrongCells, 0);
  EXPECT_EQ(wrongWhite, 0);
  // The whole ring after the drain, margins included.
  for (int k = 0; k < slow.rows(); ++k) {
    for (int c = 0; c < slow.width(); ++c) {
      ASSERT_EQ(fast->flags().Row(k)[c], slow.cell(k, c)) << "ring row " << k << " column " << c;
    }
  }
}

// A page of clustered content: a background kind, rectangles and ellipses of
// the other kinds, and speckle of single pixels; white amounts vary and some
// exceed a full dot.
Page randomPage(std::mt19937& rng, int rows, int width, int inks = 5) {
  Page page(rows, width, inks);
  std::uniform_int_distribution<int> kindOf(0, 2);
  std::uniform_int_distribution<int> amount(1, 65535);
  const auto draw = [&](int r, int x, Px kind) {
    const int a = amount(rng);
    page.set(r, x, kind, static_cast<uint16_t>(a > 60000 ? 65535 : a));
  };
  const Px background = static_cast<Px>(std::uniform_int_distribution<int>(0, 9)(rng) < 7 ? kWhite : kindOf(rng));
  for (int r = 0; r < rows; ++r)
    for (int x = 0; x < width; ++x) draw(r, x, background);
  const int shapes = std::uniform_int_distribution<int>(2, 12)(rng);
  for (int s = 0; s < shapes; ++s) {
    const Px kind = static_cast<Px>(kindOf(rng));
    const int r0 = std::uniform_int_distribution<int>(-10, rows)(rng);
    const int x0 = std::uniform_int_distribution<int>(-10, width)(rng);
    const int h = std::uniform_int_distribution<int>(1, rows / 3 + 1)(rng);
    const int wd = std::uniform_int_distribution<int>(1, width / 3 + 1)(rng);
    const bool round = s % 2 == 0;
    for (int r = std::max(r0, 0); r < std::min(r0 + h, rows); ++r) {
      for (int x = std::max(x0, 0); x < std::min(x0 + wd, width); ++x) {
        const double u = (2.0 * (r - r0) + 1 - h) / h, v = (2.0 * (x - x0) + 1 - wd) / wd;
        if (!round || u * u + v * v <= 1.0) draw(r, x, kind);
      }
    }
  }
  std::bernoulli_distribution speck(std::uniform_int_distribution<int>(0, 3)(rng) * 0.005);
  for (int r = 0; r < rows; ++r)
    for (int x = 0; x < width; ++x)
      if (speck(rng)) draw(r, x, static_cast<Px>(kindOf(rng)));
  return page;
}

TEST(WhiteChokeCreate, NullFilterWithoutWhiteOrRadiusAndNoFilterForAbsurdRadii) {
  struct Case {
    WHITEDATA_TYPE w;
    int length;
    const char* kind;  // "null", "impl" or "none"
  };
  WHITEDATA_TYPE noWhite = whiteBlock(3, 3, 100, 100);
  noWhite.whiteUsed = 0;
  const Case cases[] = {
      {whiteBlock(0, 0, 0, 0), 100, "null"},     {noWhite, 100, "null"},
      {whiteBlock(2, 2, 0, 0), 100, "impl"},     {whiteBlock(0, 0, 100, 100), 100, "impl"},
      {whiteBlock(0, 1, 0, 0), 100, "impl"},     {whiteBlock(14, 14, 100, 100), 0, "impl"},
      {whiteBlock(3, 3, 0, 0), -1, "none"},      {whiteBlock(251, 0, 0, 0), 100, "none"},
      {whiteBlock(0, 0, 216, 216), 100, "none"}, {whiteBlock(0xFFFFFFFFu, 1, 0, 0), 100, "none"},
      {whiteBlock(215, 215, 0, 0), 100, "impl"}, {whiteBlock(250, 0, 0, 250), 100, "impl"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CutWhite> f(CutWhite::Create(c.w, c.length));
    const std::string kind = !f ? "none" : dynamic_cast<CutWhiteNull*>(f.get()) ? "null" : "impl";
    EXPECT_EQ(kind, c.kind) << c.w.chokeX << "/" << c.w.antiBlurX << " length " << c.length;
  }
}

TEST(WhiteChokeCreate, NullFilterLeavesTheWhitePlaneAlone) {
  std::mt19937 rng(7);
  Page page = randomPage(rng, 20, 30);
  Page before(page);
  std::unique_ptr<CutWhite> f(CutWhite::Create(whiteBlock(0, 0, 0, 0), page.width()));
  for (int r = 0; r < page.rows(); ++r) {
    f->AddLine(page.line(r));
    f->Cut(page.line(r));
  }
  for (int r = 0; r < page.rows(); ++r)
    for (int x = 0; x < page.width(); ++x) ASSERT_EQ(page.white(r, x), before.white(r, x));
}

TEST(WhiteChokeEllipse, PointListsOfTheRadiusHundredEllipse) {
  const EllipseBitmap e(100, 100);
  const auto all = e.PointsOfAll();
  EXPECT_EQ(all.size(), 31416u);
  EXPECT_EQ(all.front(), std::make_pair(0, -100));
  EXPECT_EQ(all.back(), std::make_pair(0, 100));
  ReferenceCutWhite ref(whiteBlock(7, 3, 100, 100), 10);
  EXPECT_EQ(all, ref.antiBlurPoints());
  EXPECT_EQ(e.PointsOfArch(), ref.antiBlurArch());
  EXPECT_EQ(e.PointsOfArch().size(), 201u);
  const EllipseBitmap c(7, 3);
  EXPECT_EQ(c.PointsOfAll(), ref.chokePoints());
  EXPECT_EQ(c.PointsOfArch(), ref.chokeArch());
  // Degenerate ellipses are segments; a point ellipse has nothing but its centre.
  EXPECT_EQ(EllipseBitmap(3, 0).PointsOfAll().size(), 6u);
  EXPECT_EQ(EllipseBitmap(0, 2).PointsOfArch().size(), 4u);
  EXPECT_TRUE(EllipseBitmap(0, 0).PointsOfAll().empty());
}

// Choke 2 around one pixel without white in a field of colour with white.
TEST(WhiteChokeRules, ChokeRemovesWhiteWithinTheEllipseOnly) {
  Page page(9, 21);
  page.fill(kColour);
  page.set(4, 10, kNone);
  std::unique_ptr<CutWhite> f(CutWhite::Create(whiteBlock(2, 2, 0, 0), page.width()));
  run(*dynamic_cast<CutWhiteImpl*>(f.get()), page, 2);
  EXPECT_EQ(page.white(4, 12), 0);
  EXPECT_EQ(page.white(4, 8), 0);
  EXPECT_EQ(page.white(4, 13), 40000);
  EXPECT_EQ(page.white(4, 7), 40000);
  EXPECT_EQ(page.white(2, 10), 0);
  EXPECT_EQ(page.white(6, 10), 0);
  EXPECT_EQ(page.white(3, 12), 40000);  // (2, 1) lies outside the radius-2 circle
  EXPECT_EQ(page.white(3, 11), 0);
  // The page edges count as pixels without white: the first and last two
  // rows and columns lose their white.
  for (int x = 0; x < page.width(); ++x) {
    EXPECT_EQ(page.white(0, x), 0);
    EXPECT_EQ(page.white(1, x), 0);
    EXPECT_EQ(page.white(7, x), 0);
    EXPECT_EQ(page.white(8, x), 0);
  }
  for (int r = 0; r < page.rows(); ++r) {
    EXPECT_EQ(page.white(r, 0), 0);
    EXPECT_EQ(page.white(r, 1), 0);
    EXPECT_EQ(page.white(r, 19), 0);
    EXPECT_EQ(page.white(r, 20), 0);
    EXPECT_EQ(page.white(r, 2) != 0, r >= 2 && r <= 6) << r;
  }
}

TEST(WhiteChokeRules, AntiBlurCapsWhiteOnlyPixelsWithinRadiusHundred) {
  Page page(210, 5);
  page.fill(kWhite);
  page.set(0, 2, kColour);
  std::unique_ptr<CutWhite> f(CutWhite::Create(whiteBlock(0, 0, 100, 100, 30000, 1), page.width()));
  auto* impl = dynamic_cast<CutWhiteImpl*>(f.get());
  EXPECT_EQ(impl->antiBlurWhite(), 28500);
  run(*impl, page, 100);
  EXPECT_EQ(page.white(100, 2), 28500);
  EXPECT_EQ(page.white(101, 2), 40000);
  EXPECT_EQ(page.white(0, 2), 40000);  // the colour pixel itself is never capped
  EXPECT_EQ(page.white(0, 4), 28500);
  // Without the white correction the cap is the second whiteness itself.
  std::unique_ptr<CutWhite> g(CutWhite::Create(whiteBlock(0, 0, 100, 100, 30001, 0), 5));
  EXPECT_EQ(dynamic_cast<CutWhiteImpl*>(g.get())->antiBlurWhite(), 30001);
}

// White-only pixels are never removed and colour pixels never capped; every
// sample ends at most a full dot.
TEST(WhiteChokeRules, EachRuleTouchesOnlyItsOwnKindOfPixel) {
  std::mt19937 rng(11);
  Page page = randomPage(rng, 150, 120);
  Page before(page);
  std::unique_ptr<CutWhite> f(CutWhite::Create(whiteBlock(6, 6, 100, 100, 20000, 0), page.width()));
  auto* impl = dynamic_cast<CutWhiteImpl*>(f.get());
  run(*impl, page, impl->marginY());
  for (int r = 0; r < page.rows(); ++r) {
    _LINE_ORDERING_DATA* l = before.line(r);
    for (int x = 0; x < page.width(); ++x) {
      const uint16_t was = before.white(r, x), now = page.white(r, x);
      bool colour = false;
      for (int p = 0; p < 4; ++p) colour = colour || l->data16[p][x] != 0;
      const uint16_t clipped = std::min(was, kFull);
      if (was == 0) {
        EXPECT_EQ(now, 0);
      } else if (colour) {
        EXPECT_TRUE(now == clipped || now == 0) << r << "," << x;
      } else {
        EXPECT_TRUE(now == clipped || now == std::min<uint16_t>(was, 20000)) << r << "," << x;
      }
    }
  }
}

// The main equality: random pages through choke 0 to 14 with anti-blur off
// and on.
TEST(WhiteChokeMatchesReference, RandomPagesForEveryChokeWithAndWithoutAntiBlur) {
  std::mt19937 rng(1234);
  for (uint32_t choke = 0; choke <= 14; ++choke) {
    for (bool antiBlur : {false, true}) {
      if (choke == 0 && !antiBlur) continue;  // the null filter
      const uint32_t blur = antiBlur ? 100 : 0;
      const int rows = std::uniform_int_distribution<int>(1, antiBlur ? 260 : 90)(rng);
      const int width = std::uniform_int_distribution<int>(1, antiBlur ? 230 : 130)(rng);
      SCOPED_TRACE(testing::Message() << "choke " << choke << " anti-blur " << antiBlur << " page " << rows << "x"
                                      << width);
      expectSameAsReference(whiteBlock(choke, choke, blur, blur, 25000 + choke), randomPage(rng, rows, width));
    }
  }
}

// Unequal and degenerate radii, single-plane lines, blank lines and pages
// shorter than the window.
TEST(WhiteChokeMatchesReference, OddRadiiBlankLinesAndShortPages) {
  struct Case {
    uint32_t cx, cy, bx, by;
    int rows, width, inks;
  };
  const Case cases[] = {
      {3, 0, 0, 0, 40, 50, 5},     {0, 5, 0, 0, 40, 50, 5},    {7, 2, 0, 0, 60, 80, 7}, {1, 1, 30, 5, 60, 90, 5},
      {2, 9, 12, 40, 90, 70, 5},   {0, 0, 100, 0, 20, 260, 5}, {5, 5, 0, 0, 3, 40, 5},  {14, 14, 100, 100, 1, 40, 5},
      {4, 4, 100, 100, 50, 40, 1}, {9, 3, 20, 20, 70, 3, 2},
  };
  std::mt19937 rng(99);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy << " / " << c.bx << "," << c.by << " " << c.rows << "x"
                                    << c.width << " inks " << c.inks);
    Page page = randomPage(rng, c.rows, c.width, c.inks);
    std::vector<bool> blank(c.rows);
    for (int r = 0; r < c.rows; ++r) blank[r] = r % 17 == 5;
    expectSameAsReference(whiteBlock(c.cx, c.cy, c.bx, c.by), page, blank);
  }
}

// Hand-drawn pages: a colour island in a white field, speckle, and edges on
// the borders of 600-line bands.
TEST(WhiteChokeMatchesReference, IslandsSpeckleAndEdgesAtBandBorders) {
  Page island(240, 200);
  island.fill(kWhite);
  for (int r = 60; r < 180; ++r)
    for (int x = 50; x < 150; ++x) island.set(r, x, kColour);
  for (int r = 100; r < 120; ++r)
    for (int x = 90; x < 110; ++x) island.set(r, x, kNone);

  Page speckle(200, 180);
  speckle.fill(kWhite);
  for (int r = 3; r < 200; r += 37)
    for (int x = (r * 7) % 23; x < 180; x += 41) speckle.set(r, x, r % 2 ? kColour : kNone);

  // Bands of 600 lines: colour starts and white stops on a band border.
  Page bands(1300, 64);
  bands.fill(kWhite);
  for (int r = 600; r < 1200; ++r)
    for (int x = 0; x < 64; ++x) bands.set(r, x, kColour);
  for (int x = 0; x < 64; ++x) bands.set(599, x, kNone);

  for (auto* page : {&island, &speckle, &bands}) {
    for (uint32_t choke : {0u, 1u, 5u, 14u}) {
      SCOPED_TRACE(testing::Message() << page->rows() << "x" << page->width() << " choke " << choke);
      expectSameAsReference(whiteBlock(choke, choke, 100, 100), *page);
      if (choke) expectSameAsReference(whiteBlock(choke, choke, 0, 0), *page);
    }
  }
}

// Lines the filter does not expect: a shorter line, one flagged blank but with
// planes, byte planes. None is read or written out of bounds.
TEST(WhiteChokeLines, ShortBlankAndByteLinesAreHandledSafely) {
  std::unique_ptr<CutWhite> f(CutWhite::Create(whiteBlock(2, 2, 0, 0), 40));
  Page shortLine(1, 10);
  shortLine.fill(kColour);
  Page flagged(1, 40);
  flagged.fill(kColour);
  ZESetNull_LineOrderingData(flagged.line(0), 1);
  _LINE_ORDERING_DATA* bytes = ZEAlloc_N_LineOrderingData(1, 40, 5, 4, 0);
  for (int r = 0; r < 6; ++r) {
    f->AddLine(r % 3 == 0 ? shortLine.line(0) : r % 3 == 1 ? flagged.line(0) : bytes);
    f->Cut(shortLine.line(0));
    f->Cut(bytes);
    f->Cut(nullptr);
  }
  ZEFree_N_LineOrderingData(bytes, 1);
  // The short line's pixels are all within two rows of a blank row.
  for (int x = 0; x < 10; ++x) EXPECT_EQ(shortLine.white(0, x), 0);
}

}  // namespace
