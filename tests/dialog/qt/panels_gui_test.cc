// The panels as widgets, driven with Qt Test's events, offscreen.
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QWidget>
#include <filesystem>

#include "dialog/core/advanced_setting.h"
#include "dialog/core/ink_setting.h"
#include "dialog/core/machine_setting.h"
#include "dialog/core/main_setting.h"
#include "dialog/core/pde_plugin.h"
#include "dialog/qt/widget_layout.h"
#include "dialog_fixture.h"
#include "tests/support/qt_application.h"

namespace qvr::test {
namespace {

class PanelsGuiTest : public PanelTest {
 protected:
  PanelsGuiTest() {
    ensureQtApplication();
    // With this loader, panels build real Qt widgets rather than the fixture's default controls.
    loader_ = &widgets_;
  }
  // Shows the panel as the host does: its widget bound, then willShow.
  template <typename Panel>
  std::unique_ptr<Panel> showWidgetPanel() {
    // The order matters: bind the widget, then call willShow, then show it, as the host does.
    auto panel = makePanel<Panel>();
    QWidget* widget = dialog::bindPanelWidget(*panel);
    EXPECT_NE(widget, nullptr);
    panel->willShow();
    widget->show();
    return panel;
  }
  template <typename W>
  static W* find(dialog::PDEBaseView& panel, const char* name) {
    // Only a WidgetLayout panel has a widget tree. For any other panel, or a missing name, the
    // result is null and the test fails.
    auto* layout = dynamic_cast<dialog::WidgetLayout*>(panel.panelView());
    W* widget = layout ? layout->widget()->findChild<W*>(name) : nullptr;
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Picks a pop-up item with the keyboard, as a user would.
  static void chooseWithKeys(QComboBox* combo, const std::string& keyword) {
    // Home goes to the first item, then Down moves at most count times until the item data
    // matches. The assert fails if the keyword is never reached.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < combo->count() && combo->currentData().toString().toStdString() != keyword; ++i) {
      QTest::keyClick(combo, Qt::Key_Down);
    }
    ASSERT_EQ(combo->currentData().toString().toStdString(), keyword);
  }
  dialog::WidgetLayoutLoader widgets_;
};

TEST_F(PanelsGuiTest, EveryPanelRendersEveryControl) {
  const std::string folder = std::string(QVR7M_BINARY_DIR) + "/test-grabs";
  std::filesystem::create_directories(folder);
  dialog::QVR7m_PDEPlugin plugin(services());
  // The plugin must supply four general panels, each bound and shown in turn.
  auto panels = plugin.PDEPanelsForType(dialog::kPanelTypeGeneral, &host_);
  ASSERT_EQ(panels.size(), 4u);
  for (auto& panel : panels) {
    QWidget* widget = dialog::bindPanelWidget(*panel);
    ASSERT_NE(widget, nullptr);
    panel->willShow();
    widget->show();
    // Every outlet in the panel's description needs a child widget with that object name.
    for (const dialog::ControlSpec& spec : dialog::panelDescription(panel->thePDEName())->controls) {
      EXPECT_NE(widget->findChild<QWidget*>(QString::fromUtf8(spec.outlet.data(), spec.outlet.size())), nullptr)
          << panel->thePDEName() << " " << spec.outlet;
    }
    // The offscreen grab must be wider than 100 pixels, and it is saved under test-grabs by panel
    // name.
    const QImage grab = widget->grab().toImage();
    EXPECT_GT(grab.width(), 100);
    EXPECT_TRUE(grab.save(QString::fromStdString(folder + "/" + panel->thePDEName() + ".png")));
  }
  EXPECT_TRUE(host_.changes.empty());  // showing a panel sends no PPD change
}

TEST_F(PanelsGuiTest, MainPanelInkSetThroughTheWidgets) {
  store("ZeResolution", "12HQdpi");
  auto panel = showWidgetPanel<dialog::QVMainSetting>();
  // Matrix cells are named matrixResolutionCellN; cell 4 is 12HQdpi and cell 1 is 1212dpi.
  auto* hq = find<QWidget>(*panel, "matrixResolutionCell4");
  auto* r1212 = find<QAbstractButton>(*panel, "matrixResolutionCell1");
  ASSERT_TRUE(hq && r1212);
  EXPECT_TRUE(static_cast<QAbstractButton*>(hq)->isChecked());
  chooseWithKeys(find<QComboBox>(*panel, "popupInk"), "ColorOnly");
  // Picking ColorOnly with the keys moves the selection to 1212 and disables 12HQ, and the ink
  // reaches the host straight away.
  EXPECT_TRUE(r1212->isChecked());
  EXPECT_FALSE(hq->isEnabled());
  EXPECT_EQ(host_.choice("ZeInk"), "ColorOnly");
  chooseWithKeys(find<QComboBox>(*panel, "popupInk"), "WhiteOnly");
  EXPECT_FALSE(find<QWidget>(*panel, "matrixWhite")->isEnabled());
  // WhiteOnly enables 12HQ again but disables the eco-mode matrix; WhiteColor then enables that
  // matrix again.
  EXPECT_TRUE(hq->isEnabled());
  chooseWithKeys(find<QComboBox>(*panel, "popupInk"), "WhiteColor");
  EXPECT_TRUE(find<QWidget>(*panel, "matrixWhite")->isEnabled());
}

TEST_F(PanelsGuiTest, InkPanelLimitsAndMaskThroughTheWidgets) {
  auto panel = showWidgetPanel<dialog::QVInkSetting>();  // 1212dpi, divide off
  auto* highlight = find<QSlider>(*panel, "sliderHighlight");
  // Dragged to 12 (positions count steps from the minimum 1).
  highlight->setSliderDown(true);
  highlight->setSliderPosition(11);
  highlight->setSliderDown(false);
  // 12 is held to 9, the limit at 1212dpi with divide off.
  EXPECT_EQ(working(*panel, "ZeHighlight"), "9");
  EXPECT_EQ(find<QLabel>(*panel, "textHighlight")->text(), "9");
  // The slider shows position 8, since positions count from 1: 9 - 1 = 8.
  EXPECT_EQ(highlight->value(), 8);
  // The keyboard's End goes to 13, held to 9 as well.
  QTest::keyClick(highlight, Qt::Key_End);
  EXPECT_EQ(highlight->value(), 8);

  // Ticking material black shows mask 3 and fills in the print-time text.
  QTest::mouseClick(find<QCheckBox>(*panel, "checkMaterialBlack"), Qt::LeftButton);
  EXPECT_EQ(find<QLabel>(*panel, "textMask")->text(), "3");
  EXPECT_FALSE(find<QLabel>(*panel, "textPrintTime")->text().isEmpty());
}

TEST_F(PanelsGuiTest, AdvancedPanelTransparentCheckBox) {
  // The transparent colour starts on, stored as 255.
  store("ZeTransparent", "255");
  auto panel = showWidgetPanel<dialog::QVAdvancedSetting>();
  auto* well = find<QPushButton>(*panel, "colorTransparent");
  EXPECT_TRUE(well->isEnabled());
  QTest::mouseClick(find<QCheckBox>(*panel, "checkTransparent"), Qt::LeftButton);
  // Unticking stores "False" and disables the colour well, the tolerance slider and its label.
  EXPECT_EQ(working(*panel, "ZeTransparent"), "False");
  EXPECT_FALSE(well->isEnabled());
  EXPECT_FALSE(find<QSlider>(*panel, "sliderTolerance")->isEnabled());
  EXPECT_FALSE(find<QLabel>(*panel, "labelTolerance")->isEnabled());
}

TEST_F(PanelsGuiTest, BlackOnlyLeavesOnlyTheBlackBalanceAndLabelsGrey) {
  store("ZeInk", "BlackOnly");
  auto panel = showWidgetPanel<dialog::QVMachineSetting>();
  for (const char* name : {"sliderCyan", "sliderMagenta", "sliderYellow"}) {
    EXPECT_FALSE(find<QSlider>(*panel, name)->isEnabled()) << name;
  }
  EXPECT_TRUE(find<QSlider>(*panel, "sliderBlack")->isEnabled());

  // A disabled label draws in the disabled text colour, lighter than text.
  const auto darkest = [](QWidget* w) {
    const QImage image = w->grab().toImage();
    int value = 255;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) value = std::min(value, qGray(image.pixel(x, y)));
    }
    return value;
  };
  QLabel* cyan = find<QLabel>(*panel, "labelCyan");
  QLabel* black = find<QLabel>(*panel, "labelBlack");
  EXPECT_FALSE(cyan->isEnabled());
  // The disabled text colour must differ from the active one, and the cyan label must render
  // lighter than the black label.
  EXPECT_NE(cyan->palette().color(QPalette::Disabled, QPalette::WindowText),
            cyan->palette().color(QPalette::Active, QPalette::WindowText));
  EXPECT_GT(darkest(cyan), darkest(black));
}

}  // namespace
}  // namespace qvr::test
