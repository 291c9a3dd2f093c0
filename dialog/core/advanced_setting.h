// The advanced panel: transparent colour and tolerance, minimum white with
// its two ranges, choke, saturation, brightness and contrast.
#pragma once

#include "dialog/core/pde_base_view.h"

namespace qvr::dialog {

class QVAdvancedSetting : public PDEBaseView {
 public:
  using PDEBaseView::PDEBaseView;
  ~QVAdvancedSetting() override;
  bool initWithCallback(PdeHost* host) override;
  bool shouldHide() override;
  std::string panelName() const override;
  SummaryInfo summaryInfo() override;
  void initializeControls() override;
  void updateControls() override;
  std::optional<std::string> determineKey(const Control* control) const override;
  std::optional<std::string> determinePMKey(std::string_view key) const override;
  void PPDOptionKeyValueDidChange(Control* control) override;
  void resoreValues() override;
  void constrainControls() override;
  // The action of the minimum-white matrix.
  void selectMinWhite(Control* matrix);

 private:
  SliderControl* minWhiteSlider() const;
  MatrixControl* minWhiteMatrix() const;
  // Sets the slider's range for the matrix column, with its tick marks.
  void setMinWhiteRange(int column);

  bool bColor = true;
  bool bWhite = false;
  bool bBlackTs = false;
  bool bEcoMode = false;
};

}  // namespace qvr::dialog
