// The base of the four print-dialog panels: the panel protocol, the binding
// of controls to the panel's working values and to the two stores (PPD
// choices and mirror print settings), the text converters, the summary and
// the print veto.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialog/core/layout.h"
#include "dialog/core/pde_host.h"
#include "dialog/core/pde_services.h"

namespace qvr::dialog {

// Position a look-up gives when the text is none of the choices.
inline constexpr int kNotFound = -1;

// The summary: each title's entry, and the titles in display order (the
// "Summary Display Order" of the dialog).
struct SummaryInfo {
  std::map<std::string, std::string> entries;
  std::vector<std::string> summaryDisplayOrder;
  // Removes the entry of title, from the order too.
  void remove(const std::string& title);
};

// One PPD key of a panel with the outlets of its control, label and value
// field (empty where there is none).
struct KeyBinding {
  std::string_view key;
  std::string_view control;
  std::string_view label = {};
  std::string_view field = {};
};

class PDEBaseView {
 public:
  explicit PDEBaseView(PdeServices services);
  virtual ~PDEBaseView();
  PDEBaseView(const PDEBaseView&) = delete;
  PDEBaseView& operator=(const PDEBaseView&) = delete;

  // Panel protocol.
  // Returns false (the panel is left out) when the host does not answer
  // willChangePPDOptionKeyValue.
  virtual bool initWithCallback(PdeHost* host);
  virtual std::string panelName() const;
  std::string panelKind() const;
  // Returns the panel's layout, loaded on first use; null when it has none.
  Layout* panelView();
  virtual SummaryInfo summaryInfo();
  virtual void willShow();
  virtual bool shouldHide();
  virtual bool shouldPrint();
  // Returns the panel's PPD keys, nothing when it has none.
  std::optional<std::vector<std::string>> supportedPPDOptionKeys() const;
  bool restoreValuesAndReturnError();
  bool saveValuesAndReturnError();
  bool shouldShowHelp();

  // Binding.
  void setPDEName(std::string name);
  const std::string& thePDEName() const { return pdeName_; }
  void setPPDKeys(const std::vector<std::string>& keys);
  const std::vector<std::string>& PPDKeys() const { return ppdKeys_; }
  // The panel's maps; the base has none. Keys the PPD lacks have no control.
  virtual std::optional<std::string> determineKey(const Control* control) const;
  virtual Control* determineUI(std::string_view key) const;
  virtual Control* determineLabel(std::string_view key) const;
  virtual Control* determineField(std::string_view key) const;
  virtual std::optional<std::string> determinePMKey(std::string_view key) const;
  virtual void initializeControls();
  void initControl(const std::string& key);
  virtual void resoreValues();
  virtual void saveValues();
  virtual void updateControls();
  virtual void constrainControls();
  // The action of every control.
  virtual void PPDOptionKeyValueDidChange(Control* control);
  std::optional<std::string> getSetting(std::string_view key) const;
  void setSetting(const std::string& value, const std::string& key);
  std::optional<std::string> captureControl(std::string_view key) const;
  void updateControl(const std::string& value, const std::string& key);
  std::optional<std::string> getPageSize() const;
  std::optional<std::string> ppdTitle(std::string_view key) const;
  // Returns the PPD title of the option whose rule gave the option check's
  // code, nothing for a code of no option (copies, output path, trans file).
  std::optional<std::string> refusedOptionTitle(int checkCode) const;
  std::string localizedString(std::string_view key) const;
  bool checkFileOutput() const;
  bool checkProcess(const std::vector<std::string>& names) const;
  // Panels go with their window: nothing is observed.
  void removeNotificationObserver() {}

  // Working values of the panel, by PPD key.
  const std::map<std::string, std::string>& outputBin() const { return outputBin_; }

  // Converters.
  static std::string stringFromBoolean(bool value);
  static bool booleanFromString(std::string_view text);
  static bool isTrueFromString(std::string_view text);
  static bool isFalseFromString(std::string_view text);
  static std::string stringFromInteger(long long value);
  static std::string stringFromFloat(double value);
  static std::string stringFromColor(const Colour& colour);
  static Colour colorFromString(std::string_view text);
  static std::string hexcolorFomrString(std::string_view text);
  static int inkFromString(std::string_view text);
  static int resolutionFromString(std::string_view text);
  static std::optional<std::string> cfstrFromPMKey(std::string_view name);

  // Help and alert flags.
  static std::string helpAnchor() { return "VnHelpAnchor"; }
  std::string helpBook() const { return services_.helpBook; }
  void showHelpFile() { shouldShowHelp(); }
  // Returns whether a help book was registered (none ships).
  bool registerHelp();
  bool shouldShowAlert(const std::string& key) const;
  // Records after an alert whether it is shown again: not when its
  // suppression check box was on.
  void alertDidEnd(int returnCode, bool suppressionOn, const std::string& key);

 protected:
  // Sets the panel's key table, which the maps answer from, and its keys
  // (setPPDKeys with the table's keys in order).
  void setKeyBindings(const std::vector<KeyBinding>* bindings);
  // Whether key is one of the panel's PPD keys (the PPD has it).
  bool hasKey(std::string_view key) const;
  // Returns the working value of key, the empty text when there is none.
  std::string workingValue(std::string_view key) const;
  // Stores a working value, only for the panel's own keys.
  void setWorkingValue(const std::string& key, const std::string& value);
  // Returns the control of an outlet that serves key, null when the layout
  // has none or the PPD lacks key.
  Control* keyControl(std::string_view outlet, std::string_view key) const;
  // Hide or enable a key's control, label and value field.
  void setKeyHidden(std::string_view key, bool hidden) const;
  void setKeyEnabled(std::string_view key, bool enabled) const;
  static void setHidden(Control* control, bool hidden);
  static void setEnabled(Control* control, bool enabled);
  EffectContent* effectContent() const { return effectContent_; }
  void closeColourPanel() const;
  const PdeServices& services() const { return services_; }
  PdeHost* host() const { return pdePluginCallbackObject_; }

 private:
  void showAlert(std::string_view messageKey) const;
  // Returns value, or the nearest value of the range when key's slider
  // cannot show it.
  std::string valueInRange(std::string_view key, std::string value) const;
  const KeyBinding* bindingOfKey(std::string_view key) const;
  Control* outletControl(std::string_view outlet) const;

  PdeServices services_;
  PdeHost* pdePluginCallbackObject_ = nullptr;
  std::string pdeName_;
  std::map<std::string, std::string> outputBin_;
  std::vector<std::string> ppdKeys_;
  const PpdModel* ppd_ = nullptr;
  const std::vector<KeyBinding>* bindings_ = nullptr;
  std::unique_ptr<Layout> layout_;
  EffectContent* effectContent_ = nullptr;
};

// Returns the PPD keyword of the option whose rule of the option check gives
// that code, nothing when the code belongs to no PPD option.
std::optional<std::string_view> optionOfCheckCode(int code);

// The panel type of the print dialog's own panels.
inline constexpr std::string_view kPanelTypeGeneral = "BDB091F4-E57F-11D3-B5CC-0050E4603277";

}  // namespace qvr::dialog
