// Binding, stores, converters, summary and print veto of the panels' base.
#include "dialog/core/pde_base_view.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "dialog/core/dialog_strings.h"
#include "dialog/core/mirror_keys.h"
#include "dialog/core/text_numbers.h"

namespace qvr::dialog {
namespace {

// The plug-in's name; a panel's name is then its class name.
constexpr std::string_view kBundleName = "QVR7m Print Dialog Extension";
// panelKind joins this prefix with the panel name set by setPDEName.
constexpr std::string_view kPanelKindPrefix = "com.vantor.qvr7m.pde.";

// Program and bundle names of the job-file viewer: on Linux its process shows
// the executable name, so every name it may carry counts.
const std::vector<std::string> kViewerNames = {"QVR7mFileViewer", "QVFileViewer", "QVR-7m File Viewer"};

// The index is the ink number that inkFromString returns: 0 ColorOnly, 1 WhiteOnly, 2 WhiteColor,
// 3 BlackOnly. The panels compare these numbers directly, so the order must not change.
constexpr std::array<std::string_view, 4> kInks = {"ColorOnly", "WhiteOnly", "WhiteColor", "BlackOnly"};
// The index is the resolution number: 1 is 1212dpi and 4 is 12HQdpi, as the machine panel tests.
constexpr std::array<std::string_view, 5> kResolutions = {"0606dpi", "1212dpi", "1209dpi", "1206dpi", "12HQdpi"};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The size test comes first, so the prefix comparison covers the whole text: "On" does not match
  // "Only".
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Matching is exact and case-sensitive; the first match wins, and no match gives kNotFound.
template <std::size_t N>
int positionOf(const std::array<std::string_view, N>& list, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (list[i] == text) return static_cast<int>(i);
  }
  return kNotFound;
}

// Colour component 0..1 to 0..255: round by adding 0.5 and truncating.
unsigned componentByte(double c) {
  if (!std::isfinite(c)) c = 0;
  // A NaN or infinity counts as 0. For example, 0.5 gives 127.5 + 0.5, truncated to 128, and 1.0
  // gives 255.5, truncated to 255.
  return static_cast<unsigned>(std::clamp(c, 0.0, 1.0) * 255.0 + 0.5) & 0xFFu;
}

// The option check's codes by the option their rule reads. Codes of values
// no panel sets (output path, copies, trans file) are not listed.
constexpr std::array<std::pair<int, std::string_view>, 24> kCheckCodeOptions = {{
    {-1148, "ZePrintMethod"},  {-1105, "PageSize"},      {-1139, "ZePlatenHeight"},   {-1106, "ZeInk"},
    {-1107, "ZeResolution"},   {-1110, "ZeVolumeInk"},   {-1111, "ZeDoublePrint"},    {-1108, "ZeHighlight"},
    {-1109, "ZeMask"},         {-1135, "ZePauseSpan"},   {-1137, "ZeDivideSpan"},     {-1116, "ZeTolerance"},
    {-1117, "ZeMinWhite"},     {-1118, "ZeChoke"},       {-1120, "ZeSaturation"},     {-1121, "ZeBrightness"},
    {-1122, "ZeContrast"},     {-1123, "ZeCyanBalance"}, {-1124, "ZeMagentaBalance"}, {-1125, "ZeYellowBalance"},
    {-1133, "ZeBlackBalance"}, {-1147, "ZeWEnhance"},    {-1149, "ZeAntiblur"},       {-1150, "ZeFinishing"},
}};

// A colour text's integer, taken to its low 24 bits (0x00BBGGRR).
uint32_t colourValue(std::string_view text) {
  // A negative integer converts modulo 2^64 before the mask, so "-1" gives 0xFFFFFF.
  return static_cast<uint32_t>(static_cast<unsigned long long>(leadingInteger(text)) & 0xFFFFFFu);
}

}  // namespace

void SummaryInfo::remove(const std::string& title) {
  // std::erase removes every equal title from the order. A title that is not present changes
  // nothing.
  entries.erase(title);
  std::erase(summaryDisplayOrder, title);
}

PDEBaseView::PDEBaseView(PdeServices services) : services_(std::move(services)) {}

PDEBaseView::~PDEBaseView() = default;

// ---- Panel protocol ----

bool PDEBaseView::initWithCallback(PdeHost* host) {
  // The working values and the bundle name are reset before the host check, even when
  // initialisation then fails.
  outputBin_.clear();
  pdeName_ = std::string(kBundleName);
  // A null host, or one that does not answer willChangePPDOptionKeyValue, fails here, and
  // subclasses then return before setPDEName.
  if (!host || !host->answersWillChangePPDOptionKeyValue()) return false;
  pdePluginCallbackObject_ = host;
  ppd_ = host->ppdFile();
  return true;
}

std::string PDEBaseView::panelName() const {
  return pdeName_;
}

std::string PDEBaseView::panelKind() const {
  return std::string(kPanelKindPrefix) + pdeName_;
}

Layout* PDEBaseView::panelView() {
  // The layout is loaded once, by pdeName_, so setPDEName must come before the first call. With no
  // loader it stays null and loading is tried again on the next call.
  if (!layout_ && services_.layouts) {
    layout_ = services_.layouts->loadLayout(pdeName_);
    effectContent_ = layout_ ? &layout_->effectContent() : nullptr;
  }
  return layout_.get();
}

SummaryInfo PDEBaseView::summaryInfo() {
  // resoreValues is virtual, so a panel's own flags are refreshed before the entries are built.
  resoreValues();
  SummaryInfo summary;
  for (const std::string& key : ppdKeys_) {
    const PpdModel::Option* option = ppd_ ? ppd_->find(key) : nullptr;
    if (!option) continue;
    const std::string value = workingValue(key);
    std::string entry = value;
    // Boolean words become localised ON or OFF. Other values show the text of the choice whose
    // keyword matches, or the raw value when none does.
    if (isTrueFromString(value)) {
      entry = localizedString("ON");
    } else if (isFalseFromString(value)) {
      entry = localizedString("OFF");
    } else {
      for (const PpdModel::Choice& choice : option->choices) {
        if (choice.keyword == value) {
          entry = choice.text;
          break;
        }
      }
    }
    // Entries are keyed by option text: two keys with the same text share one entry, take the last
    // value and keep the first position.
    if (!summary.entries.contains(option->text)) summary.summaryDisplayOrder.push_back(option->text);
    summary.entries[option->text] = entry;
  }
  return summary;
}

void PDEBaseView::willShow() {
  // The layout must exist and be filled with the PPD choices before values can select cells or
  // items; the constraints run last, on the shown values.
  removeNotificationObserver();
  panelView();
  initializeControls();
  restoreValuesAndReturnError();
}

bool PDEBaseView::shouldHide() {
  // Hiding writes the working values back to the stores.
  saveValues();
  return true;
}

bool PDEBaseView::shouldPrint() {
  // The paper must be one of the PPD's PageSize choices. Printing to file also needs a viewer
  // process to be running.
  if (!getPageSize()) {
    showAlert("ErrorPageSize");
    return false;
  }
  if (checkFileOutput() && !checkProcess(kViewerNames)) {
    showAlert("ErrorFileViewer");
    return false;
  }
  return true;
}

std::optional<std::vector<std::string>> PDEBaseView::supportedPPDOptionKeys() const {
  // No supported keys is reported as nothing, not as an empty list.
  if (ppdKeys_.empty()) return std::nullopt;
  return ppdKeys_;
}

bool PDEBaseView::restoreValuesAndReturnError() {
  resoreValues();
  updateControls();
  // The constraints run after the stored values are read and shown, so they act on current values.
  constrainControls();
  return true;
}

bool PDEBaseView::saveValuesAndReturnError() {
  // endEditing commits a field still being edited before its value is saved.
  if (layout_) layout_->endEditing();
  saveValues();
  return true;
}

bool PDEBaseView::shouldShowHelp() {
  const std::string book = helpBook();
  if (!book.empty() && services_.help) {
    services_.help->openAnchor(book, helpAnchor());
    // Once the anchor is opened this returns false; without a help book or help service it returns
    // true.
    return false;
  }
  return true;
}

// ---- Binding ----

void PDEBaseView::setPDEName(std::string name) {
  pdeName_ = std::move(name);
}

void PDEBaseView::setPPDKeys(const std::vector<std::string>& keys) {
  ppdKeys_.clear();
  for (const std::string& key : keys) {
    // Only keys the PPD has are kept, in the given order. Without a PPD, no key is supported, so
    // this must follow initWithCallback.
    if (ppd_ && ppd_->find(key)) ppdKeys_.push_back(key);
  }
}

void PDEBaseView::setKeyBindings(const std::vector<KeyBinding>* bindings) {
  // The table is held by pointer, not copied, so it must outlive the view, as the panels' static
  // tables do.
  bindings_ = bindings;
  std::vector<std::string> keys;
  if (bindings) {
    for (const KeyBinding& binding : *bindings) keys.emplace_back(binding.key);
  }
  setPPDKeys(keys);
}

const KeyBinding* PDEBaseView::bindingOfKey(std::string_view key) const {
  // Keys missing from the PPD have no binding, so every determine* lookup on them gives null.
  if (!bindings_ || !hasKey(key)) return nullptr;
  for (const KeyBinding& binding : *bindings_) {
    if (binding.key == key) return &binding;
  }
  return nullptr;
}

Control* PDEBaseView::outletControl(std::string_view outlet) const {
  // With no layout, or an optional outlet left empty, there is no control.
  return layout_ && !outlet.empty() ? layout_->control(outlet) : nullptr;
}

std::optional<std::string> PDEBaseView::determineKey(const Control* control) const {
  if (!bindings_ || !control) return std::nullopt;
  for (const KeyBinding& binding : *bindings_) {
    // Only the main control's outlet identifies a key; labels and fields do not.
    if (binding.control == control->outlet() && hasKey(binding.key)) return std::string(binding.key);
  }
  return std::nullopt;
}

Control* PDEBaseView::determineUI(std::string_view key) const {
  const KeyBinding* binding = bindingOfKey(key);
  return binding ? outletControl(binding->control) : nullptr;
}

Control* PDEBaseView::determineLabel(std::string_view key) const {
  const KeyBinding* binding = bindingOfKey(key);
  return binding ? outletControl(binding->label) : nullptr;
}

Control* PDEBaseView::determineField(std::string_view key) const {
  const KeyBinding* binding = bindingOfKey(key);
  return binding ? outletControl(binding->field) : nullptr;
}

std::optional<std::string> PDEBaseView::determinePMKey(std::string_view key) const {
  if (!bindings_) return std::nullopt;
  for (const KeyBinding& binding : *bindings_) {
    // Only keys bound on this panel have a mirror name, so keys of other panels are read from the
    // PPD choices alone.
    if (binding.key == key) {
      const auto name = printSettingsName(key);
      return name ? std::optional<std::string>(std::string(*name)) : std::nullopt;
    }
  }
  return std::nullopt;
}

void PDEBaseView::initializeControls() {
  // Controls of keys the queue's PPD lacks do nothing: keep them out of sight.
  if (bindings_ && layout_) {
    for (const KeyBinding& binding : *bindings_) {
      if (hasKey(binding.key)) continue;
      for (std::string_view outlet : {binding.control, binding.label, binding.field}) {
        // Hiding needs the layout, which willShow loads before calling this.
        setHidden(outletControl(outlet), true);
      }
    }
  }
  for (const std::string& key : ppdKeys_) initControl(key);
}

void PDEBaseView::initControl(const std::string& key) {
  const PpdModel::Option* option = ppd_ ? ppd_->find(key) : nullptr;
  if (!option) return;
  Control* label = determineLabel(key);
  Control* ui = determineUI(key);
  // Past this check at least one of label and ui exists, so when label is null, ui is not.
  if (!label && !ui) return;
  if (label && label->kind() == ControlKind::kTextField) {
    static_cast<TextFieldControl*>(label)->setText(option->text + ":");
  } else if (label && label->kind() == ControlKind::kButton) {
    static_cast<ButtonControl*>(label)->setTitle(option->text + ":");
  } else if (!label && ui->kind() == ControlKind::kButton) {
    static_cast<ButtonControl*>(ui)->setTitle(option->text);
  }
  if (!ui) return;
  switch (ui->kind()) {
    case ControlKind::kMatrix: {
      // Cells beyond the option's choices represent nothing; choices beyond
      // the cells are not shown.
      auto* matrix = static_cast<MatrixControl*>(ui);
      for (int cell = 0; cell < matrix->cellCount(); ++cell) {
        if (cell < static_cast<int>(option->choices.size())) {
          matrix->setCellTitle(cell, option->choices[cell].text);
          matrix->setCellKeyword(cell, option->choices[cell].keyword);
        } else {
          // A cell without a choice gets no keyword, so selecting it captures nothing.
          matrix->setCellKeyword(cell, std::nullopt);
        }
      }
      break;
    }
    case ControlKind::kPopUpMenu: {
      auto* menu = static_cast<PopUpMenuControl*>(ui);
      // The menu is rebuilt on each call, and addItem leaves the first choice selected.
      menu->removeAllItems();
      for (const PpdModel::Choice& choice : option->choices) menu->addItem(choice.text, choice.keyword);
      break;
    }
    case ControlKind::kColourWell:
      // Closes any open colour panel through the services hook, if one is set.
      closeColourPanel();
      break;
    default:
      break;
  }
}

void PDEBaseView::resoreValues() {
  for (const std::string& key : ppdKeys_) {
    if (auto value = getSetting(key)) {
      // What the slider shows is what is kept, printed and saved.
      outputBin_[key] = valueInRange(key, std::move(*value));
    } else {
      // A key with no stored value is dropped, so summaryInfo shows it as empty and saveValues
      // skips it.
      outputBin_.erase(key);
    }
  }
}

void PDEBaseView::saveValues() {
  for (const std::string& key : ppdKeys_) {
    const auto it = outputBin_.find(key);
    // Only keys that have a working value are written. Each write updates the mirror and tells the
    // host.
    if (it != outputBin_.end()) setSetting(it->second, key);
  }
}

void PDEBaseView::updateControls() {
  for (const std::string& key : ppdKeys_) {
    const auto it = outputBin_.find(key);
    if (it != outputBin_.end()) updateControl(it->second, key);
  }
}

// The base has no constraints; panels override this.
void PDEBaseView::constrainControls() {}

void PDEBaseView::PPDOptionKeyValueDidChange(Control* control) {
  const std::optional<std::string> key = determineKey(control);
  if (key) {
    // Changes to unbound controls, or captures that give nothing, still rerun the constraints.
    if (std::optional<std::string> value = captureControl(*key)) outputBin_[*key] = std::move(*value);
  }
  constrainControls();
}

std::optional<std::string> PDEBaseView::getSetting(std::string_view key) const {
  std::optional<std::string> value;
  if (const PpdModel::Option* option = ppd_ ? ppd_->find(key) : nullptr) {
    // The marked choice wins over the PPD default, and "None" reads as empty text.
    value = option->marked ? *option->marked : option->defaultChoice;
    if (*value == "None") value = std::string();
  }
  const std::optional<std::string> name = determinePMKey(key);
  PrintSettings* settings = host() ? host()->printSettings() : nullptr;
  if (name && settings) {
    if (const auto mirror = cfstrFromPMKey(*name)) {
      const auto it = settings->find(*mirror);
      // A mirrored value in the job's print settings overrides the PPD choice.
      if (it != settings->end()) value = it->second;
    }
  }
  return value;
}

void PDEBaseView::setSetting(const std::string& value, const std::string& key) {
  if (!host()) return;
  const std::optional<std::string> name = determinePMKey(key);
  if (PrintSettings* settings = host()->printSettings(); name && settings) {
    // The mirror is written before the host hears of the change, so a host that reads settings
    // back sees the new value.
    if (const auto mirror = cfstrFromPMKey(*name)) (*settings)[*mirror] = value;
  }
  host()->willChangePPDOptionKeyValue(key, value);
}

std::optional<std::string> PDEBaseView::captureControl(std::string_view key) const {
  Control* ui = determineUI(key);
  // Capturing needs a loaded layout, which also sets effectContent_.
  if (!ui || !effectContent_) return std::nullopt;
  switch (ui->kind()) {
    case ControlKind::kMatrix: {
      const auto* matrix = static_cast<const MatrixControl*>(ui);
      return matrix->cellKeyword(matrix->selectedCell());
    }
    case ControlKind::kPopUpMenu: {
      const auto* menu = static_cast<const PopUpMenuControl*>(ui);
      if (menu->selectedItem() < 0) return std::nullopt;
      return menu->itemKeyword(menu->selectedItem());
    }
    case ControlKind::kButton:
      // A button captures "True" or "False"; a slider captures its snapped value through
      // formatGeneral.
      return stringFromBoolean(static_cast<const ButtonControl*>(ui)->isOn());
    case ControlKind::kSlider:
      return stringFromFloat(static_cast<const SliderControl*>(ui)->value());
    case ControlKind::kColourWell:
      return stringFromColor(static_cast<const ColourWellControl*>(ui)->colour());
    case ControlKind::kTextField:
      return static_cast<const TextFieldControl*>(ui)->text();
  }
  return std::nullopt;
}

void PDEBaseView::updateControl(const std::string& value, const std::string& key) {
  Control* ui = determineUI(key);
  if (!ui || !effectContent_) return;
  switch (ui->kind()) {
    case ControlKind::kMatrix: {
      auto* matrix = static_cast<MatrixControl*>(ui);
      for (int cell = 0; cell < matrix->cellCount(); ++cell) {
        // The first cell or item whose keyword matches is selected. A value with no match leaves
        // the selection unchanged.
        if (matrix->cellKeyword(cell) == value) {
          matrix->selectCell(cell);
          break;
        }
      }
      break;
    }
    case ControlKind::kPopUpMenu: {
      auto* menu = static_cast<PopUpMenuControl*>(ui);
      for (int item = 0; item < menu->itemCount(); ++item) {
        if (menu->itemKeyword(item) == value) {
          menu->selectItem(item);
          break;
        }
      }
      break;
    }
    case ControlKind::kButton:
      static_cast<ButtonControl*>(ui)->setOn(booleanFromString(value));
      break;
    case ControlKind::kSlider: {
      // Stored values come from outside: a slider only ever gets a number of
      // its own range.
      const auto* slider = static_cast<const SliderControl*>(ui);
      const double shown =
          std::clamp(leadingNumber(value), slider->minValue(), std::max(slider->minValue(), slider->maxValue()));
      // The slider snaps this number to its steps when read.
      effectContent_->setValue(key, shown);
      break;
    }
    case ControlKind::kColourWell:
      effectContent_->setValue(key, colorFromString(value));
      break;
    case ControlKind::kTextField:
      effectContent_->setValue(key, value);
      break;
  }
}

std::optional<std::string> PDEBaseView::getPageSize() const {
  const std::optional<std::string> name = host() ? host()->pageFormatPaperName() : std::nullopt;
  const PpdModel::Option* pageSize = ppd_ ? ppd_->find("PageSize") : nullptr;
  // A PPD without PageSize accepts whatever paper name the host gives, including none.
  if (!pageSize) return name;
  if (!name) return std::nullopt;
  for (const PpdModel::Choice& choice : pageSize->choices) {
    if (choice.keyword == *name) return name;
  }
  return std::nullopt;
}

std::optional<std::string> PDEBaseView::ppdTitle(std::string_view key) const {
  const PpdModel::Option* option = ppd_ ? ppd_->find(key) : nullptr;
  if (!option) return std::nullopt;
  return option->text;
}

std::optional<std::string> PDEBaseView::refusedOptionTitle(int checkCode) const {
  const std::optional<std::string_view> key = optionOfCheckCode(checkCode);
  // An unknown code, or an option the PPD lacks, gives no title. For example, -1108 gives the PPD
  // text of ZeHighlight.
  return key ? ppdTitle(*key) : std::nullopt;
}

std::string PDEBaseView::valueInRange(std::string_view key, std::string value) const {
  const Control* ui = determineUI(key);
  // Only slider-bound keys are checked; other values pass through unchanged.
  if (!ui || ui->kind() != ControlKind::kSlider) return value;
  // Stored values from outside read as the filter reads them: no number is 0.
  const auto* slider = static_cast<const SliderControl*>(ui);
  const double low = slider->minValue();
  const double high = std::max(low, slider->maxValue());
  const double number = leadingNumber(value);
  // A value inside the range is kept as written. One outside is replaced by the clamped number:
  // with the balance range -5..5, "7" becomes "5".
  if (number >= low && number <= high) return value;
  return stringFromFloat(std::clamp(number, low, high));
}

std::string PDEBaseView::localizedString(std::string_view key) const {
  // The services' string table is used when set, the built-in table otherwise.
  return platform::localisedString(services_.strings ? *services_.strings : qvrDialogStrings, key);
}

bool PDEBaseView::checkFileOutput() const {
  // A printer counts as file output when its identifier contains "FileOutput".
  return host() && host()->printerIdentifier().find("FileOutput") != std::string::npos;
}

bool PDEBaseView::checkProcess(const std::vector<std::string>& names) const {
  // Without a process service, no viewer is found, so shouldPrint refuses file output.
  if (!services_.processes) return false;
  // An unreadable process table counts as no viewer.
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return services_.processes->running(name).value_or(false); });
}

// ---- Converters ----

std::string PDEBaseView::stringFromBoolean(bool value) {
  // isTrueFromString accepts On, Yes and True in any case. Any other text, including empty text,
  // reads as false.
  return value ? "True" : "False";
}

bool PDEBaseView::booleanFromString(std::string_view text) {
  return isTrueFromString(text);
}

bool PDEBaseView::isTrueFromString(std::string_view text) {
  return equalsIgnoringCase(text, "On") || equalsIgnoringCase(text, "Yes") || equalsIgnoringCase(text, "True");
}

bool PDEBaseView::isFalseFromString(std::string_view text) {
  return equalsIgnoringCase(text, "Off") || equalsIgnoringCase(text, "No") || equalsIgnoringCase(text, "False");
}

std::string PDEBaseView::stringFromInteger(long long value) {
  return formatInteger(value);
}

std::string PDEBaseView::stringFromFloat(double value) {
  return formatGeneral(value);
}

std::string PDEBaseView::stringFromColor(const Colour& colour) {
  // Red fills the low byte: red 1.0 alone packs to 255, and blue 1.0 alone to 16711680.
  const long long packed =
      componentByte(colour.red) + 256LL * componentByte(colour.green) + 65536LL * componentByte(colour.blue);
  return formatInteger(packed);
}

Colour PDEBaseView::colorFromString(std::string_view text) {
  const uint32_t value = colourValue(text);
  // This unpacks the same 0x00BBGGRR layout that stringFromColor builds.
  return {(value & 0xFFu) / 255.0, ((value >> 8) & 0xFFu) / 255.0, ((value >> 16) & 0xFFu) / 255.0};
}

std::string PDEBaseView::hexcolorFomrString(std::string_view text) {
  const uint32_t value = colourValue(text);
  char buffer[8];
  // The output is ordered red, green, blue, so "255" gives "FF0000". Each component is masked to
  // one byte, so six digits and the terminator fill the buffer exactly.
  std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", value & 0xFFu, (value >> 8) & 0xFFu, (value >> 16) & 0xFFu);
  return buffer;
}

int PDEBaseView::inkFromString(std::string_view text) {
  // Gives the kInks index, or kNotFound for text not in the list.
  return positionOf(kInks, text);
}

int PDEBaseView::resolutionFromString(std::string_view text) {
  // Gives the kResolutions index, or kNotFound for text not in the list.
  return positionOf(kResolutions, text);
}

std::optional<std::string> PDEBaseView::cfstrFromPMKey(std::string_view name) {
  return mirrorKey(name);
}

// ---- Help and alerts ----

bool PDEBaseView::registerHelp() {
  // The help bundle would sit beside the plug-in; no help book ships.
  return !services_.helpBook.empty() && services_.help;
}

bool PDEBaseView::shouldShowAlert(const std::string& key) const {
  // Without a flag store, or for a key with no stored flag, the alert is shown.
  if (!services_.alertFlags) return true;
  return services_.alertFlags->flag(key).value_or(true);
}

void PDEBaseView::alertDidEnd(int /*returnCode*/, bool suppressionOn, const std::string& key) {
  // Turning suppression on stores false, so shouldShowAlert declines that alert from then on.
  if (services_.alertFlags) services_.alertFlags->setFlag(key, !suppressionOn);
}

std::optional<std::string_view> optionOfCheckCode(int code) {
  // Codes not in the table give nothing.
  for (const auto& [checkCode, keyword] : kCheckCodeOptions) {
    if (checkCode == code) return keyword;
  }
  return std::nullopt;
}

// ---- Helpers of the panels ----

bool PDEBaseView::hasKey(std::string_view key) const {
  return std::find(ppdKeys_.begin(), ppdKeys_.end(), key) != ppdKeys_.end();
}

std::string PDEBaseView::workingValue(std::string_view key) const {
  const auto it = outputBin_.find(std::string(key));
  // A key without a working value reads as empty text.
  return it == outputBin_.end() ? std::string() : it->second;
}

void PDEBaseView::setWorkingValue(const std::string& key, const std::string& value) {
  // Keys this panel does not support are ignored.
  if (hasKey(key)) outputBin_[key] = value;
}

Control* PDEBaseView::keyControl(std::string_view outlet, std::string_view key) const {
  // Gives the outlet's control only while the key is supported.
  return hasKey(key) ? outletControl(outlet) : nullptr;
}

void PDEBaseView::setKeyHidden(std::string_view key, bool hidden) const {
  // Parts a binding lacks resolve to null and are skipped.
  setHidden(determineUI(key), hidden);
  setHidden(determineLabel(key), hidden);
  setHidden(determineField(key), hidden);
}

void PDEBaseView::setKeyEnabled(std::string_view key, bool enabled) const {
  setEnabled(determineUI(key), enabled);
  setEnabled(determineLabel(key), enabled);
  setEnabled(determineField(key), enabled);
}

void PDEBaseView::setHidden(Control* control, bool hidden) {
  if (control) control->setHidden(hidden);
}

void PDEBaseView::setEnabled(Control* control, bool enabled) {
  if (control) control->setEnabled(enabled);
}

void PDEBaseView::closeColourPanel() const {
  if (services_.closeColourPanel) services_.closeColourPanel();
}

void PDEBaseView::showAlert(std::string_view messageKey) const {
  // Without an alert service nothing is shown, but shouldPrint still refuses.
  if (services_.alerts) services_.alerts->showAlert(localizedString("Error"), localizedString(messageKey));
}

}  // namespace qvr::dialog
