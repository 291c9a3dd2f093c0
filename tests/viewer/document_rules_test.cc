// Document-window rules: buttons of titled and cache jobs, the layer pop-up,
// the check boxes of a layer, the send mask, the save type, and the labels
// of the zoom geometry.
#include "viewer/document_rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "library/jobfile/job_files_fixture.h"

namespace {

using namespace qvr::viewer;

TEST(DocumentRules, ButtonsOfTitledAndCacheJobs) {
  EXPECT_TRUE(windowButtons(true).sendVisible);
  EXPECT_EQ(windowButtons(true).fileTitleKey, "IDS_BUTTON_LOADFILE");
  EXPECT_FALSE(windowButtons(false).sendVisible);
  EXPECT_EQ(windowButtons(false).fileTitleKey, "IDS_BUTTON_SAVE");
}

TEST(DocumentRules, LayerPopUpAndHiddenControls) {
  struct Case {
    const char* name;
    qvr::test::JobPlan plan;
    std::vector<std::string> items;
    bool layerHidden;
    bool backgroundHidden;
    bool whiteOn;
  };
  qvr::test::JobPlan special = qvr::test::makePlan(0);
  special.print.subMode = PRINT_SUBMODE_SPECIAL;
  const Case cases[] = {
      {"one colour layer", qvr::test::makePlan(0), {"1 CMYK"}, true, true, false},
      {"special inks", special, {"1 CMYKOG"}, true, true, false},
      {"white only", qvr::test::makePlan(1), {"1 W"}, false, false, true},
      {"three layers", qvr::test::makePlan(2), {"1 W", "2 W", "3 W+CMYK", "IDS_EDIT_TOTAL"}, false, false, false},
  };
  for (const Case& c : cases) {
    qvr::test::TempFile file(qvr::test::writeJob(c.plan).bytes);
    ZepString job(file.path());
    ASSERT_GE(job.loadData(), 0) << c.name;
    const LayerSetup s = layerSetup(job);
    EXPECT_EQ(s.items, c.items) << c.name;
    EXPECT_EQ(s.selected, static_cast<int>(c.items.size()) - 1) << c.name;
    EXPECT_EQ(s.layerHidden, c.layerHidden) << c.name;
    EXPECT_EQ(s.backgroundHidden, c.backgroundHidden) << c.name;
    EXPECT_EQ(s.whiteOn, c.whiteOn) << c.name;
    EXPECT_EQ(s.whiteEnabled, !c.whiteOn) << c.name;
    EXPECT_TRUE(s.sendEnabled) << c.name;
  }
  // No ink: nothing to send.
  ZepString empty("/nonexistent.zeq7");
  EXPECT_FALSE(layerSetup(empty).sendEnabled);
}

TEST(DocumentRules, CheckBoxesOfALayer) {
  struct Case {
    int info;
    LayerChecks checks;
  } cases[] = {
      {0x01, {false, false, false, false}}, {0x02, {true, false, false, false}}, {0x03, {false, true, false, false}},
      {0x11, {false, false, false, true}},  {0x21, {false, false, true, true}},  {0x33, {false, true, true, true}},
      {0x20, {false, false, false, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(layerChecks(c.info), c.checks) << std::hex << c.info;
}

TEST(DocumentRules, SendMaskAndSaveType) {
  EXPECT_EQ(sendMask("/a/job.zeq7"), 0x60000108u);
  EXPECT_EQ(sendMask("/a/job.ZEQM"), 0x6000010Cu);
  EXPECT_EQ(sendMask("/a/job.zeqmr"), 0x6000010Cu);
  EXPECT_EQ(sendMask("/a/job.zeq2"), 0x6000010Eu);
  EXPECT_EQ(sendMask("/a/job.zeq7f"), 0x60000100u);
  EXPECT_EQ(sendMask("/a.zeq2/job"), 0x60000100u);
  ZepString job("/nonexistent.zeq7");
  EXPECT_EQ(saveExtension(job), "zeq7");
  job.zep().mInkFlags = 0x30;
  EXPECT_EQ(saveExtension(job), "zeq7f");
}

TEST(DocumentRules, ScaleLabelsFollowTheVisibleArea) {
  ScaleInput in;
  in.scroll = {450, 126, 400, 450};
  in.content = {0, 0, 400, 450};
  in.image = {0, 0, 800, 900};  // zoomed to 2: 50 points per unit for 18 units
  in.platenY = 18;
  in.zeroX = in.minX = in.maxX = {30, 16};
  in.zeroY = in.minY = in.maxY = {30, 16};
  // The lower-left quarter of the picture is visible: the centre lies at
  // the scroll view's upper-right corner.
  in.visible = {0, 0, 400, 450};
  ScaleResult r = scaleLabels(in);
  EXPECT_DOUBLE_EQ(r.rate, 50);
  EXPECT_DOUBLE_EQ(r.centre.x, 850);
  EXPECT_DOUBLE_EQ(r.centre.y, 576);
  EXPECT_EQ(r.minX, "-8.0");
  EXPECT_EQ(r.maxX, "0.0");
  EXPECT_EQ(r.maxY, "9.0");
  EXPECT_EQ(r.minY, "-0.0");
  EXPECT_FALSE(r.zeroXHidden);
  EXPECT_TRUE(r.maxXHidden) << "the edge label gives way to the zero label";
  EXPECT_TRUE(r.minYHidden);
  // Scrolled so far right that the centre leaves the area: zero labels hide.
  in.visible = {401, 0, 400, 450};
  in.content = {0, 0, 400, 450};
  r = scaleLabels(in);
  EXPECT_TRUE(r.zeroXHidden);
  EXPECT_FALSE(r.maxXHidden);
  EXPECT_EQ(r.topStrip, (RectUp{448, 576, 404, 10}));
  // A platen of height 0: no rate and no "nan" in a label.
  in.platenY = 0;
  r = scaleLabels(in);
  EXPECT_EQ(r.rate, 0);
  EXPECT_EQ(r.minX, "-");
  EXPECT_EQ(r.maxY, "-");
}

}  // namespace
