// The main panel: platen height, ink set, finishing, eco mode, resolution.
#pragma once

#include "dialog/core/pde_base_view.h"

namespace qvr::dialog {

class QVMainSetting : public PDEBaseView {
 public:
  using PDEBaseView::PDEBaseView;
  bool initWithCallback(PdeHost* host) override;
  std::string panelName() const override;
  SummaryInfo summaryInfo() override;
  void initializeControls() override;
  void PPDOptionKeyValueDidChange(Control* control) override;
  void saveValues() override;
  void constrainControls() override;

 private:
  MatrixControl* resolutionMatrix() const;
};

}  // namespace qvr::dialog
