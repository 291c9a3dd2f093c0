// The panels' base: converters, stores, key filtering, summary, plug-in.
#include <algorithm>
#include <climits>

#include "dialog/core/advanced_setting.h"
#include "dialog/core/ink_setting.h"
#include "dialog/core/machine_setting.h"
#include "dialog/core/main_setting.h"
#include "dialog/core/pde_plugin.h"
#include "dialog/core/text_numbers.h"
#include "dialog_fixture.h"

namespace qvr::test {
namespace {

using dialog::PDEBaseView;

TEST(Converters, ColoursAsDecimalAndHexadecimal) {
  // Each component is scaled to 0..255 and placed with red in the low byte, green in the middle
  // and blue in the high byte, so {1, 1, 1} gives 16777215.
  EXPECT_EQ(PDEBaseView::stringFromColor({1, 0, 0}), "255");
  EXPECT_EQ(PDEBaseView::stringFromColor({1, 1, 1}), "16777215");
  EXPECT_EQ(PDEBaseView::stringFromColor({0, 0, 1}), "16711680");
  // Components are rounded by adding 0.5; out-of-range ones are held to 0..1.
  EXPECT_EQ(PDEBaseView::stringFromColor({0.5, 2.0, -1}), "65408");
  EXPECT_EQ(PDEBaseView::hexcolorFomrString("16777215"), "FFFFFF");
  // The hexadecimal text puts red first, so the decimal 255 reads FF0000.
  EXPECT_EQ(PDEBaseView::hexcolorFomrString("255"), "FF0000");
  // Text that is no number gives black.
  EXPECT_EQ(PDEBaseView::hexcolorFomrString("not a colour"), "000000");
  // A colour text is taken to its low 24 bits.
  EXPECT_EQ(PDEBaseView::hexcolorFomrString("-1"), "FFFFFF");
  // 16777471 is 0x10000FF; its low 24 bits, 0xFF, give red.
  EXPECT_EQ(PDEBaseView::hexcolorFomrString("16777471"), "FF0000");
  // 65280 is 0xFF00, which is pure green.
  EXPECT_EQ(PDEBaseView::colorFromString("65280"), (dialog::Colour{0, 1, 0}));
}

TEST(Converters, TrueAndFalseTexts) {
  struct Case {
    const char* text;
    bool isTrue;
    bool isFalse;
  };
  // The true and false words count in any letter case. "0", "1" and the empty text are neither,
  // and booleanFromString agrees with isTrueFromString in every case.
  for (const Case& c :
       {Case{"yes", true, false}, Case{"ON", true, false}, Case{"true", true, false}, Case{"True", true, false},
        Case{"off", false, true}, Case{"NO", false, true}, Case{"False", false, true}, Case{"0", false, false},
        Case{"", false, false}, Case{"1", false, false}}) {
    EXPECT_EQ(PDEBaseView::isTrueFromString(c.text), c.isTrue) << c.text;
    EXPECT_EQ(PDEBaseView::booleanFromString(c.text), c.isTrue) << c.text;
    EXPECT_EQ(PDEBaseView::isFalseFromString(c.text), c.isFalse) << c.text;
  }
  EXPECT_EQ(PDEBaseView::stringFromBoolean(true), "True");
  EXPECT_EQ(PDEBaseView::stringFromBoolean(false), "False");
}

TEST(Converters, ChoicePositionsAndMirrorKeys) {
  // Ink and resolution names map to their choice positions, case-sensitively: the lowercase name
  // finds nothing.
  EXPECT_EQ(PDEBaseView::inkFromString("WhiteColor"), 2);
  EXPECT_EQ(PDEBaseView::inkFromString("BlackOnly"), 3);
  EXPECT_EQ(PDEBaseView::inkFromString("whitecolor"), dialog::kNotFound);
  EXPECT_EQ(PDEBaseView::resolutionFromString("12HQdpi"), 4);
  EXPECT_EQ(PDEBaseView::resolutionFromString("1212api"), dialog::kNotFound);
  // The mirror key is the print-settings key behind the settings domain prefix; an empty key has
  // no mirror.
  EXPECT_EQ(PDEBaseView::cfstrFromPMKey("P7P_Highlight"), "com.vantor.qvr7m.settings.P7P_Highlight");
  EXPECT_EQ(PDEBaseView::cfstrFromPMKey(""), std::nullopt);
}

TEST(TextNumbers, ReadAsTheFilterReads) {
  struct Case {
    const char* text;
    long long integer;
    double number;
  };
  // leadingInteger skips blanks, takes a sign and decimal digits, stops at a point or letter,
  // gives 0 without digits and holds overflow at LLONG_MAX. leadingNumber also reads fractions,
  // exponents and "0x10" as 16, gives 0 for "nan" and holds results to plus or minus 1e9, as
  // "inf", "-1e999" and the 20-digit text show.
  for (const Case& c : {Case{"12", 12, 12}, Case{" 7abc", 7, 7}, Case{"+3", 3, 3}, Case{"-4.5", -4, -4.5},
                        Case{"1.5", 1, 1.5}, Case{"abc", 0, 0}, Case{"", 0, 0}, Case{"nan", 0, 0}, Case{"inf", 0, 1e9},
                        Case{"-1e999", -1, -1e9}, Case{"0x10", 0, 16}, Case{"99999999999999999999", LLONG_MAX, 1e9}}) {
    EXPECT_EQ(dialog::leadingInteger(c.text), c.integer) << c.text;
    EXPECT_EQ(dialog::leadingNumber(c.text), c.number) << c.text;
  }
  EXPECT_EQ(dialog::formatGeneral(1.5), "1.5");
  EXPECT_EQ(dialog::formatGeneral(12), "12");
  // The second argument gives the digits after the point; the third pads on the left to that
  // width, so "  1.0" is five characters, and "1.25" already fills four.
  EXPECT_EQ(dialog::formatFixed(2, 6), "2.000000");
  EXPECT_EQ(dialog::formatFixed(1.25, 2, 4), "1.25");
  EXPECT_EQ(dialog::formatFixed(1, 1, 5), "  1.0");
  // Integers and fractions alike are held to 0..255.
  EXPECT_EQ(dialog::clampToByte(300LL), 255);
  EXPECT_EQ(dialog::clampToByte(-2.5), 0);
}

class BaseViewTest : public PanelTest {};

TEST_F(BaseViewTest, PluginGivesTheFourPanelsInOrder) {
  // The panels come in the order Main, Ink, Advanced, Machine, and each panel kind is the fixed
  // pde prefix followed by the class name.
  dialog::QVR7m_PDEPlugin plugin(services());
  EXPECT_TRUE(plugin.initWithBundle());
  const auto panels = plugin.PDEPanelsForType(dialog::kPanelTypeGeneral, &host_);
  ASSERT_EQ(panels.size(), 4u);
  const std::vector<std::pair<std::string, std::string>> expected = {{"QVMainSetting", "Main"},
                                                                     {"QVInkSetting", "Ink"},
                                                                     {"QVAdvancedSetting", "Advanced"},
                                                                     {"QVMachineSetting", "Machine"}};
  for (std::size_t i = 0; i < panels.size(); ++i) {
    EXPECT_EQ(panels[i]->thePDEName(), expected[i].first);
    EXPECT_EQ(panels[i]->panelName(), expected[i].second);
    EXPECT_EQ(panels[i]->panelKind(), "com.vantor.qvr7m.pde." + expected[i].first);
  }
  // A panel type other than the general one gives no panels, and so does a host with answers set
  // to false.
  EXPECT_TRUE(plugin.PDEPanelsForType("00000000-0000-0000-0000-000000000000", &host_).empty());
  host_.answers = false;
  EXPECT_TRUE(plugin.PDEPanelsForType(dialog::kPanelTypeGeneral, &host_).empty());
}

TEST_F(BaseViewTest, EveryPanelKeyIsAnOptionOfTheProjectPpd) {
  dialog::QVR7m_PDEPlugin plugin(services());
  const auto panels = plugin.PDEPanelsForType(dialog::kPanelTypeGeneral, &host_);
  ASSERT_EQ(panels.size(), 4u);
  // Against the full project PPD, Main, Ink, Advanced and Machine list 5, 14, 7 and 5 keys.
  const std::vector<std::size_t> keyCounts = {5, 14, 7, 5};
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const auto keys = panels[i]->supportedPPDOptionKeys();
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(keys->size(), keyCounts[i]) << panels[i]->thePDEName();
  }
}

TEST_F(BaseViewTest, AKeyThePpdLacksIsNeverFilledReadOrWritten) {
  // Copies the project PPD with every option except ZeChoke.
  dialog::PpdModel withoutChoke;
  for (const auto& option : host_.ppd().options()) {
    if (option.keyword != "ZeChoke") withoutChoke.addOption(option);
  }
  host_.ppd() = withoutChoke;
  // A mirror value for choke is present, yet the panel must neither read nor overwrite it while
  // the PPD lacks the key.
  host_.settings["com.vantor.qvr7m.settings.P7P_Choke"] = "4";
  auto panel = showPanel<dialog::QVAdvancedSetting>();
  const auto keys = panel->supportedPPDOptionKeys();
  EXPECT_EQ(std::count(keys->begin(), keys->end(), "ZeChoke"), 0);
  EXPECT_EQ(working(*panel, "ZeChoke"), "<none>");
  EXPECT_EQ(textField(*panel, "labelChoke").text(), "");
  EXPECT_TRUE(slider(*panel, "sliderChoke").isHidden());
  // A saturation change followed by a notification from the choke slider still leaves choke
  // without a value.
  moveSlider(*panel, "sliderSaturation", 30);
  panel->PPDOptionKeyValueDidChange(&slider(*panel, "sliderChoke"));
  EXPECT_EQ(working(*panel, "ZeChoke"), "<none>");
  EXPECT_TRUE(panel->saveValuesAndReturnError());
  // Saving writes the saturation choice but no choke choice, and the mirror value stays at 4.
  for (const auto& [key, value] : host_.changes) EXPECT_NE(key, "ZeChoke");
  EXPECT_EQ(host_.choice("ZeSaturation"), "30");
  EXPECT_EQ(host_.settings["com.vantor.qvr7m.settings.P7P_Choke"], "4");
}

TEST_F(BaseViewTest, StoredValuesComeFromTheMirrorFirstThenThePpd) {
  auto panel = makePanel<dialog::QVInkSetting>();
  // The mirror's 7 wins over the PPD choice 5; with hasSettings off, only the PPD choice remains.
  store("ZeHighlight", "5");
  host_.settings["com.vantor.qvr7m.settings.P7P_Highlight"] = "7";
  EXPECT_EQ(panel->getSetting("ZeHighlight"), "7");
  host_.hasSettings = false;
  EXPECT_EQ(panel->getSetting("ZeHighlight"), "5");
  // A marked "None" reads as the empty text, as a default "None" does.
  EXPECT_EQ(panel->getSetting("ZeWhiteness"), "");
  store("ZeWhiteness", "None");
  EXPECT_EQ(panel->getSetting("ZeWhiteness"), "");
  // An option the PPD lacks gives no value at all, not the empty text.
  EXPECT_EQ(panel->getSetting("ZeNoSuchOption"), std::nullopt);

  // Keys without a print-settings name live in the PPD choices only.
  host_.hasSettings = true;
  // ZeMask has a mirror key and ZeDivide has none. The settings then hold the earlier
  // P7P_Highlight and the new P7P_Mask, two entries, while both choices go into the PPD.
  panel->setSetting("3", "ZeMask");
  panel->setSetting("True", "ZeDivide");
  EXPECT_EQ(host_.settings["com.vantor.qvr7m.settings.P7P_Mask"], "3");
  EXPECT_EQ(host_.settings.size(), 2u);
  EXPECT_EQ(host_.choice("ZeMask"), "3");
  EXPECT_EQ(host_.choice("ZeDivide"), "True");
}

TEST_F(BaseViewTest, SummaryShowsChoiceTextsOnOffOrTheValue) {
  auto panel = makePanel<dialog::QVMainSetting>();
  store("ZeFinishing", "0");
  store("ZeEcoMode", "yes");
  store("ZePlatenHeight", "Z");
  // Titles follow the panel's order. Each value is its PPD choice text, or "On" or "Off" for a
  // true or false text.
  const dialog::SummaryInfo summary = panel->summaryInfo();
  const std::vector<std::string> order = {"Platen Height", "Ink", "Finishing", "Eco Mode", "Resolution"};
  EXPECT_EQ(summary.summaryDisplayOrder, order);
  EXPECT_EQ(summary.entries.at("Platen Height"), "Z");
  EXPECT_EQ(summary.entries.at("Ink"), "White and Color");
  EXPECT_EQ(summary.entries.at("Finishing"), "Off");  // "0": neither true nor false, its choice text
  EXPECT_EQ(summary.entries.at("Eco Mode"), "On");
  EXPECT_EQ(summary.entries.at("Resolution"), "1200 x 1200 dpi");
}

TEST_F(BaseViewTest, NothingIsCapturedOrStoredBeforeTheLayoutIsLoaded) {
  // The panel is initialised, but panelView is never called, so no layout is loaded.
  auto panel = std::make_unique<dialog::QVInkSetting>(services());
  ASSERT_TRUE(panel->initWithCallback(&host_));
  store("ZeHighlight", "12");
  const auto summary = panel->summaryInfo();
  // The stored 12 shows as 9, yet nothing can be captured or stored before the layout exists.
  EXPECT_EQ(summary.entries.at("Highlight"), "9");  // the working value is limited
  EXPECT_FALSE(panel->captureControl("ZeHighlight").has_value());
  EXPECT_TRUE(host_.changes.empty());
  EXPECT_TRUE(host_.settings.empty());
}

TEST_F(BaseViewTest, PrintVeto) {
  auto panel = makePanel<dialog::QVMainSetting>();
  EXPECT_TRUE(panel->shouldPrint());

  // A paper size of 16x21 and a missing paper are both refused with the page-size alert, whose
  // message is the localized text rather than the key.
  host_.paper = "16x21";
  EXPECT_FALSE(panel->shouldPrint());
  host_.paper.reset();
  EXPECT_FALSE(panel->shouldPrint());
  ASSERT_EQ(alerts_.alerts.size(), 2u);
  EXPECT_EQ(alerts_.alerts[0].title, "Error");
  EXPECT_EQ(alerts_.alerts[0].message, panel->localizedString("ErrorPageSize"));
  EXPECT_NE(alerts_.alerts[0].message, "ErrorPageSize");

  host_.paper = "14x16";
  // A file-output queue needs the viewer among the running processes, and either listed name
  // passes. An unreadable process list refuses too, and that second refusal's alert names the
  // viewer.
  host_.printer = "QVR7m_FileOutput";
  alerts_.alerts.clear();
  EXPECT_FALSE(panel->shouldPrint());
  processes_.names = {"QVR-7m File Viewer"};
  EXPECT_TRUE(panel->shouldPrint());
  processes_.names = {"QVFileViewer"};
  EXPECT_TRUE(panel->shouldPrint());
  processes_.unreadable = true;
  EXPECT_FALSE(panel->shouldPrint());
  ASSERT_EQ(alerts_.alerts.size(), 2u);
  EXPECT_EQ(alerts_.alerts[1].message, panel->localizedString("ErrorFileViewer"));
}

TEST_F(BaseViewTest, WithoutAPageSizeOptionThePaperNameStands) {
  dialog::PpdModel withoutPageSize;
  for (const auto& option : host_.ppd().options()) {
    if (option.keyword != "PageSize") withoutPageSize.addOption(option);
  }
  host_.ppd() = withoutPageSize;
  // Without a PageSize option, the host's paper name comes back unchanged and any given paper
  // passes; a missing paper is still refused.
  auto panel = makePanel<dialog::QVMachineSetting>();
  host_.paper = "Letter";
  EXPECT_EQ(panel->getPageSize(), "Letter");
  EXPECT_TRUE(panel->shouldPrint());
  host_.paper.reset();
  EXPECT_FALSE(panel->shouldPrint());
}

TEST_F(BaseViewTest, HelpAndAlertFlags) {
  auto panel = makePanel<dialog::QVMachineSetting>();
  EXPECT_EQ(panel->helpAnchor(), "VnHelpAnchor");
  EXPECT_EQ(panel->helpBook(), "");
  EXPECT_FALSE(panel->registerHelp());
  EXPECT_TRUE(panel->shouldShowHelp());
  EXPECT_TRUE(panel->shouldShowAlert("dialog-test-flag"));
  // Ending the alert with true suppresses it for that flag; ending it with false brings it back.
  panel->alertDidEnd(1, true, "dialog-test-flag");
  EXPECT_FALSE(panel->shouldShowAlert("dialog-test-flag"));
  panel->alertDidEnd(1, false, "dialog-test-flag");
  EXPECT_TRUE(panel->shouldShowAlert("dialog-test-flag"));
}

TEST_F(BaseViewTest, ShowingAPanelStoresNothing) {
  // Loading and showing every panel's layout must write neither PPD choices nor mirror settings.
  for (auto& panel : dialog::QVR7m_PDEPlugin(services()).PDEPanelsForType(dialog::kPanelTypeGeneral, &host_)) {
    panel->panelView();
    panel->willShow();
  }
  EXPECT_TRUE(host_.changes.empty());
  EXPECT_TRUE(host_.settings.empty());
}

// Values stored from outside (lpoptions, another program) that a slider
// cannot show are brought into its range when read: shown, kept, printed and
// saved alike. Values within the range stay as stored.
TEST_F(BaseViewTest, StoredValuesOutsideTheirSlidersRangeAreBroughtIntoIt) {
  struct Case {
    const char* key;
    const char* stored;
    int setupMode;
    const char* kept;
  };
  // Choke 99 is held to 10, saturation -7 to 0 and tolerance 51.5 to 50, while contrast 40 stays.
  // For minimum white, "9" selects column 1 and is held to 6. "0" and "-3" select column 0 and are
  // held to 1 in mode 0, but mode 2's range starts at 0, so 0 stays.
  for (const Case& c :
       {Case{"ZeChoke", "99", 0, "10"}, Case{"ZeSaturation", "-7", 0, "0"}, Case{"ZeContrast", "40", 0, "40"},
        Case{"ZeTolerance", "51.5", 0, "50"},
        // Minimum white by the column its stored value selects.
        Case{"ZeMinWhite", "9", 0, "6"}, Case{"ZeMinWhite", "0", 0, "1"}, Case{"ZeMinWhite", "0", 2, "0"},
        Case{"ZeMinWhite", "-3", 0, "1"}, Case{"ZeWEnhance", "1.5", 0, "1.5"}, Case{"ZeDoublePrint", "9", 0, "3"},
        Case{"ZeCyanBalance", "-9", 0, "-5"}, Case{"ZeFinishing", "7", 0, "3"}}) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
    host_ = FakeHost(projectPpd());
    // WhiteColor is the ink set under which the advanced panel hides none of its listed controls,
    // as WhatEachInkSetShows expects.
    store("ZeInk", "WhiteColor");
    store("ZeResolution", "1212dpi");
    store(c.key, c.stored);
    setupMode_ = c.setupMode;
    auto panels = dialog::QVR7m_PDEPlugin(services()).PDEPanelsForType(dialog::kPanelTypeGeneral, &host_);
    for (auto& panel : panels) {
      const std::vector<std::string> keys = panel->supportedPPDOptionKeys().value_or(std::vector<std::string>{});
      // Only panels listing the key are checked. Each must hold the limited value in its working
      // store and on its slider, and shouldHide must write it as the choice.
      if (std::find(keys.begin(), keys.end(), c.key) == keys.end()) continue;
      panel->willShow();
      EXPECT_EQ(working(*panel, c.key), c.kept);
      const auto* ui = panel->determineUI(c.key);
      ASSERT_TRUE(ui && ui->kind() == dialog::ControlKind::kSlider);
      EXPECT_EQ(static_cast<const dialog::SliderControl*>(ui)->value(), dialog::leadingNumber(c.kept));
      EXPECT_TRUE(panel->shouldHide());
      EXPECT_EQ(host_.choice(c.key), c.kept);
    }
  }
}

TEST_F(BaseViewTest, ACheckCodeNamesItsOptionByThePpdTitle) {
  auto panel = makePanel<dialog::QVMainSetting>();
  // Check codes map to PPD option titles. -1102, which the filter's check gives for zero copies,
  // -1128 and 0 name no option.
  for (const auto& [code, title] : std::vector<std::pair<int, std::optional<std::string>>>{
           {-1118, "Choke"},
           {-1120, "Saturation"},
           {-1117, "Minimum White"},
           {-1105, "Platen"},
           {-1147, "White Enhance"},
           {-1133, "Black Balance"},
           {-1102, std::nullopt},
           {-1128, std::nullopt},
           {0, std::nullopt},
       }) {
    EXPECT_EQ(panel->refusedOptionTitle(code), title) << code;
  }
}

}  // namespace
}  // namespace qvr::test
