// The ink panel: ink amounts and white-ink settings, with the whiteness and
// print-time estimates.
#pragma once

#include "dialog/core/pde_base_view.h"
#include "qvr7m_option.h"

namespace qvr::dialog {

class QVInkSetting : public PDEBaseView {
 public:
  using PDEBaseView::PDEBaseView;
  bool initWithCallback(PdeHost* host) override;
  std::string panelName() const override;
  SummaryInfo summaryInfo() override;
  void initializeControls() override;
  void PPDOptionKeyValueDidChange(Control* control) override;
  void resoreValues() override;
  void constrainControls() override;
  // Returns the option record of the panel's values, for the estimates.
  _QVR7M_OPTION option() const;

 private:
  // Holds highlight, white enhance and anti-blur to the resolution's limits.
  // changedKey and newValue: a control's change, taken instead of the
  // working value; showInControls also shows each stored limit.
  void applyWhiteLimits(const std::optional<std::string>& changedKey, const std::optional<std::string>& newValue,
                        bool showInControls);
  void storeAndShow(const std::string& key, const std::string& value, bool showInControls);

  int byInk = kNotFound;
  int byFinishing = 0;
  int byResolution = kNotFound;
  bool bUniDirect = false;
  bool bColor = true;
  bool bWhite = false;
  bool bRes1212HQ = false;
  bool bRes1212 = false;
};

}  // namespace qvr::dialog
