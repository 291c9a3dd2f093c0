// Machine panel: balances by ink set, uni-directional printing by resolution.
#include "dialog/core/machine_setting.h"

#include "dialog_fixture.h"

namespace qvr::test {
namespace {

// Each case below gets a fresh host and stores ZeInk and ZeResolution before the machine panel
// opens. The panel then sets its balance controls, uni-directional check box and summary from
// those two stored choices alone.
class MachineSettingTest : public PanelTest {};

// In each case row, the three flags say which controls must be enabled and summary gives the exact
// display order. For example, WhiteOnly at 1212dpi disables every balance and keeps only
// "Uni-Directional Printing" in the summary.
TEST_F(MachineSettingTest, BalancesAndUniDirectionByInkAndResolution) {
  struct Case {
    const char* ink;
    const char* resolution;
    bool colourBalances;
    bool black;
    bool uniDirection;
    std::vector<std::string> summary;
  };
  const std::vector<std::string> all = {"Cyan Balance", "Magenta Balance", "Yellow Balance", "Black Balance",
                                        "Uni-Directional Printing"};
  const std::vector<Case> cases = {
      {"WhiteColor", "1212dpi", true, true, true, all},
      {"BlackOnly", "12HQdpi", false, true, true, all},
      {"WhiteOnly", "1212dpi", false, false, true, {"Uni-Directional Printing"}},
      {"ColorOnly", "1209dpi", true, true, false, all},
  };
  for (const Case& c : cases) {
    // Resetting the host for each case keeps one case's stored choices from reaching the next
    // panel.
    host_ = FakeHost(projectPpd());
    store("ZeInk", c.ink);
    store("ZeResolution", c.resolution);
    auto panel = showPanel<dialog::QVMachineSetting>();
    // These names mix a slider, a label and a text field across cyan, magenta and yellow, so every
    // kind of control must follow the colour-balance flag.
    for (const char* outlet : {"sliderCyan", "labelMagenta", "textYellow"}) {
      EXPECT_EQ(control(*panel, outlet)->isEnabled(), c.colourBalances) << c.ink << " " << outlet;
    }
    for (const char* outlet : {"sliderBlack", "labelBlack", "textBlack"}) {
      EXPECT_EQ(control(*panel, outlet)->isEnabled(), c.black) << c.ink << " " << outlet;
    }
    // Only the 1209dpi case expects this check box to be disabled, so a failure names the
    // resolution rather than the ink.
    EXPECT_EQ(button(*panel, "checkUniDirection").isEnabled(), c.uniDirection) << c.resolution;
    // The summary does not follow the enabled flags: BlackOnly and ColorOnly keep all five entries
    // with some controls greyed, and only WhiteOnly drops the balances.
    EXPECT_EQ(panel->summaryInfo().summaryDisplayOrder, c.summary) << c.ink;
    // Disabled controls stay visible; they are greyed, never hidden.
    for (const char* outlet : {"sliderCyan", "checkUniDirection"}) EXPECT_FALSE(control(*panel, outlet)->isHidden());
  }
}

TEST_F(MachineSettingTest, BalancesAreStoredAndMirrored) {
  // The cyan balance is seeded only under its print-settings mirror key, so a slider at -2 shows
  // the panel reads its start value from there.
  host_.settings["com.vantor.qvr7m.settings.P7P_CyanBalance"] = "-2";
  auto panel = showPanel<dialog::QVMachineSetting>();
  EXPECT_EQ(slider(*panel, "sliderCyan").value(), -2);
  EXPECT_EQ(textField(*panel, "labelCyan").text(), "Cyan Balance:");
  EXPECT_EQ(button(*panel, "checkUniDirection").title(), "Uni-Directional Printing");
  moveSlider(*panel, "sliderBlack", 9);  // beyond the slider: held to 5
  setCheckBox(*panel, "checkUniDirection", true);
  EXPECT_TRUE(panel->saveValuesAndReturnError());
  // The clamped 5 is written both as the PPD choice and under the mirror key.
  EXPECT_EQ(host_.choice("ZeBlackBalance"), "5");
  EXPECT_EQ(host_.settings.at("com.vantor.qvr7m.settings.P7P_BlackBalance"), "5");
  // The cyan balance was never touched, yet saving still sends the mirror's -2 as its PPD choice.
  EXPECT_EQ(host_.choice("ZeCyanBalance"), "-2");
  // The check box is saved as the string "True".
  EXPECT_EQ(host_.choice("ZeUniDirection"), "True");
}

}  // namespace
}  // namespace qvr::test
