// Advanced panel: minimum-white ranges, the transparent colour, summaries.
#include "dialog/core/advanced_setting.h"

#include "dialog/core/pde_plugin.h"
#include "dialog_fixture.h"

namespace qvr::test {
namespace {

class AdvancedSettingTest : public PanelTest {};

// In setup mode 0, "3" selects column 1, whose slider runs 1 to 6 with 6 ticks, while "2" and
// unreadable text select column 0, running 1 to 2. Setup mode 2 lowers the minimum to 0 and adds
// one tick to either range.
TEST_F(AdvancedSettingTest, StoredMinimumWhiteSelectsItsRange) {
  struct Case {
    const char* stored;
    int setupMode;
    int column;
    double minimum;
    double maximum;
    int ticks;
  };
  for (const Case& c : {Case{"3", 0, 1, 1, 6, 6}, Case{"2", 0, 0, 1, 2, 2}, Case{"3", 2, 1, 0, 6, 7},
                        Case{"1", 2, 0, 0, 2, 3}, Case{"junk", 0, 0, 1, 2, 2}}) {
    // Each case gets a fresh host, so one case's stored choice does not carry into the next.
    host_ = FakeHost(projectPpd());
    store("ZeMinWhite", c.stored);
    setupMode_ = c.setupMode;
    auto panel = showPanel<dialog::QVAdvancedSetting>();
    EXPECT_EQ(matrix(*panel, "matrixMinWhite").selectedCell(), c.column) << c.stored;
    const dialog::SliderControl& s = slider(*panel, "sliderMinWhite");
    EXPECT_EQ(s.minValue(), c.minimum) << c.stored << " mode " << c.setupMode;
    EXPECT_EQ(s.maxValue(), c.maximum) << c.stored;
    EXPECT_EQ(s.tickMarks(), c.ticks) << c.stored << " mode " << c.setupMode;
  }
  // Column 1's title is the localized "SPECIAL" text.
  EXPECT_EQ(matrix(*showPanel<dialog::QVAdvancedSetting>(), "matrixMinWhite").cellTitle(1),
            dialog::PDEBaseView(services()).localizedString("SPECIAL"));
}

// SetupMode is read from the model's property list in the driver folder.
TEST_F(AdvancedSettingTest, SetupModeComesFromTheDriverFolder) {
  // The panel is built on standardServices rather than the fixture's services, so the setup mode
  // comes from the folder ScopedDriverFolder writes. Mode 2 gives a minimum of 0, and mode 5 a
  // minimum of 1.
  for (const auto& [mode, minimum] : std::vector<std::pair<int, double>>{{2, 0.0}, {5, 1.0}}) {
    ScopedDriverFolder driver(mode);
    dialog::RecordingAlertSink alerts;
    dialog::PdeServices standard = dialog::standardServices(layouts_, alerts);
    dialog::QVAdvancedSetting panel(standard);
    ASSERT_TRUE(panel.initWithCallback(&host_));
    panel.willShow();
    EXPECT_EQ(slider(panel, "sliderMinWhite").minValue(), minimum) << mode;
  }
}

TEST_F(AdvancedSettingTest, SwitchingToNormalStoresOne) {
  // A stored 5 opens column 1. Switching to column 0 stores "1" and narrows the slider to 1 to 2
  // with 2 ticks; switching back widens it to 6 again.
  store("ZeMinWhite", "5");
  auto panel = showPanel<dialog::QVAdvancedSetting>();
  dialog::MatrixControl& ranges = matrix(*panel, "matrixMinWhite");
  ranges.selectCell(0);
  // The panel's handler is called directly, with the matrix as sender.
  panel->selectMinWhite(&ranges);
  EXPECT_EQ(working(*panel, "ZeMinWhite"), "1");
  EXPECT_EQ(slider(*panel, "sliderMinWhite").value(), 1);
  EXPECT_EQ(slider(*panel, "sliderMinWhite").maxValue(), 2);
  EXPECT_EQ(slider(*panel, "sliderMinWhite").tickMarks(), 2);
  ranges.selectCell(1);
  panel->selectMinWhite(&ranges);
  EXPECT_EQ(slider(*panel, "sliderMinWhite").maxValue(), 6);
  EXPECT_EQ(slider(*panel, "sliderMinWhite").tickMarks(), 6);
}

TEST_F(AdvancedSettingTest, TransparentColourIsFalseOrTheWellsColour) {
  store("ZeTransparent", "255");
  auto panel = showPanel<dialog::QVAdvancedSetting>();
  // "255" turns the check box on, and the well shows pure red: red sits in the low byte of the
  // decimal text.
  EXPECT_TRUE(button(*panel, "checkTransparent").isOn());
  EXPECT_EQ(button(*panel, "checkTransparent").title(), "Transparent Color:");
  auto* well = dynamic_cast<dialog::ColourWellControl*>(control(*panel, "colorTransparent"));
  ASSERT_NE(well, nullptr);
  EXPECT_EQ(well->colour(), (dialog::Colour{1, 0, 0}));
  EXPECT_TRUE(well->isEnabled());

  // Unchecking stores "False" and disables the well, the tolerance slider and its label.
  setCheckBox(*panel, "checkTransparent", false);
  EXPECT_EQ(working(*panel, "ZeTransparent"), "False");
  EXPECT_FALSE(well->isEnabled());
  EXPECT_FALSE(slider(*panel, "sliderTolerance").isEnabled());
  EXPECT_FALSE(control(*panel, "labelTolerance")->isEnabled());

  // With blue in the well, re-checking stores the well's colour: 0xFF0000 is 16711680, so blue
  // sits in the high byte.
  panel->panelView()->effectContent().setValue("ZeTransparent", dialog::Colour{0, 0, 1});
  setCheckBox(*panel, "checkTransparent", true);
  EXPECT_EQ(working(*panel, "ZeTransparent"), "16711680");
  EXPECT_TRUE(slider(*panel, "sliderTolerance").isEnabled());
  // A colour chosen in the well acts for the same key.
  panel->panelView()->effectContent().setValue("ZeTransparent", dialog::Colour{1, 1, 1});
  // A change notification from the well stores its colour under the same key.
  panel->PPDOptionKeyValueDidChange(well);
  EXPECT_EQ(working(*panel, "ZeTransparent"), "16777215");
  // shouldHide writes the working value into the host's PPD choice; the summary shows it as
  // hexadecimal.
  panel->shouldHide();
  EXPECT_EQ(host_.choice("ZeTransparent"), "16777215");
  EXPECT_EQ(panel->summaryInfo().entries.at("Transparent Color"), "FFFFFF");
}

TEST_F(AdvancedSettingTest, MaterialBlackDisablesMinimumWhite) {
  // Material black disables all four minimum-white controls, while choke stays enabled.
  store("ZeMaterialBlack", "True");
  auto panel = showPanel<dialog::QVAdvancedSetting>();
  for (const char* outlet : {"labelMinWhite", "matrixMinWhite", "sliderMinWhite", "textMinWhite"}) {
    EXPECT_FALSE(control(*panel, outlet)->isEnabled()) << outlet;
  }
  EXPECT_TRUE(slider(*panel, "sliderChoke").isEnabled());
}

// Each ink set gives its own summary titles in order. WhiteOnly drops minimum white and choke, and
// ColorOnly also drops the transparent colour and tolerance.
TEST_F(AdvancedSettingTest, WhatEachInkSetShows) {
  struct Case {
    const char* ink;
    std::vector<std::string> titles;
    std::vector<std::string> hidden;
  };
  const std::vector<Case> cases = {
      {"WhiteColor",
       {"Transparent Color", "Tolerance", "Minimum White", "Choke", "Saturation", "Brightness", "Contrast"},
       {}},
      {"WhiteOnly",
       {"Transparent Color", "Tolerance", "Saturation", "Brightness", "Contrast"},
       {"sliderMinWhite", "matrixMinWhite", "labelChoke"}},
      {"ColorOnly",
       {"Saturation", "Brightness", "Contrast"},
       {"checkTransparent", "colorTransparent", "sliderTolerance", "sliderMinWhite", "textChoke"}},
  };
  for (const Case& c : cases) {
    host_ = FakeHost(projectPpd());
    store("ZeInk", c.ink);
    store("ZeTransparent", "255");
    auto panel = showPanel<dialog::QVAdvancedSetting>();
    const auto summary = panel->summaryInfo();
    EXPECT_EQ(summary.summaryDisplayOrder, c.titles) << c.ink;
    // The transparent entry appears only where the ink set shows it, and then the stored 255 reads
    // FF0000.
    if (summary.entries.contains("Transparent Color")) {
      EXPECT_EQ(summary.entries.at("Transparent Color"), "FF0000");
    }
    for (const std::string& outlet : c.hidden) EXPECT_TRUE(control(*panel, outlet)->isHidden()) << c.ink << outlet;
  }
}

// colourPanelCloses_ counts closes: one from shouldHide and one more when the panel is destroyed
// at the end of the block.
TEST_F(AdvancedSettingTest, ColourPanelClosesWhenHiddenAndReleased) {
  {
    auto panel = showPanel<dialog::QVAdvancedSetting>();
    EXPECT_EQ(colourPanelCloses_, 0);
    EXPECT_TRUE(panel->shouldHide());
    EXPECT_EQ(colourPanelCloses_, 1);
  }
  EXPECT_EQ(colourPanelCloses_, 2);
}

}  // namespace
}  // namespace qvr::test
