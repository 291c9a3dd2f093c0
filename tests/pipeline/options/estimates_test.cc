// Whiteness, pass count and print-time display of jobs, including the
// SetupMode factor at 12HQ and records whose fields lie outside the tables.
#include <gtest/gtest.h>

#include <functional>

#include "pipeline/option_fixture.h"
#include "qvr7m_option.h"

namespace qvr::test {
namespace {

using Mutation = std::function<void(_QVR7M_OPTION&)>;

// Each case pairs a base record maker and one mutation with the expected whiteness, pass count and
// display value.
struct EstimateCase {
  const char* name;
  _QVR7M_OPTION (*base)();
  Mutation mutate;
  int whiteness;
  int passes;
  int display;
};

class EstimatesTest : public DriverFolderTest {
 protected:
  void runCases(const std::vector<EstimateCase>& cases) {
    for (const EstimateCase& c : cases) {
      SCOPED_TRACE(c.name);
      // Every case builds a fresh record from its base, so one case's mutation never carries into
      // the next.
      _QVR7M_OPTION o = c.base();
      c.mutate(o);
      EXPECT_EQ(QVR7m_GetWhiteness(o), c.whiteness);
      EXPECT_EQ(QVR7m_GetPrintTime(o), c.passes);
      EXPECT_EQ(QVR7m_GetPrintTimeDisp(o), c.display);
    }
  }
};

// Garment white-and-colour job at 1212, highlight 9, enhance 0.
_QVR7M_OPTION garment1212() {
  _QVR7M_OPTION o = garmentJob();
  o.highlight = 9;
  return o;
}

_QVR7M_OPTION garment12HQ() {
  _QVR7M_OPTION o = garmentJob();
  // Resolution 4 is the 12HQ setting these cases name.
  o.resolution = 4;
  return o;
}

TEST_F(EstimatesTest, Jobs) {
  const auto g = garmentJob;
  const auto s = cutSheetJob;
  // In these rows at 1212 the display is 25 per pass: 4 passes give 100, 6 give 150 and 10 give
  // 250. Uni-directional colour at 1206 is the exception, with 2 passes shown as 100.
  runCases({
      {"garment colour only at 1212", g, [](auto& o) { o.inkMode = 0; }, 0, 4, 100},
      {"garment white and colour at 1212", garment1212, [](auto&) {}, 600, 6, 150},
      {"with pause", garment1212, [](auto& o) { o.pause = 1; }, 600, 10, 250},
      {"with divide: pass index 0", garment1212, [](auto& o) { o.divide = 1; }, 600, 8, 200},
      {"with divide and pause", garment1212,
       [](auto& o) {
         // The extra passes add up from the base of 6: divide adds 2 (8), pause adds 4 (10), and
         // both together give 12.
         o.divide = 1;
         o.pause = 1;
       },
       600, 12, 300},
      {"with multiple pass", garment1212, [](auto& o) { o.multiplePass = 1; }, 600, 8, 200},
      {"white only at 12HQ", garment12HQ, [](auto& o) { o.inkMode = 1; }, 400, 4, 140},
      {"white only with divide doubles", garment1212,
       [](auto& o) {
         o.inkMode = 1;
         o.divide = 1;
       },
       600, 8, 200},
      {"white and colour at 12HQ, enhance 4", garment12HQ, [](auto& o) { o.whiteEnhance = 4; }, 500, 5, 175},
      {"odd enhance rounds up to a whole step", garment12HQ, [](auto& o) { o.whiteEnhance = 3; }, 475, 5, 175},
      {"1209 highlight 3 finishing 3", g,
       [](auto& o) {
         // At 1209 with highlight 3 and finishing 3, whiteness is 300 and the job takes 5 passes.
         o.resolution = 2;
         o.highlight = 3;
         o.finishing = 3;
       },
       300, 5, 125},
      {"colour only with finishing", g,
       [](auto& o) {
         // Finishing adds one pass to a colour-only job, taking 4 passes to 5 and the display from
         // 100 to 125.
         o.inkMode = 0;
         o.finishing = 3;
       },
       0, 5, 125},
      {"colour only at 1206, uni-directional", g,
       [](auto& o) {
         o.inkMode = 0;
         o.resolution = 3;
         o.uniDirection = 1;
       },
       0, 2, 100},
      {"relaxed garment white only, multiple pass", g,
       [](auto& o) {
         // The relaxed flag changes the whiteness: white only with multiple pass gives 150 where
         // the normal tables give 600.
         o.reserved1 = QVR7M_RESERVED1_RELAXED;
         o.inkMode = 1;
         o.multiplePass = 1;
       },
       150, 8, 200},
      {"relaxed garment 1209 flat table", g,
       [](auto& o) {
         o.reserved1 = QVR7M_RESERVED1_RELAXED;
         o.resolution = 2;
         o.highlight = 11;
       },
       300, 3, 75},
      {"cut sheet at 1212, highlight 10", s, [](auto& o) { o.highlight = 10; }, 275, 4, 150},
      {"cut sheet at 12HQ, multiple pass", s,
       [](auto& o) {
         // Cut-sheet multiple pass at 12HQ doubles the passes from 8 to 16, and the display
         // becomes 400.
         o.highlight = 10;
         o.resolution = 4;
         o.multiplePass = 1;
       },
       275, 16, 400},
      {"cut sheet at 12HQ", s, [](auto& o) { o.resolution = 4; }, 150, 8, 200},
      {"cut sheet 1212 multiple pass uses factor 10", s, [](auto& o) { o.multiplePass = 1; }, 150, 16, 400},
      {"cut sheet enhance 3 rounds half up", s, [](auto& o) { o.whiteEnhance = 3; }, 188, 4, 150},
      {"cut sheet white only ignores enhance", s,
       [](auto& o) {
         o.inkMode = 1;
         o.whiteEnhance = 3;
       },
       150, 4, 150},
  });
}

TEST_F(EstimatesTest, SetupModeBit2Raises12HQFactor) {
  // The expected displays follow 37.5 per pass at 12HQ instead of 35. 4 passes give 150, and 5
  // passes give 187 from 187.5, while 1212 keeps 150.
  writeSetupMode(4);
  runCases({
      {"white only at 12HQ", garment12HQ, [](auto& o) { o.inkMode = 1; }, 400, 4, 150},
      {"white and colour at 12HQ, enhance 4", garment12HQ, [](auto& o) { o.whiteEnhance = 4; }, 500, 5, 187},
      {"other resolutions unchanged", garment1212, [](auto&) {}, 600, 6, 150},
  });
  writeSetupMode(3);
  // SetupMode 3 sets only bits 0 and 1, so 12HQ keeps 35 per pass: 4 passes give 140.
  runCases({{"bits 0 and 1 leave it", garment12HQ, [](auto& o) { o.inkMode = 1; }, 400, 4, 140}});
}

// Fields the check bounds only for white jobs never index past a table: the
// pass table is read for white jobs only and an index outside it gives 0.
TEST_F(EstimatesTest, ValuesOutsideTheTables) {
  const auto g = garmentJob;
  runCases({
      {"colour only, highlight 255", g,
       [](auto& o) {
         // A colour-only job reads neither highlight nor enhance, so the extreme values leave 0, 4
         // and 100.
         o.inkMode = 0;
         o.highlight = 255;
         o.whiteEnhance = 255;
       },
       0, 4, 100},
      {"white only, highlight 14", g,
       [](auto& o) {
         // A white job with a highlight outside the table gives 0 for whiteness, passes and
         // display.
         o.inkMode = 1;
         o.highlight = 14;
       },
       0, 0, 0},
      {"pass index 13 + 12 beyond the table", g,
       [](auto& o) {
         // The pass index is 13 plus 24 / 2, which is 25. Whiteness still comes out at 1400 while
         // the passes stay at 4.
         o.highlight = 13;
         o.whiteEnhance = 24;
       },
       1400, 4, 100},
      {"relaxed, pass index beyond the table", g,
       [](auto& o) {
         o.reserved1 = QVR7M_RESERVED1_RELAXED;
         o.inkMode = 1;
         // Relaxed white only with highlight 200 falls outside its flat table and gives all zeros.
         o.highlight = 200;
       },
       0, 0, 0},
      {"resolution 9", g, [](auto& o) { o.resolution = 9; }, 400, 0, 0},
  });
}

}  // namespace
}  // namespace qvr::test
