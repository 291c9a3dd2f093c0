// The print-dialog plug-in: hands the dialog its four panels.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "dialog/core/pde_base_view.h"

namespace qvr::dialog {

class QVR7m_PDEPlugin {
 public:
  explicit QVR7m_PDEPlugin(PdeServices services) : services_(std::move(services)) {}
  bool initWithBundle() { return true; }
  // Returns, for the dialog's own panel type, the main, ink, advanced and
  // machine panels created on host (a panel that gives nothing is left
  // out); for any other type none. The caller owns the panels.
  std::vector<std::unique_ptr<PDEBaseView>> PDEPanelsForType(std::string_view type, PdeHost* host) const;

 private:
  PdeServices services_;
};

}  // namespace qvr::dialog
