// Ink panel: white limits, material black, what each ink set shows, and the
// estimates of the option functions.
#include "dialog/core/ink_setting.h"

#include "dialog_fixture.h"

namespace qvr::test {
namespace {

class InkSettingTest : public PanelTest {};

// At 1212dpi the highlight limit depends on divide. Asking for 12 is held to 9 without divide and
// kept at 12 with it. Clearing divide clamps the working value, the slider and the text field back
// to 9 at once.
TEST_F(InkSettingTest, HighlightIsHeldToTheResolutionsMaximum) {
  auto panel = showPanel<dialog::QVInkSetting>();  // 1212dpi, divide off: up to 9
  moveSlider(*panel, "sliderHighlight", 12);
  EXPECT_EQ(working(*panel, "ZeHighlight"), "9");
  EXPECT_EQ(slider(*panel, "sliderHighlight").value(), 9);
  EXPECT_EQ(textField(*panel, "textHighlight").text(), "9");

  setCheckBox(*panel, "checkDivide", true);  // with divide: up to 13
  moveSlider(*panel, "sliderHighlight", 12);
  EXPECT_EQ(working(*panel, "ZeHighlight"), "12");
  EXPECT_EQ(slider(*panel, "sliderHighlight").value(), 12);
  // Clearing divide brings the maximum back, at once.
  setCheckBox(*panel, "checkDivide", false);
  EXPECT_EQ(working(*panel, "ZeHighlight"), "9");
  EXPECT_EQ(slider(*panel, "sliderHighlight").value(), 9);
}

// With highlight 7, a stored white enhance of 3.5 is shown as 2 and written "2.000000". Anti-blur
// stays 3, which is min(2 x 2, 3).
TEST_F(InkSettingTest, WhiteEnhanceAndAntiBlurFollowTheHighlight) {
  store("ZeHighlight", "7");
  store("ZeWEnhance", "3.5");
  store("ZeAntiblur", "3");
  auto panel = showPanel<dialog::QVInkSetting>();
  EXPECT_EQ(working(*panel, "ZeWEnhance"), "2.000000");
  EXPECT_EQ(working(*panel, "ZeAntiblur"), "3");  // min(2 x 2, 3)
  EXPECT_EQ(slider(*panel, "sliderWEnhance").value(), 2);

  // Anti-blur drops to min(1 x 2, 3) = 2, and its slider follows.
  moveSlider(*panel, "sliderWEnhance", 1);
  EXPECT_EQ(working(*panel, "ZeWEnhance"), "1");
  EXPECT_EQ(working(*panel, "ZeAntiblur"), "2");
  EXPECT_EQ(slider(*panel, "sliderAntiblur").value(), 2);
  moveSlider(*panel, "sliderWEnhance", 1.5);
  EXPECT_EQ(working(*panel, "ZeWEnhance"), "1.5");
  // Nothing reached the stores before the panel hides.
  EXPECT_TRUE(host_.changes.empty());
  // The stores are written only here: the host's PPD and the print setting both get "1.5".
  panel->shouldHide();
  EXPECT_EQ(host_.choice("ZeWEnhance"), "1.5");
  EXPECT_EQ(host_.settings.at("com.vantor.qvr7m.settings.P7P_rWEnhance"), "1.5");
}

// Whichever way material black is set, the mask goes to 3 even after its slider was moved to 1,
// and ZeMaterialBlack reads "True" or "False".
TEST_F(InkSettingTest, MaterialBlackSetsMaskThree) {
  store("ZeMask", "5");
  auto panel = showPanel<dialog::QVInkSetting>();
  for (bool on : {true, false}) {
    moveSlider(*panel, "sliderMask", 1);
    setCheckBox(*panel, "checkMaterialBlack", on);
    EXPECT_EQ(working(*panel, "ZeMask"), "3") << on;
    EXPECT_EQ(slider(*panel, "sliderMask").value(), 3) << on;
    EXPECT_EQ(working(*panel, "ZeMaterialBlack"), on ? "True" : "False");
  }
  // The check box title is "Material Black" followed by the localized BLACKONLY text.
  EXPECT_EQ(button(*panel, "checkMaterialBlack").title(), "Material Black" + panel->localizedString("BLACKONLY"));
}

// The figures of the option functions for garment jobs, as the panel shows
// them after its own normalisation.
TEST_F(InkSettingTest, EstimatesShowTheOptionFunctionsFigures) {
  // Each case holds stored PPD choices, the SetupMode written to the driver plist, and the
  // expected whiteness and print-time texts.
  struct Case {
    std::vector<std::pair<std::string, std::string>> stored;
    int setupMode;
    const char* whiteness;
    const char* printTime;
  };
  // The two WhiteOnly 12HQdpi cases differ only in setupMode, 0 versus 4, and give "x 1.4" versus
  // "x 1.5", so setup mode feeds the print-time estimate.
  const std::vector<Case> cases = {
      {{{"ZeInk", "ColorOnly"}, {"ZeResolution", "1212dpi"}}, 0, "0", "x 1"},
      {{{"ZeHighlight", "9"}, {"ZeWEnhance", "0"}}, 0, "600", "x 1.5"},
      {{{"ZeHighlight", "9"}, {"ZeWEnhance", "0"}, {"ZePause", "True"}}, 0, "600", "x 2.5"},
      {{{"ZeHighlight", "9"}, {"ZeWEnhance", "0"}, {"ZeMultiplePass", "True"}}, 0, "600", "x 2"},
      {{{"ZeInk", "WhiteOnly"}, {"ZeResolution", "12HQdpi"}, {"ZeHighlight", "5"}}, 0, "400", "x 1.4"},
      {{{"ZeInk", "WhiteOnly"}, {"ZeResolution", "12HQdpi"}, {"ZeHighlight", "5"}}, 4, "400", "x 1.5"},
      {{{"ZeResolution", "1209dpi"}, {"ZeHighlight", "3"}, {"ZeFinishing", "3"}}, 0, "300", "x 1.25"},
  };
  for (const Case& c : cases) {
    // A fresh host per case keeps earlier cases' choices out. The driver folder is made before the
    // panel, so the option functions see this case's SetupMode; it is removed at the end of the
    // iteration.
    host_ = FakeHost(projectPpd());
    for (const auto& [key, value] : c.stored) store(key, value);
    ScopedDriverFolder driver(c.setupMode);
    auto panel = showPanel<dialog::QVInkSetting>();
    // The failing case is labelled by its last stored pair.
    const std::string label = c.stored.back().first + "=" + c.stored.back().second;
    EXPECT_EQ(working(*panel, "ZeWhiteness"), c.whiteness) << label;
    EXPECT_EQ(working(*panel, "ZePrintTime"), c.printTime) << label;
    EXPECT_EQ(textField(*panel, "textWhiteness").text(), c.whiteness) << label;
    EXPECT_EQ(textField(*panel, "textPrintTime").text(), c.printTime) << label;
  }
}

// An unknown ink set or resolution leaves both estimates, and the print-time text field, empty.
TEST_F(InkSettingTest, UnknownInkSetOrResolutionGivesEmptyEstimates) {
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"ZeInk", "Purple"}, {"ZeResolution", "2424dpi"}}) {
    host_ = FakeHost(projectPpd());
    store(key, value);
    auto panel = showPanel<dialog::QVInkSetting>();
    EXPECT_EQ(working(*panel, "ZeWhiteness"), "") << value;
    EXPECT_EQ(working(*panel, "ZePrintTime"), "") << value;
    EXPECT_EQ(textField(*panel, "textPrintTime").text(), "") << value;
  }
}

// WhiteOnly hides the colour-only controls and their summary entries but keeps Whiteness.
TEST_F(InkSettingTest, WhatEachInkSetShows) {
  const std::vector<std::string> whiteOnlyHidden = {"sliderInkVolume",    "sliderDoublePrint", "sliderWEnhance",
                                                    "labelAntiblur",      "checkPause",        "sliderPause",
                                                    "checkMaterialBlack", "checkMultiplePass"};
  store("ZeInk", "WhiteOnly");
  auto panel = showPanel<dialog::QVInkSetting>();
  for (const std::string& outlet : whiteOnlyHidden) EXPECT_TRUE(control(*panel, outlet)->isHidden()) << outlet;
  for (const char* outlet : {"sliderHighlight", "textWhiteness", "checkDivide", "sliderMask"}) {
    EXPECT_FALSE(control(*panel, outlet)->isHidden()) << outlet;
  }
  const auto summary = panel->summaryInfo();
  for (const char* title : {"Ink Volume", "White Enhance", "Pause", "Multiple Pass"}) {
    EXPECT_FALSE(summary.entries.contains(title)) << title;
  }
  EXPECT_TRUE(summary.entries.contains("Whiteness"));

  store("ZeInk", "ColorOnly");
  store("ZeResolution", "1209dpi");
  // Calling willShow again on the same panel re-reads the new stored choices. ColorOnly at 1209dpi
  // then hides the white controls and disables double print and multiple pass.
  panel->willShow();
  for (const char* outlet : {"sliderHighlight", "textPrintTime", "checkDivide", "sliderPause"}) {
    EXPECT_TRUE(control(*panel, outlet)->isHidden()) << outlet;
  }
  EXPECT_FALSE(control(*panel, "sliderInkVolume")->isHidden());
  EXPECT_FALSE(control(*panel, "checkMultiplePass")->isHidden());
  // Double print and multiple pass need 1200 x 1200.
  EXPECT_FALSE(control(*panel, "sliderDoublePrint")->isEnabled());
  EXPECT_FALSE(control(*panel, "checkMultiplePass")->isEnabled());
  EXPECT_EQ(panel->summaryInfo().summaryDisplayOrder,
            (std::vector<std::string>{"Ink Volume", "Double Print", "Multiple Pass"}));
}

// On a default panel, anti-blur stays disabled while white enhance is 0 and is enabled at 0.5. The
// pause slider and its label follow the pause check box.
TEST_F(InkSettingTest, SpansAndAntiBlurEnabledByWhatTheyDependOn) {
  auto panel = showPanel<dialog::QVInkSetting>();
  EXPECT_FALSE(slider(*panel, "sliderAntiblur").isEnabled());  // white enhance 0
  EXPECT_FALSE(slider(*panel, "sliderDivide").isEnabled());
  moveSlider(*panel, "sliderWEnhance", 0.5);
  EXPECT_TRUE(slider(*panel, "sliderAntiblur").isEnabled());
  setCheckBox(*panel, "checkPause", true);
  EXPECT_TRUE(slider(*panel, "sliderPause").isEnabled());
  EXPECT_TRUE(control(*panel, "labelPause")->isEnabled());
}

// Out-of-range stored texts are held to range. Highlight 1e300 becomes 9, nan white enhance
// becomes 0, -7 ink volume becomes 1, and the oversized anti-blur setting becomes 0. The option()
// record carries the same held values.
TEST_F(InkSettingTest, OutOfRangeStoredValuesAreHeld) {
  store("ZeHighlight", "1e300");
  store("ZeWEnhance", "nan");
  store("ZeVolumeInk", "-7");
  host_.settings["com.vantor.qvr7m.settings.P7P_Antiblur"] = "99999999999999999999999";
  auto panel = showPanel<dialog::QVInkSetting>();
  // Kept as shown: the slider's top, then the limit of 1212 without divide.
  EXPECT_EQ(working(*panel, "ZeHighlight"), "9");
  EXPECT_EQ(working(*panel, "ZeAntiblur"), "0");
  EXPECT_EQ(working(*panel, "ZeVolumeInk"), "1");
  EXPECT_EQ(slider(*panel, "sliderInkVolume").value(), 1);
  EXPECT_EQ(slider(*panel, "sliderHighlight").value(), 9);
  const _QVR7M_OPTION record = panel->option();
  EXPECT_EQ(record.highlight, 9);
  EXPECT_EQ(record.whiteEnhance, 0);
  EXPECT_EQ(record.inkVolume, 1);
  EXPECT_EQ(record.antiBlur, 0);
}

}  // namespace
}  // namespace qvr::test
