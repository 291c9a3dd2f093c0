// The fixed texts of a page set's controls, as a table of outlets and keys.
#pragma once

#include <span>
#include <string_view>

#include "apps/wizard/frame/wizard_pages.h"

namespace qvr::mainte {

struct OutletText {
  std::string_view outlet;
  std::string_view key;
};

// Sets each outlet's text (or title) to the localised text of its key.
void setLocalizedTexts(wizard::NSWizardPages& pages, std::span<const OutletText> texts);

}  // namespace qvr::mainte
