/*
 * Tests the layer table and selectLayerPlan, which picks a table record for a job's white settings
 * and turns it into a list of print layers. Job holds the settings a case varies, and makeRecords
 * zeroes PRINT_INFO and OUTPUT_INFO and fills them from it. selectLayerPlan reads both records,
 * writes white limits back into OUTPUT_INFO and fills a LayerPlan. layersOf flattens that plan
 * into tuples for comparison. The cases cover table order, layer lists, failures that must leave
 * the output record unchanged, scaling of white limits and white step factors.
 */
#include "pipeline/base/layer_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "pipeline/base/layer_table.h"

namespace qvr {
namespace {

// The defaults are white-and-colour ink at whiteness 400, pass mode 4 and vertical 0; each case
// overrides only the fields it names.
struct Job {
  uint32_t inkMode = 2;  // white and colour
  PRINT_SUBMODE subMode = PRINT_SUBMODE_NONE;
  uint32_t vertical = 0;
  bool divide = false;
  bool pause = false;
  uint32_t whiteness = 400;
  uint32_t passMode = 4;
  uint32_t minWhiteOption = 1;
  bool printMethodFlag = false;
  uint32_t secondWhiteness = 0;
};

// memset comes first so every field the test does not set is zero. whiteUsed is true only for ink
// modes 1 and 2, and horizontal resolution is 3 in every case.
void makeRecords(const Job& job, PRINT_INFO& print, OUTPUT_INFO& output) {
  std::memset(&print, 0, sizeof print);
  std::memset(&output, 0, sizeof output);
  print.inkMode = job.inkMode;
  print.subMode = job.subMode;
  print.whiteKey = 1;
  output.resolution.horizontal = 3;
  output.resolution.vertical = job.vertical;
  output.white.whiteUsed = job.inkMode == 1 || job.inkMode == 2;
  output.divide = job.divide;
  output.pause = job.pause;
  output.white.whiteness = job.whiteness;
  output.white.passMode = job.passMode;
  output.white.minWhiteOption = job.minWhiteOption;
  output.white.printMethodFlag = job.printMethodFlag;
  output.white.secondWhiteness = job.secondWhiteness;
}

// colour flag, first white, second white, white mode, repeat, white step
using Layer = std::tuple<int, int, int, int, int, int>;

// Only the first layerCount entries of plan.layers are read; entries past it are never compared.
std::vector<Layer> layersOf(const LayerPlan& plan) {
  std::vector<Layer> out;
  for (int i = 0; i < plan.layerCount; ++i) {
    const LAYER_INFO& l = plan.layers[i];
    out.emplace_back(l.colorFlag, l.whiteChannel1, l.whiteChannel2, l.whiteMode, l.repeatCount, l.whiteStep);
  }
  return out;
}

TEST(LayerTable, HasItsRecordsInAscendingMaximumPerKeyAndEndsWithTerminator) {
  // The entry right after the last record is the terminator, with white key -1.
  EXPECT_EQ(LayerTbl[kLayerTblRecords][kLtWhiteKey], -1);
  std::map<std::tuple<int, int, int, int>, int> lastMaximum;
  std::map<std::pair<int, int>, int> perGroup;
  for (int i = 0; i < kLayerTblRecords; ++i) {
    const int32_t* r = LayerTbl[i];
    ASSERT_NE(r[kLtWhiteKey], -1) << "record " << i;
    ASSERT_GE(r[kLtLayerCount], 1);
    ASSERT_LE(r[kLtLayerCount], 3);
    // Layer fields past a record's layerCount must be zero, up to room for three layers.
    for (int k = r[kLtLayerCount] * kLtLayerFields; k < 3 * kLtLayerFields; ++k) {
      EXPECT_EQ(r[kLtFirstLayer + k], 0) << "record " << i << " past its layers";
    }
    // White key, vertical, flags and pass mode together form one lookup key. Within a key, each
    // later record needs a strictly higher maximum than the one before it, since an earlier record
    // with an equal or higher maximum would shadow it.
    auto key = std::make_tuple(r[kLtWhiteKey], r[kLtVertical], r[kLtFlags], r[kLtPassMode]);
    auto it = lastMaximum.find(key);
    if (it != lastMaximum.end()) {
      EXPECT_GT(r[kLtMaximum], it->second) << "record " << i << " is shadowed by an earlier one";
    }
    lastMaximum[key] = r[kLtMaximum];
    ++perGroup[{r[kLtWhiteKey], r[kLtVertical]}];
  }
  // Record counts per white key and vertical are 42, 30 and 30 for white key 1, and 18 in total
  // for white key 0.
  EXPECT_EQ(perGroup[std::make_pair(1, 0)], 42);
  EXPECT_EQ(perGroup[std::make_pair(1, 4)], 30);
  EXPECT_EQ(perGroup[std::make_pair(1, 3)], 30);
  EXPECT_EQ(perGroup[std::make_pair(0, 0)] + perGroup[std::make_pair(0, 4)] + perGroup[std::make_pair(0, 3)], 18);
}

struct PlanCase {
  const char* name;
  Job job;
  int32_t maximum;
  uint32_t level;
  std::vector<Layer> layers;
  int printed;
};

// Makes gtest print a failing case by its name instead of the struct's raw bytes.
void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.name;
}

class LayerSelection : public testing::TestWithParam<PlanCase> {};

TEST_P(LayerSelection, BuildsTheLayerList) {
  const PlanCase& c = GetParam();
  PRINT_INFO print;
  OUTPUT_INFO output;
  makeRecords(c.job, print, output);
  LayerPlan plan;
  // A return of 0 means a plan was found. The whiteMax written back must equal the chosen record's
  // maximum.
  ASSERT_EQ(selectLayerPlan(print, output, plan), 0);
  EXPECT_EQ(output.white.whiteMax, static_cast<uint32_t>(c.maximum));
  EXPECT_EQ(LayerTbl[plan.record][kLtMaximum], c.maximum);
  EXPECT_EQ(output.white.whiteLevel, c.level);
  EXPECT_EQ(layersOf(plan), c.layers);
  EXPECT_EQ(plan.printedLayers, c.printed);
  // repeatCounts and whiteSteps are parallel arrays that must mirror each layer's own fields.
  for (int i = 0; i < plan.layerCount; ++i) {
    EXPECT_EQ(plan.repeatCounts[i], plan.layers[i].repeatCount);
    EXPECT_EQ(plan.whiteSteps[i], plan.layers[i].whiteStep);
  }
}

// A colour layer with no white channels, printed once; kFinishing is the same layer with colour
// off.
constexpr Layer kColour{1, -1, -1, 0, 1, 0};
constexpr Layer kFinishing{0, -1, -1, 0, 1, 0};

// Each case lists the expected maximum, white level, layer tuples and printed count. The printed
// count is the sum of repeat counts, so DividedRepeatsSecondLayer prints 1 + 3 = 4 from two
// entries. Whiteness 420 takes maximum 450, the smallest that covers it. Pause adds a separate
// colour layer after the white ones, finishing puts kFinishing last, and the cases without white
// expect maximum 9999.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayerSelection,
    testing::Values(
        PlanCase{"NoWhiteOneColourLayer",
                 {.inkMode = 0, .vertical = 3, .whiteness = 0, .passMode = 2},
                 9999,
                 0,
                 {kColour},
                 1},
        PlanCase{"BlackOnlyAt900", {.inkMode = 3, .vertical = 4, .whiteness = 0, .passMode = 2}, 9999, 0, {kColour}, 1},
        PlanCase{"WhitenessPicksSmallestSufficientMaximum",
                 {.vertical = 3, .whiteness = 420, .passMode = 3},
                 450,
                 1,
                 {{1, 6, -1, 0, 1, 1}},
                 1},
        PlanCase{
            "ExactMaximumServes", {.vertical = 0, .whiteness = 400, .passMode = 4}, 400, 2, {{1, 6, -1, 2, 1, 0}}, 1},
        PlanCase{"TwoWhiteLayersColourOnLast",
                 {.vertical = 0, .whiteness = 500, .passMode = 4},
                 600,
                 3,
                 {{0, 6, -1, 0, 1, 0}, {1, 6, -1, 2, 1, 0}},
                 2},
        PlanCase{"PauseAddsColourLayer",
                 {.vertical = 0, .pause = true, .whiteness = 500, .passMode = 4},
                 600,
                 3,
                 {{0, 6, -1, 2, 1, 0}, {0, 6, -1, 0, 1, 0}, kColour},
                 3},
        PlanCase{"WhiteOnlyIsPausedWithoutColour",
                 {.inkMode = 1, .vertical = 3, .whiteness = 300, .passMode = 2},
                 400,
                 1,
                 {{0, 6, -1, 0, 1, 0}},
                 1},
        PlanCase{"DividedRepeatsSecondLayer",
                 {.vertical = 0, .divide = true, .whiteness = 700, .passMode = 2},
                 800,
                 4,
                 {{0, 6, -1, 0, 1, 0}, {1, 6, -1, 0, 3, 0}},
                 4},
        PlanCase{"FinishingLayerIsLast",
                 {.subMode = PRINT_SUBMODE_FINISHING, .vertical = 3, .whiteness = 600, .passMode = 4},
                 600,
                 1,
                 {{1, 6, -1, 0, 1, 4}, kFinishing},
                 2},
        PlanCase{
            "FinishingAfterColourOnly",
            {.inkMode = 0, .subMode = PRINT_SUBMODE_SPECIAL_FINISHING, .vertical = 0, .whiteness = 0, .passMode = 2},
            9999,
            0,
            {kColour, kFinishing},
            2},
        PlanCase{"FiveLayersKeepTheirRepeatCounts",
                 {.subMode = PRINT_SUBMODE_FINISHING,
                  .vertical = 4,
                  .divide = true,
                  .pause = true,
                  .whiteness = 900,
                  .passMode = 4},
                 900,
                 3,
                 {{0, 6, -1, 0, 1, 0}, {0, 6, -1, 0, 1, 0}, {0, 6, -1, 0, 1, 0}, kColour, kFinishing},
                 5}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// Whiteness one past the largest maximum (801 and 901), vertical 2 and pass mode 5 each find no
// record. The output record must match its copy byte for byte, and layerCount must stay 0.
TEST(LayerSelection, FailsWithoutTouchingTheRecordWhenNoMaximumServes) {
  for (const Job& job :
       {Job{.vertical = 0, .whiteness = 801, .passMode = 4}, Job{.vertical = 4, .whiteness = 901, .passMode = 2},
        Job{.vertical = 3, .divide = true, .whiteness = 801, .passMode = 4},
        Job{.vertical = 2, .whiteness = 200, .passMode = 4},     // 300 dpi has no plans
        Job{.vertical = 0, .whiteness = 200, .passMode = 5}}) {  // unknown pass mode
    PRINT_INFO print;
    OUTPUT_INFO output;
    makeRecords(job, print, output);
    OUTPUT_INFO before = output;
    LayerPlan plan;
    EXPECT_EQ(selectLayerPlan(print, output, plan), kNoLayerPlan) << job.whiteness;
    EXPECT_EQ(std::memcmp(&before, &output, sizeof output), 0);
    EXPECT_EQ(plan.layerCount, 0);
  }
}

// Expected limits are scaled by 65280 / maximum. In the first case, with maximum 450, whiteness
// 420 gives maxWhite 420 * 65280 / 450 = 60928. Minimum 200 gives 29013, and second whiteness 300
// gives 43520.
TEST(LayerSelection, ScalesTheWhiteLimitsToThePlanMaximum) {
  struct Case {
    Job job;
    uint32_t minWhite, maxWhite, secondWhiteness;
  };
  const Case cases[] = {
      // 1200 dpi, pass mode 3: maximum 450.
      {{.vertical = 3, .whiteness = 420, .passMode = 3, .minWhiteOption = 2, .secondWhiteness = 300},
       200 * 65280 / 450,
       60928,
       300 * 65280 / 450},
      // Minimum above the whiteness is held to it.
      {{.vertical = 0, .whiteness = 200, .passMode = 4, .minWhiteOption = 6}, 65280, 65280, 0},
      // Cut sheets use the lower range.
      {{.vertical = 3, .whiteness = 300, .passMode = 4, .minWhiteOption = 1, .printMethodFlag = true},
       100 * 65280 / 400,
       300 * 65280 / 400,
       0},
      // The last entries mean no minimum; values past the tables read nothing stray.
      {{.vertical = 0, .whiteness = 600, .passMode = 4, .minWhiteOption = 7}, 0, 65280, 0},
      {{.vertical = 0, .whiteness = 600, .passMode = 4, .minWhiteOption = 3, .printMethodFlag = true}, 0, 65280, 0},
      {{.vertical = 0, .whiteness = 600, .passMode = 4, .minWhiteOption = 250}, 0, 65280, 0},
  };
  for (const Case& c : cases) {
    PRINT_INFO print;
    OUTPUT_INFO output;
    makeRecords(c.job, print, output);
    LayerPlan plan;
    // Every case here has a plan; only the written-back limits are under test.
    ASSERT_EQ(selectLayerPlan(print, output, plan), 0);
    EXPECT_EQ(output.white.minWhite, c.minWhite) << c.job.minWhiteOption;
    EXPECT_EQ(output.white.maxWhite, c.maxWhite);
    EXPECT_EQ(output.white.secondWhiteness, c.secondWhiteness);
  }
}

// Factors rise by 0.125 from 1.0 for steps 0 to 4, and steps outside that range give 1.0.
TEST(LayerSelection, WhiteStepFactors) {
  const float expected[] = {1.0f, 1.125f, 1.25f, 1.375f, 1.5f};
  for (int s = 0; s < 5; ++s) EXPECT_EQ(whiteStepFactor(s), expected[s]);
  EXPECT_EQ(whiteStepFactor(-1), 1.0f);
  EXPECT_EQ(whiteStepFactor(5), 1.0f);
}

}  // namespace
}  // namespace qvr
