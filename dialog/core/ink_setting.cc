// Ink panel rules: white limits by resolution, what each ink set shows, and
// the estimates of the image pipeline.
#include "dialog/core/ink_setting.h"

#include <algorithm>
#include <cstring>

#include "dialog/core/text_numbers.h"
#include "platform/string_table.h"

namespace qvr::dialog {
namespace {

// Print time and whiteness use their text fields as both control and value; the check boxes have
// only a control outlet.
const std::vector<KeyBinding> kBindings = {
    {"ZeVolumeInk", "sliderInkVolume", "labelInkVolume", "textInkVolume"},
    {"ZeDoublePrint", "sliderDoublePrint", "labelDoublePrint", "textDoublePrint"},
    {"ZeHighlight", "sliderHighlight", "labelHighlight", "textHighlight"},
    {"ZeMask", "sliderMask", "labelMask", "textMask"},
    {"ZeWEnhance", "sliderWEnhance", "labelWEnhance", "textWEnhance"},
    {"ZeAntiblur", "sliderAntiblur", "labelAntiblur", "textAntiblur"},
    {"ZePrintTime", "textPrintTime", "labelPrintTime", "textPrintTime"},
    {"ZeWhiteness", "textWhiteness", "labelWhiteness", "textWhiteness"},
    {"ZeDivide", "checkDivide"},
    {"ZeDivideSpan", "sliderDivide", "labelDivide", "textDivide"},
    {"ZePause", "checkPause"},
    {"ZePauseSpan", "sliderPause", "labelPause", "textPause"},
    {"ZeMaterialBlack", "checkMaterialBlack"},
    {"ZeMultiplePass", "checkMultiplePass"},
};

// Highest highlight the resolution allows on a garment.
int maximumHighlight(int resolution, bool divide) {
  // For example, resolution 1 with divide allows 13 and without it 9; unlisted positions,
  // including kNotFound, allow 1.
  switch (resolution) {
    case 4:
      return 5;
    case 1:
      return divide ? 13 : 9;
    case 2:
      return 3;
    default:
      return 1;
  }
}

// The print-time figure (hundredths of a four-pass job) as shown: "x 1",
// "x 1.5", "x 1.25".
std::string printTimeText(int figure) {
  const double factor = figure / 100.0;
  // 200 takes this branch, 150 the next one and 125 the last.
  if (figure % 100 == 0) return "x " + formatFixed(factor, 0, 1);
  if (figure % 10 == 0) return "x " + formatFixed(factor, 1, 3);
  return "x " + formatFixed(factor, 2, 4);
}

}  // namespace

bool QVInkSetting::initWithCallback(PdeHost* host) {
  // The name and bindings are set only when the base initialisation succeeds.
  if (!PDEBaseView::initWithCallback(host)) return false;
  setPDEName("QVInkSetting");
  setKeyBindings(&kBindings);
  return true;
}

std::string QVInkSetting::panelName() const {
  return localizedString("QVInkSetting");
}

SummaryInfo QVInkSetting::summaryInfo() {
  SummaryInfo summary = PDEBaseView::summaryInfo();
  std::vector<const char*> removed;
  // Ink 0 or 3 (no white) drops the white entries, ink 1 drops the colour amounts and
  // white-and-colour extras, and ink 2 drops only the colour amounts, matching constrainControls.
  switch (byInk) {
    case 0:
    case 3:
      removed = {"ZeHighlight", "ZeMask",     "ZePrintTime", "ZeWhiteness", "ZeDivide",       "ZeDivideSpan",
                 "ZeWEnhance",  "ZeAntiblur", "ZePause",     "ZePauseSpan", "ZeMaterialBlack"};
      break;
    case 1:
      removed = {"ZeVolumeInk", "ZeDoublePrint", "ZeWEnhance",      "ZeAntiblur",
                 "ZePause",     "ZePauseSpan",   "ZeMaterialBlack", "ZeMultiplePass"};
      break;
    case 2:
      removed = {"ZeVolumeInk", "ZeDoublePrint"};
      break;
    default:
      break;
  }
  for (const char* key : removed) {
    if (const auto title = ppdTitle(key)) summary.remove(*title);
  }
  return summary;
}

void QVInkSetting::initializeControls() {
  PDEBaseView::initializeControls();
  Control* check = determineUI("ZeMaterialBlack");
  if (check && check->kind() == ControlKind::kButton) {
    auto* button = static_cast<ButtonControl*>(check);
    // Appends the localized BLACKONLY text to the check box title.
    button->setTitle(button->title() + localizedString("BLACKONLY"));
  }
}

void QVInkSetting::storeAndShow(const std::string& key, const std::string& value, bool showInControls) {
  // A key the PPD lacks is neither stored nor shown.
  if (!hasKey(key)) return;
  setWorkingValue(key, value);
  if (showInControls) updateControl(value, key);
}

void QVInkSetting::applyWhiteLimits(const std::optional<std::string>& changedKey,
                                    const std::optional<std::string>& newValue, bool showInControls) {
  // For the changed key, the value read from the control counts before it is stored; every other
  // key uses its working value.
  const auto value = [&](const char* key) { return changedKey == key && newValue ? *newValue : workingValue(key); };
  // For example, resolution 1 without divide gives 9; with highlight 7, the room is 2; an enhance
  // of 2.5 is cut to 2, and the anti-blur limit is min(4, 3) = 3.
  const int maximum = maximumHighlight(byResolution, booleanFromString(value("ZeDivide")));
  long long highlight = boundedInteger(value("ZeHighlight"));
  if (highlight > maximum) {
    storeAndShow("ZeHighlight", stringFromInteger(maximum), showInControls);
    highlight = maximum;
  }
  double enhance = leadingNumber(value("ZeWEnhance"));
  const double room = static_cast<double>(maximum - highlight);
  if (enhance > room) {
    storeAndShow("ZeWEnhance", formatFixed(room, 6), showInControls);
    enhance = room;
  }
  // A negative white enhance (from outside) allows no anti-blur at all.
  const long long antiBlurLimit = std::max(0LL, static_cast<long long>(std::min(2 * enhance, 3.0)));
  if (boundedInteger(value("ZeAntiblur")) > antiBlurLimit) {
    storeAndShow("ZeAntiblur", stringFromInteger(antiBlurLimit), showInControls);
  }
}

void QVInkSetting::PPDOptionKeyValueDidChange(Control* control) {
  const std::optional<std::string> key = determineKey(control);
  const std::optional<std::string> value = key ? captureControl(*key) : std::nullopt;
  // Any captured change of the material-black box, on or off, stores and shows a mask of 3.
  if (key == "ZeMaterialBlack" && value) storeAndShow("ZeMask", "3", true);
  // The limits are stored before the base handles the change.
  applyWhiteLimits(key, value, true);
  PDEBaseView::PPDOptionKeyValueDidChange(control);
}

void QVInkSetting::resoreValues() {
  PDEBaseView::resoreValues();
  // Caches the ink, finishing, resolution and direction, and derives the flags that summaryInfo
  // and constrainControls read.
  byInk = inkFromString(getSetting("ZeInk").value_or(""));
  byFinishing = static_cast<int>(boundedInteger(getSetting("ZeFinishing").value_or("")));
  byResolution = resolutionFromString(getSetting("ZeResolution").value_or(""));
  bUniDirect = booleanFromString(getSetting("ZeUniDirection").value_or(""));
  bColor = byInk != 1;
  bWhite = byInk == 1 || byInk == 2;
  bRes1212HQ = byResolution == 4;
  bRes1212 = byResolution == 1 || byResolution == 4;
  // Stores the limits without showing them in the controls.
  applyWhiteLimits(std::nullopt, std::nullopt, false);
}

_QVR7M_OPTION QVInkSetting::option() const {
  _QVR7M_OPTION record;
  // Zero-filled so that every field not set below is 0 for the estimates.
  std::memset(&record, 0, sizeof record);
  // Not-found positions give 255: no ink mode or resolution the rules know.
  record.inkMode = byInk == kNotFound ? 255 : clampToByte(static_cast<long long>(byInk));
  record.finishing = clampToByte(static_cast<long long>(byFinishing));
  record.resolution = byResolution == kNotFound ? 255 : clampToByte(static_cast<long long>(byResolution));
  record.uniDirection = bUniDirect;
  const auto integer = [&](const char* key) { return clampToByte(leadingInteger(workingValue(key))); };
  const auto boolean = [&](const char* key) { return static_cast<uint8_t>(booleanFromString(workingValue(key))); };
  record.highlight = integer("ZeHighlight");
  record.mask = integer("ZeMask");
  record.antiBlur = integer("ZeAntiblur");
  record.inkVolume = integer("ZeVolumeInk");
  record.doublePrint = integer("ZeDoublePrint");
  record.divideSpan = integer("ZeDivideSpan");
  record.pauseSpan = integer("ZePauseSpan");
  // Half steps are doubled as in the filter's record, so "1.5" gives 3.
  record.whiteEnhance = clampToByte(2 * leadingNumber(workingValue("ZeWEnhance")));
  record.divide = boolean("ZeDivide");
  record.pause = boolean("ZePause");
  record.materialBlack = boolean("ZeMaterialBlack");
  record.multiplePass = boolean("ZeMultiplePass");
  return record;
}

void QVInkSetting::constrainControls() {
  PDEBaseView::constrainControls();
  _QVR7M_OPTION record = option();
  // The record passes through QVR7m_ModifyOption before its white-enhance, divide and pause fields
  // decide enablement and the estimates.
  QVR7m_ModifyOption(&record);

  // Ink amounts show only without white, and the white settings only with white; the
  // white-and-colour extras show only for ink 2.
  for (const char* key : {"ZeVolumeInk", "ZeDoublePrint"}) setKeyHidden(key, bWhite);
  for (const char* key : {"ZeHighlight", "ZeMask", "ZePrintTime", "ZeWhiteness", "ZeDivide", "ZeDivideSpan"}) {
    setKeyHidden(key, !bWhite);
  }
  for (const char* key : {"ZeWEnhance", "ZeAntiblur", "ZePause", "ZePauseSpan", "ZeMaterialBlack"}) {
    setKeyHidden(key, byInk != 2);
  }
  setKeyHidden("ZeMultiplePass", byInk == 1);

  // Only resolutions 1 and 4 enable these settings.
  for (const char* key : {"ZeDoublePrint", "ZeDivide", "ZeMultiplePass", "ZePause"}) setKeyEnabled(key, bRes1212);
  setKeyEnabled("ZeAntiblur", record.whiteEnhance != 0);
  setKeyEnabled("ZeDivideSpan", record.divide != 0);
  setKeyEnabled("ZePauseSpan", record.pause != 0);

  // The estimates are defined for known ink sets and resolutions only.
  const bool known = byInk != kNotFound && byResolution != kNotFound;
  // For an unknown ink or resolution, empty texts are stored and shown in place of the estimates.
  const std::string whiteness =
      known ? platform::formatOneInteger(localizedString("WMAX"), QVR7m_GetWhiteness(record)) : std::string();
  const std::string printTime = known ? printTimeText(QVR7m_GetPrintTimeDisp(record)) : std::string();
  storeAndShow("ZeWhiteness", whiteness, true);
  storeAndShow("ZePrintTime", printTime, true);
}

}  // namespace qvr::dialog
