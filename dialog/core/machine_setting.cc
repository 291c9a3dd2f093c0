// Machine panel rules: which balances the ink set can change, and
// uni-directional printing at 1200 dpi only.
#include "dialog/core/machine_setting.h"

namespace qvr::dialog {
namespace {

// Each row ties a PPD keyword to its control, label and value-field outlets; the uni-direction row
// has a check box only. setKeyBindings keeps only the keywords the queue's PPD offers.
const std::vector<KeyBinding> kBindings = {
    {"ZeCyanBalance", "sliderCyan", "labelCyan", "textCyan"},
    {"ZeMagentaBalance", "sliderMagenta", "labelMagenta", "textMagenta"},
    {"ZeYellowBalance", "sliderYellow", "labelYellow", "textYellow"},
    {"ZeBlackBalance", "sliderBlack", "labelBlack", "textBlack"},
    {"ZeUniDirection", "checkUniDirection"},
};

}  // namespace

QVMachineSetting::~QVMachineSetting() {
  // Asks the services hook, when one is set, to close the colour panel, as shouldHide does.
  closeColourPanel();
}

bool QVMachineSetting::initWithCallback(PdeHost* host) {
  if (!PDEBaseView::initWithCallback(host)) return false;
  setPDEName("QVMachineSetting");
  setKeyBindings(&kBindings);
  return true;
}

bool QVMachineSetting::shouldHide() {
  closeColourPanel();
  return PDEBaseView::shouldHide();
}

std::string QVMachineSetting::panelName() const {
  return localizedString("QVMachineSetting");
}

void QVMachineSetting::resoreValues() {
  PDEBaseView::resoreValues();
  const int ink = inkFromString(getSetting("ZeInk").value_or(""));
  const int resolution = resolutionFromString(getSetting("ZeResolution").value_or(""));
  // Ink indexes follow kInks: 1 is WhiteOnly and 3 is BlackOnly. Resolution 1 is 1212dpi and 4 is
  // 12HQdpi.
  bColor = ink != 1;
  bMono = ink == 3;
  bRes1212 = resolution == 1 || resolution == 4;
}

void QVMachineSetting::constrainControls() {
  PDEBaseView::constrainControls();
  for (const char* key : {"ZeCyanBalance", "ZeMagentaBalance", "ZeYellowBalance"}) {
    // Cyan, magenta and yellow need colour ink that is not BlackOnly. Black is disabled only for
    // WhiteOnly.
    setKeyEnabled(key, bColor && !bMono);
  }
  setKeyEnabled("ZeBlackBalance", bColor);
  setKeyEnabled("ZeUniDirection", bRes1212);
}

SummaryInfo QVMachineSetting::summaryInfo() {
  SummaryInfo summary = PDEBaseView::summaryInfo();
  // The base summaryInfo calls resoreValues first, so bColor is fresh here. With WhiteOnly ink,
  // all four balance rows leave the summary.
  if (!bColor) {
    for (const char* key : {"ZeCyanBalance", "ZeMagentaBalance", "ZeYellowBalance", "ZeBlackBalance"}) {
      if (const auto title = ppdTitle(key)) summary.remove(*title);
    }
  }
  return summary;
}

}  // namespace qvr::dialog
