/*
 * Applies a table of outlet-and-key pairs by setting each named control's text to the localised
 * string of its key.
 */
#include "apps/maintenance/pages/settings/page_texts.h"

#include "apps/wizard/frame/localisation.h"

namespace qvr::mainte {

void setLocalizedTexts(wizard::NSWizardPages& pages, std::span<const OutletText> texts) {
  for (const OutletText& text : texts) wizard::setLocalizedText(pages.control(text.outlet), text.key);
}

}  // namespace qvr::mainte
