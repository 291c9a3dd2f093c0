// Stored texts do not depend on the process locale: a Qt process takes the
// user's, where a decimal comma would reach the filter.
#include "dialog/core/advanced_setting.h"
#include "dialog/core/ink_setting.h"
#include "dialog/core/machine_setting.h"
#include "dialog/core/main_setting.h"
#include "dialog_fixture.h"

namespace qvr::test {
namespace {

// Drives the main, ink, advanced and machine panels in turn, hiding each before the next so its
// values reach the stores. It then re-shows main and saves, and returns the PPD changes in order
// followed by the print settings.
class LocaleTest : public PanelTest {
 protected:
  // Runs the panels as a user would and returns every stored text.
  std::vector<std::pair<std::string, std::string>> storedTexts() {
    host_ = FakeHost(projectPpd());
    store("ZeTransparent", "False");
    auto main = showPanel<dialog::QVMainSetting>();
    choosePopUp(*main, "popupInk", "WhiteColor");
    chooseCell(*main, "matrixResolution", 4);
    moveSlider(*main, "sliderFinishing", 2);
    main->shouldHide();
    auto ink = showPanel<dialog::QVInkSetting>();
    moveSlider(*ink, "sliderHighlight", 3);
    moveSlider(*ink, "sliderWEnhance", 1.5);
    moveSlider(*ink, "sliderAntiblur", 2);
    ink->shouldHide();
    auto advanced = showPanel<dialog::QVAdvancedSetting>();
    // The colour is put in effectContent before the check box's action, which reads it from there.
    advanced->panelView()->effectContent().setValue("ZeTransparent", dialog::Colour{1, 0.5, 0});
    setCheckBox(*advanced, "checkTransparent", true);
    moveSlider(*advanced, "sliderSaturation", 25);
    advanced->shouldHide();
    auto machine = showPanel<dialog::QVMachineSetting>();
    moveSlider(*machine, "sliderCyan", -3);
    machine->shouldHide();
    main->willShow();
    main->saveValuesAndReturnError();
    auto texts = host_.changes;
    for (const auto& [key, value] : host_.settings) texts.emplace_back(key, value);
    return texts;
  }
};

TEST_F(LocaleTest, StoredTextsAreTheSameUnderADecimalCommaLocale) {
  // A few known texts are checked under the "C" locale first, so the later comparison rests on
  // expected values.
  const auto plain = storedTexts();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ZeWEnhance", "1.5"}, {"ZeFinishing", "2"}, {"ZeTransparent", "33023"}, {"ZePrintTime", "x 1.65"}};
  for (const auto& entry : expected) {
    EXPECT_NE(std::find(plain.begin(), plain.end(), entry), plain.end()) << entry.first << "=" << entry.second;
  }

  std::vector<std::pair<std::string, std::string>> german;
  {
    // The comma locale is scoped to this block, so it is reverted before the comparison; the
    // ASSERT ends the test when localedef is unavailable.
    ScopedCommaLocale comma;
    ASSERT_TRUE(comma.active()) << "localedef could not build de_DE.UTF-8";
    german = storedTexts();
  }
  // The whole sequences are compared, so key order and every text must match.
  EXPECT_EQ(german, plain);
}

}  // namespace
}  // namespace qvr::test
