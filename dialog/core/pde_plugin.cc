// The plug-in's panel list.
#include "dialog/core/pde_plugin.h"

#include "dialog/core/advanced_setting.h"
#include "dialog/core/ink_setting.h"
#include "dialog/core/machine_setting.h"
#include "dialog/core/main_setting.h"

namespace qvr::dialog {

std::vector<std::unique_ptr<PDEBaseView>> QVR7m_PDEPlugin::PDEPanelsForType(std::string_view type,
                                                                            PdeHost* host) const {
  std::vector<std::unique_ptr<PDEBaseView>> panels;
  // The type must match the dialog's own panel type text exactly; any other type returns an empty
  // list and creates no panel.
  if (type != kPanelTypeGeneral) return panels;
  // All four panels are created before any of them is initialised.
  std::unique_ptr<PDEBaseView> candidates[] = {
      std::make_unique<QVMainSetting>(services_), std::make_unique<QVInkSetting>(services_),
      std::make_unique<QVAdvancedSetting>(services_), std::make_unique<QVMachineSetting>(services_)};
  for (auto& panel : candidates) {
    // The list keeps the order main, ink, advanced, machine. A panel whose initWithCallback
    // returns false is not moved out, so it is destroyed when the candidates array goes out of
    // scope.
    if (panel->initWithCallback(host)) panels.push_back(std::move(panel));
  }
  return panels;
}

}  // namespace qvr::dialog
