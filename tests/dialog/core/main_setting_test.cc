// Main panel: ink set against eco mode and the 12HQ cell, saving's limits.
#include "dialog/core/main_setting.h"

#include <cstring>

#include "dialog/core/ink_setting.h"
#include "dialog_fixture.h"
#include "qvr7m_option.h"

namespace qvr::test {
namespace {

class MainSettingTest : public PanelTest {};

// The resolution cells take the PPD's choices in order; their tags give the
// main panel's highlight maxima, which must be the option check's garment
// maxima (1212 with divide: the ink panel covers 1212 without).
TEST_F(MainSettingTest, ResolutionCellTagsPairWithTheChecksMaxima) {
  auto panel = showPanel<dialog::QVMainSetting>();
  dialog::MatrixControl& cells = matrix(*panel, "matrixResolution");
  // The tags do not follow cell order: 0606dpi and 1206dpi both carry tag 3, so two cells share
  // one highlight maximum.
  const std::vector<std::pair<int, std::string>> expected = {
      {3, "0606dpi"}, {1, "1212dpi"}, {2, "1209dpi"}, {3, "1206dpi"}, {4, "12HQdpi"}};
  ASSERT_EQ(cells.cellCount(), 5);
  for (int cell = 0; cell < 5; ++cell) {
    EXPECT_EQ(cells.cellTag(cell), expected[cell].first);
    EXPECT_EQ(cells.cellKeyword(cell), expected[cell].second);
    const int tag = cells.cellTag(cell);
    // The tag picks the maximum: 2 gives 3, 4 gives 5, 3 gives 1, and anything else (here tag 1,
    // 1212dpi) gives 13. For example, 1209dpi has tag 2, so highlight 3 must pass and 4 must fail.
    const int maximum = tag == 2 ? 3 : tag == 4 ? 5 : tag == 3 ? 1 : 13;
    _QVR7M_OPTION o;
    // Zeroing the whole struct keeps the fields not set below at zero for the check.
    std::memset(&o, 0, sizeof o);
    o.copies = 1;
    o.pageSize = 1;
    o.inkMode = 2;
    o.resolution = static_cast<uint8_t>(dialog::PDEBaseView::resolutionFromString(expected[cell].second));
    o.inkVolume = 10;
    o.mask = 3;
    o.minWhite = 1;
    o.divide = 1;
    o.highlight = static_cast<uint8_t>(maximum);
    // The check returns 0 at the maximum and -1108 one step above it, which pins each cell's
    // maximum to an exact boundary.
    EXPECT_EQ(QVR7m_CheckOption(1, o), 0) << expected[cell].second;
    o.highlight = static_cast<uint8_t>(maximum + 1);
    EXPECT_EQ(QVR7m_CheckOption(1, o), -1108) << expected[cell].second;
  }
  EXPECT_EQ(textField(*panel, "labelResolution").text(), "Resolution:");
}

TEST_F(MainSettingTest, TheEcoModeRowGoesByTheOptionsText) {
  auto panel = showPanel<dialog::QVMainSetting>();
  EXPECT_EQ(textField(*panel, "labelWhite").text(), "Eco Mode:");
  EXPECT_EQ(matrix(*panel, "matrixWhite").cellTitle(0), "On");
  // Nothing on the panel is left for "Mode" and "Color" to label.
  EXPECT_EQ(panel->panelView()->control("labelMode"), nullptr);
  EXPECT_EQ(panel->panelView()->control("labelColor"), nullptr);

  // A PPD without eco mode hides the row, its label included.
  dialog::PpdModel withoutEcoMode;
  // Every option except ZeEcoMode is copied into an empty model, so the second panel sees a PPD
  // with no eco-mode keyword.
  for (const auto& option : host_.ppd().options()) {
    if (option.keyword != "ZeEcoMode") withoutEcoMode.addOption(option);
  }
  host_.ppd() = withoutEcoMode;
  auto without = showPanel<dialog::QVMainSetting>();
  EXPECT_TRUE(control(*without, "labelWhite")->isHidden());
  EXPECT_TRUE(control(*without, "matrixWhite")->isHidden());
}

TEST_F(MainSettingTest, ColorOnlyMovesOffThe12HQCell) {
  store("ZeResolution", "12HQdpi");
  auto panel = showPanel<dialog::QVMainSetting>();
  dialog::MatrixControl& cells = matrix(*panel, "matrixResolution");
  // The stored 12HQdpi selects the cell tagged 4, and that cell starts enabled.
  EXPECT_EQ(cells.cellTag(cells.selectedCell()), 4);
  EXPECT_TRUE(cells.isCellEnabled(4));

  // Choosing ColorOnly moves the selection to the 1212dpi cell (tag 1) and disables the 12HQ cell.
  // The new resolution so far exists only as the panel's working value.
  choosePopUp(*panel, "popupInk", "ColorOnly");
  EXPECT_EQ(cells.cellTag(cells.selectedCell()), 1);
  EXPECT_EQ(working(*panel, "ZeResolution"), "1212dpi");
  EXPECT_FALSE(cells.isCellEnabled(4));
  // The new ink set reaches the host at once, before the panel hides.
  EXPECT_EQ(host_.choice("ZeInk"), "ColorOnly");
  // The host still holds 12HQdpi here; the changed resolution is sent only when shouldHide runs,
  // while the ink was sent as soon as it was picked.
  EXPECT_EQ(host_.choice("ZeResolution"), "12HQdpi");
  EXPECT_TRUE(panel->shouldHide());
  EXPECT_EQ(host_.choice("ZeResolution"), "1212dpi");
}

TEST_F(MainSettingTest, EcoModeOnlyWithWhiteAndColour) {
  auto panel = showPanel<dialog::QVMainSetting>();
  // Of these four ink sets, only WhiteColor enables the eco-mode matrix, its label and its summary
  // entry.
  for (const auto& [ink, enabled] : std::vector<std::pair<std::string, bool>>{
           {"WhiteOnly", false}, {"WhiteColor", true}, {"ColorOnly", false}, {"BlackOnly", false}}) {
    choosePopUp(*panel, "popupInk", ink);
    EXPECT_EQ(matrix(*panel, "matrixWhite").isEnabled(), enabled) << ink;
    EXPECT_EQ(control(*panel, "labelWhite")->isEnabled(), enabled) << ink;
    EXPECT_EQ(panel->summaryInfo().entries.contains("Eco Mode"), enabled) << ink;
  }
}

TEST_F(MainSettingTest, SavingHoldsTheWhiteSettingsToTheResolution) {
  // These stored values lie above what 1209dpi allows, so saving has to lower them.
  store("ZeHighlight", "7");
  store("ZeWEnhance", "2.5");
  store("ZeAntiblur", "2");
  auto panel = showPanel<dialog::QVMainSetting>();
  chooseCell(*panel, "matrixResolution", 2);  // 1209, tag 2: highlight up to 3
  EXPECT_TRUE(panel->saveValuesAndReturnError());
  // Highlight 7 is held to 1209dpi's maximum of 3. White enhance and antiblur are reset to zero,
  // with white enhance written with six decimals.
  EXPECT_EQ(host_.choice("ZeHighlight"), "3");
  EXPECT_EQ(host_.choice("ZeWEnhance"), "0.000000");
  EXPECT_EQ(host_.choice("ZeAntiblur"), "0");
  EXPECT_EQ(host_.choice("ZeResolution"), "1209dpi");
  // These keys have no print-settings name on this panel: PPD choices only.
  EXPECT_EQ(host_.settings.count("com.vantor.qvr7m.settings.P7P_Highlight"), 0u);
  // Finishing, unlike highlight, is mirrored to a print-settings key, written as "0".
  EXPECT_EQ(host_.settings.at("com.vantor.qvr7m.settings.P7P_Finishing"), "0");
}

TEST_F(MainSettingTest, SavingWithinTheLimitsChangesNoWhiteSetting) {
  // Highlight 3 and white enhance 0 are within 12HQdpi's limits (tag 4, highlight up to 5).
  store("ZeHighlight", "3");
  store("ZeWEnhance", "0");
  auto panel = showPanel<dialog::QVMainSetting>();
  chooseCell(*panel, "matrixResolution", 4);
  panel->saveValuesAndReturnError();
  // Any change to the three white keys would mean saving rewrote a value that was already in
  // range.
  for (const auto& [key, value] : host_.changes) {
    EXPECT_TRUE(key != "ZeHighlight" && key != "ZeWEnhance" && key != "ZeAntiblur") << key;
  }
}

TEST_F(MainSettingTest, AMatrixWithMoreCellsThanChoicesLeavesTheRestEmpty) {
  // The resolution option is cut to three choices and put back into a copied model, which then
  // replaces the host's PPD. The five-cell matrix therefore has only three choices to fill.
  dialog::PpdModel ppd = host_.ppd();
  dialog::PpdModel::Option resolution = *ppd.find("ZeResolution");
  resolution.choices.resize(3);
  ppd.addOption(resolution);
  host_.ppd() = ppd;
  auto panel = showPanel<dialog::QVMainSetting>();
  dialog::MatrixControl& cells = matrix(*panel, "matrixResolution");
  EXPECT_EQ(cells.cellKeyword(2), "1209dpi");
  // Cells 3 and 4 get no keyword at all, not an empty string.
  EXPECT_EQ(cells.cellKeyword(3), std::nullopt);
  cells.selectCell(4);
  // With an empty cell selected, the panel has no resolution to capture and returns nullopt.
  EXPECT_EQ(panel->captureControl("ZeResolution"), std::nullopt);
}

}  // namespace
}  // namespace qvr::test
