// Layout descriptions of the main, ink, advanced and machine panels.
#include "dialog/core/panel_layouts.h"

#include <array>

namespace qvr::dialog {
namespace {

using K = ControlKind;

ControlSpec label(std::string_view outlet) {
  return {.outlet = outlet, .kind = K::kTextField};
}
ControlSpec valueField(std::string_view outlet, std::string_view key) {
  return {.outlet = outlet, .kind = K::kTextField, .binding = key};
}
ControlSpec slider(std::string_view outlet, std::string_view key, double minimum, double maximum, double step = 1) {
  const int ticks = static_cast<int>((maximum - minimum) / step) + 1;
  return {.outlet = outlet,
          .kind = K::kSlider,
          .binding = key,
          .minimum = minimum,
          .maximum = maximum,
          .step = step,
          .tickMarks = ticks};
}
ControlSpec checkBox(std::string_view outlet) {
  return {.outlet = outlet, .kind = K::kButton, .checkBox = true};
}
ControlSpec popUp(std::string_view outlet) {
  return {.outlet = outlet, .kind = K::kPopUpMenu};
}
ControlSpec matrix(std::string_view outlet, std::vector<int> tags, int columns) {
  return {.outlet = outlet, .kind = K::kMatrix, .cellTags = std::move(tags), .columns = columns};
}

// A slider with its label and value field, named <label|slider|text><name>.
void addSliderRow(std::vector<ControlSpec>& out, std::string_view labelName, std::string_view sliderName,
                  std::string_view fieldName, std::string_view key, double minimum, double maximum, double step = 1) {
  out.push_back(label(labelName));
  out.push_back(slider(sliderName, key, minimum, maximum, step));
  out.push_back(valueField(fieldName, key));
}

PanelDescription mainPanel() {
  PanelDescription p{"QVMainSetting", {}};
  auto& c = p.controls;
  c.push_back(label("labelPlatenHeight"));
  c.push_back(popUp("popupPlatenHeight"));
  c.push_back(label("labelInk"));
  c.push_back(popUp("popupInk"));
  addSliderRow(c, "labelFinishing", "sliderFinishing", "textFinishing", "ZeFinishing", 0, 3);
  // The eco-mode row, labelled by its option's PPD text. "Mode" and "Color"
  // would label nothing on this panel: they are left out.
  c.push_back(label("labelWhite"));
  c.push_back(matrix("matrixWhite", {0, 1}, 2));
  c.push_back(label("labelResolution"));
  // Cells take the PPD's resolution choices in order: 0606, 1212, 1209,
  // 1206, 12HQ. Tag 4 marks the cell that needs white ink, tag 1 the
  // fall-back; the tags give the main panel's highlight maxima (3: 1, 2: 3,
  // 4: 5, others 13), the option check's garment maxima.
  c.push_back(matrix("matrixResolution", {3, 1, 2, 3, 4}, 1));
  return p;
}

PanelDescription inkPanel() {
  PanelDescription p{"QVInkSetting", {}};
  auto& c = p.controls;
  addSliderRow(c, "labelInkVolume", "sliderInkVolume", "textInkVolume", "ZeVolumeInk", 1, 10);
  addSliderRow(c, "labelDoublePrint", "sliderDoublePrint", "textDoublePrint", "ZeDoublePrint", 0, 3);
  addSliderRow(c, "labelHighlight", "sliderHighlight", "textHighlight", "ZeHighlight", 1, 13);
  addSliderRow(c, "labelMask", "sliderMask", "textMask", "ZeMask", 1, 5);
  addSliderRow(c, "labelWEnhance", "sliderWEnhance", "textWEnhance", "ZeWEnhance", 0, 12, 0.5);
  addSliderRow(c, "labelAntiblur", "sliderAntiblur", "textAntiblur", "ZeAntiblur", 0, 3);
  c.push_back(label("labelPrintTime"));
  c.push_back(valueField("textPrintTime", "ZePrintTime"));
  c.push_back(label("labelWhiteness"));
  c.push_back(valueField("textWhiteness", "ZeWhiteness"));
  c.push_back(checkBox("checkDivide"));
  addSliderRow(c, "labelDivide", "sliderDivide", "textDivide", "ZeDivideSpan", 0, 60);
  c.push_back(checkBox("checkPause"));
  addSliderRow(c, "labelPause", "sliderPause", "textPause", "ZePauseSpan", 0, 60);
  c.push_back(checkBox("checkMaterialBlack"));
  c.push_back(checkBox("checkMultiplePass"));
  return p;
}

PanelDescription advancedPanel() {
  PanelDescription p{"QVAdvancedSetting", {}};
  auto& c = p.controls;
  c.push_back(checkBox("checkTransparent"));
  c.push_back({.outlet = "colorTransparent", .kind = K::kColourWell, .binding = "ZeTransparent"});
  addSliderRow(c, "labelTolerance", "sliderTolerance", "textTolerance", "ZeTolerance", 0, 50);
  // The minimum-white slider's range is set by the matrix column (normal up
  // to 2, special up to 6); its layout minimum 0 stays only when SetupMode
  // allows a minimum white of 0.
  c.push_back(matrix("matrixMinWhite", {0, 1}, 2));
  addSliderRow(c, "labelMinWhite", "sliderMinWhite", "textMinWhite", "ZeMinWhite", 0, 6);
  addSliderRow(c, "labelChoke", "sliderChoke", "textChoke", "ZeChoke", 0, 10);
  addSliderRow(c, "labelSaturation", "sliderSaturation", "textSaturation", "ZeSaturation", 0, 40);
  addSliderRow(c, "labelBrightness", "sliderBrightness", "textBrightness", "ZeBrightness", 0, 40);
  addSliderRow(c, "labelContrast", "sliderContrast", "textContrast", "ZeContrast", 0, 40);
  return p;
}

PanelDescription machinePanel() {
  PanelDescription p{"QVMachineSetting", {}};
  auto& c = p.controls;
  addSliderRow(c, "labelCyan", "sliderCyan", "textCyan", "ZeCyanBalance", -5, 5);
  addSliderRow(c, "labelMagenta", "sliderMagenta", "textMagenta", "ZeMagentaBalance", -5, 5);
  addSliderRow(c, "labelYellow", "sliderYellow", "textYellow", "ZeYellowBalance", -5, 5);
  addSliderRow(c, "labelBlack", "sliderBlack", "textBlack", "ZeBlackBalance", -5, 5);
  c.push_back(checkBox("checkUniDirection"));
  return p;
}

}  // namespace

const PanelDescription* panelDescription(std::string_view name) {
  static const std::array<PanelDescription, 4> kPanels = {mainPanel(), inkPanel(), advancedPanel(), machinePanel()};
  for (const PanelDescription& panel : kPanels) {
    if (panel.name == name) return &panel;
  }
  return nullptr;
}

}  // namespace qvr::dialog
