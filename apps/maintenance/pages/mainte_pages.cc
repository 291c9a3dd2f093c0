/*
 * Narrows the frame's sheet to the maintenance WizardSheet, throwing std::logic_error for any
 * other sheet.
 */
#include "apps/maintenance/pages/mainte_pages.h"

#include <stdexcept>

namespace qvr::mainte {

WizardSheet& MaintePages::sheet() const {
  auto* sheet = dynamic_cast<WizardSheet*>(&NSWizardPages::sheet());
  if (sheet == nullptr) throw std::logic_error("a maintenance page set is in another application's sheet");
  return *sheet;
}

}  // namespace qvr::mainte
