// Advanced panel rules: the transparent colour as one value ("False" or a
// colour), the minimum white's two ranges, what each ink set shows.
#include "dialog/core/advanced_setting.h"

#include "dialog/core/text_numbers.h"

namespace qvr::dialog {
namespace {

// ZeTransparent has no control of its own: the check box and the colour
// well both act for it, and the panel reads and shows it itself.
const std::vector<KeyBinding> kBindings = {
    {"ZeTransparent", "", "checkTransparent"},
    {"ZeTolerance", "sliderTolerance", "labelTolerance", "textTolerance"},
    {"ZeMinWhite", "sliderMinWhite", "labelMinWhite", "textMinWhite"},
    {"ZeChoke", "sliderChoke", "labelChoke", "textChoke"},
    {"ZeSaturation", "sliderSaturation", "labelSaturation", "textSaturation"},
    {"ZeBrightness", "sliderBrightness", "labelBrightness", "textBrightness"},
    {"ZeContrast", "sliderContrast", "labelContrast", "textContrast"},
};

// Minimum-white ranges by matrix column: normal up to 2, special up to 6.
double maximumOfColumn(int column) {
  // Column 0, and -1 when no cell is selected, gives 2; every other column gives 6.
  return column < 1 ? 2.0 : 6.0;
}

// SetupMode bit 1 allows a minimum white of 0.
constexpr int kSetupMinWhiteZero = 0x2;

}  // namespace

QVAdvancedSetting::~QVAdvancedSetting() {
  // The colour panel is also closed in shouldHide, so it does not stay open past the view.
  closeColourPanel();
}

bool QVAdvancedSetting::initWithCallback(PdeHost* host) {
  // The name and bindings are set only when the base initialisation succeeds.
  if (!PDEBaseView::initWithCallback(host)) return false;
  setPDEName("QVAdvancedSetting");
  setKeyBindings(&kBindings);
  return true;
}

bool QVAdvancedSetting::shouldHide() {
  // Closed before the base decides, whatever that decision is.
  closeColourPanel();
  return PDEBaseView::shouldHide();
}

std::string QVAdvancedSetting::panelName() const {
  return localizedString("QVAdvancedSetting");
}

std::optional<std::string> QVAdvancedSetting::determineKey(const Control* control) const {
  // Both the check box and the colour well map to ZeTransparent, but only when the PPD has that
  // key; other outlets use the base bindings.
  if (control && hasKey("ZeTransparent") &&
      (control->outlet() == "checkTransparent" || control->outlet() == "colorTransparent")) {
    return "ZeTransparent";
  }
  return PDEBaseView::determineKey(control);
}

std::optional<std::string> QVAdvancedSetting::determinePMKey(std::string_view key) const {
  // Only ZeHighlight has its own print-settings name here; every other key keeps the base mapping.
  if (key == "ZeHighlight") return "P7P_Highlight";
  return PDEBaseView::determinePMKey(key);
}

SliderControl* QVAdvancedSetting::minWhiteSlider() const {
  Control* control = determineUI("ZeMinWhite");
  // Null when ZeMinWhite has no control or its control is not a slider, so callers skip the range
  // work.
  return control && control->kind() == ControlKind::kSlider ? static_cast<SliderControl*>(control) : nullptr;
}

MatrixControl* QVAdvancedSetting::minWhiteMatrix() const {
  Control* control = keyControl("matrixMinWhite", "ZeMinWhite");
  return control && control->kind() == ControlKind::kMatrix ? static_cast<MatrixControl*>(control) : nullptr;
}

void QVAdvancedSetting::setMinWhiteRange(int column) {
  SliderControl* slider = minWhiteSlider();
  if (!slider) return;
  slider->setMaxValue(maximumOfColumn(column));
  // One tick per whole step: a range of 0..2 gives 3 ticks, and 1..6 gives 6.
  slider->setTickMarks(static_cast<int>(slider->maxValue() - slider->minValue()) + 1);
}

void QVAdvancedSetting::initializeControls() {
  PDEBaseView::initializeControls();
  // The well and the range matrix act for keys the PPD may lack.
  if (Layout* layout = panelView()) {
    // Without the key, the well and the matrix would show controls for a setting the queue does
    // not have.
    if (!hasKey("ZeTransparent")) setHidden(layout->control("colorTransparent"), true);
    if (!hasKey("ZeMinWhite")) setHidden(layout->control("matrixMinWhite"), true);
  }
  // When no setupMode service is given, the mode is 0, so the slider minimum becomes 1.
  const int setupMode = services().setupMode ? services().setupMode() : 0;
  const bool minimumOne = (setupMode & kSetupMinWhiteZero) == 0;
  MatrixControl* matrix = minWhiteMatrix();
  if (matrix && matrix->cellCount() >= 2) {
    matrix->setCellTitle(0, localizedString("NORMAL"));
    matrix->setCellTitle(1, localizedString("SPECIAL"));
  }
  // A stored value below 3 selects the normal column and 3 or more the special one; for example, 4
  // selects column 1 with a range up to 6.
  const int column = boundedInteger(getSetting("ZeMinWhite").value_or("")) < 3 ? 0 : 1;
  if (matrix) matrix->selectCell(column);
  SliderControl* slider = minWhiteSlider();
  if (!slider) return;
  slider->setMaxValue(maximumOfColumn(column));
  if (minimumOne) slider->setMinValue(1.0);
  // Tick marks are counted after the minimum is set, so a range of 1..2 gets 2 ticks.
  slider->setTickMarks(static_cast<int>(slider->maxValue() - slider->minValue()) + 1);
}

void QVAdvancedSetting::updateControls() {
  PDEBaseView::updateControls();
  // Nothing is shown when the PPD lacks the key or the layout has no value store.
  if (!hasKey("ZeTransparent") || !effectContent()) return;
  const std::string stored = getSetting("ZeTransparent").value_or("");
  Control* check = determineLabel("ZeTransparent");
  const bool on = !isFalseFromString(stored);
  if (check && check->kind() == ControlKind::kButton) static_cast<ButtonControl*>(check)->setOn(on);
  // The colour goes into the store only when transparency is on; the store's observers show it in
  // the well at once.
  if (on) effectContent()->setValue("ZeTransparent", colorFromString(stored));
}

void QVAdvancedSetting::PPDOptionKeyValueDidChange(Control* control) {
  PDEBaseView::PPDOptionKeyValueDidChange(control);
  // Only changes of the check box or the well reach the code below.
  if (determineKey(control) != "ZeTransparent") return;
  Control* check = determineLabel("ZeTransparent");
  Control* well = keyControl("colorTransparent", "ZeTransparent");
  // When the box is off, or the well is missing or not a well, "false" is stored instead, so no
  // colour is kept in the value.
  const bool on = check && check->kind() == ControlKind::kButton && static_cast<ButtonControl*>(check)->isOn();
  if (on && well && well->kind() == ControlKind::kColourWell) {
    setWorkingValue("ZeTransparent", stringFromColor(static_cast<ColourWellControl*>(well)->colour()));
  } else {
    setWorkingValue("ZeTransparent", stringFromBoolean(false));
  }
  // Run again so that the well and tolerance enablement follow the new value.
  constrainControls();
}

void QVAdvancedSetting::selectMinWhite(Control* matrix) {
  SliderControl* slider = minWhiteSlider();
  if (!slider) return;
  // The value is first set to 1, which fits both ranges, and recorded through the change handler
  // from the slider before the range is changed.
  updateControl("1", "ZeMinWhite");
  PPDOptionKeyValueDidChange(slider);
  const int column =
      matrix && matrix->kind() == ControlKind::kMatrix ? static_cast<MatrixControl*>(matrix)->selectedCell() : 0;
  setMinWhiteRange(column);
}

void QVAdvancedSetting::resoreValues() {
  PDEBaseView::resoreValues();
  // Ink 1 has no colour, and inks 1 and 2 have white; constrainControls and summaryInfo rely on
  // these flags.
  const int ink = inkFromString(getSetting("ZeInk").value_or(""));
  bColor = ink != 1;
  bWhite = ink == 1 || ink == 2;
  bBlackTs = booleanFromString(getSetting("ZeMaterialBlack").value_or(""));
  bEcoMode = booleanFromString(getSetting("ZeEcoMode").value_or(""));
}

void QVAdvancedSetting::constrainControls() {
  PDEBaseView::constrainControls();
  // White settings need white ink, and minimum white and choke also need colour; for example, ink
  // 1 hides minimum white and choke but shows tolerance.
  const bool whiteAndColour = bWhite && bColor;
  setKeyHidden("ZeTransparent", !bWhite);
  setHidden(keyControl("colorTransparent", "ZeTransparent"), !bWhite);
  setKeyHidden("ZeTolerance", !bWhite);
  setKeyHidden("ZeMinWhite", !whiteAndColour);
  setHidden(minWhiteMatrix(), !whiteAndColour);
  setKeyHidden("ZeChoke", !whiteAndColour);

  // The colour well and tolerance are enabled only while the working value is not a false text.
  const bool transparentOn = !isFalseFromString(workingValue("ZeTransparent"));
  setEnabled(keyControl("colorTransparent", "ZeTransparent"), transparentOn);
  setKeyEnabled("ZeTolerance", transparentOn);
  // Material black disables minimum white and its range matrix.
  setKeyEnabled("ZeMinWhite", !bBlackTs);
  setEnabled(minWhiteMatrix(), !bBlackTs);
}

SummaryInfo QVAdvancedSetting::summaryInfo() {
  SummaryInfo summary = PDEBaseView::summaryInfo();
  const std::string transparent = workingValue("ZeTransparent");
  const auto transparentTitle = ppdTitle("ZeTransparent");
  // Only an enabled transparency adds its colour in hex to the summary.
  if (hasKey("ZeTransparent") && transparentTitle && !isFalseFromString(transparent)) {
    summary.entries[*transparentTitle] = hexcolorFomrString(transparent);
  }
  std::vector<const char*> removed;
  // The removed entries follow the same ink rules as constrainControls, so the summary lists no
  // setting the panel hides.
  if (!bWhite) {
    removed = {"ZeTransparent", "ZeTolerance", "ZeMinWhite", "ZeChoke"};
  } else if (!bColor) {
    removed = {"ZeMinWhite", "ZeChoke"};
  }
  for (const char* key : removed) {
    if (const auto title = ppdTitle(key)) summary.remove(*title);
  }
  return summary;
}

}  // namespace qvr::dialog
