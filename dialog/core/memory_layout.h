// Panels' layouts held in memory: the controls of a panel description as
// plain values, for running the panels without a toolkit (tests, checks).
#pragma once

#include <memory>
#include <string_view>

#include "dialog/core/layout.h"
#include "dialog/core/panel_layouts.h"

namespace qvr::dialog {

// Returns the in-memory layout of description; the caller owns it.
std::unique_ptr<Layout> makeMemoryLayout(const PanelDescription& description);

// Builds in-memory layouts from the core's panel descriptions.
class MemoryLayoutLoader : public LayoutLoader {
 public:
  std::unique_ptr<Layout> loadLayout(std::string_view name) override;
};

}  // namespace qvr::dialog
