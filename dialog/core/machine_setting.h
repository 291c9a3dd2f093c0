// The machine panel: the four colour balances and uni-directional printing.
#pragma once

#include "dialog/core/pde_base_view.h"

namespace qvr::dialog {

class QVMachineSetting : public PDEBaseView {
 public:
  using PDEBaseView::PDEBaseView;
  ~QVMachineSetting() override;
  bool initWithCallback(PdeHost* host) override;
  bool shouldHide() override;
  std::string panelName() const override;
  SummaryInfo summaryInfo() override;
  void resoreValues() override;
  void constrainControls() override;

 private:
  bool bColor = true;
  bool bMono = false;
  bool bRes1212 = false;
};

}  // namespace qvr::dialog
