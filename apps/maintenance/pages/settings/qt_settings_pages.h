// The Qt binding of the settings page sets: each factory makes the page set
// with a view of widgets named by their outlets, for the page-set table.
#pragma once

#include <memory>

#include "apps/maintenance/pages/page_sets.h"
#include "apps/wizard/frame/wizard_pages.h"

namespace qvr::mainte {

// -11: starts on the printer's IP address configuration `context.assign`.
std::shared_ptr<wizard::NSWizardPages> makeIpPages(const PageSetContext& context);
std::shared_ptr<wizard::NSWizardPages> makeCircPages(const PageSetContext& context);
std::shared_ptr<wizard::NSWizardPages> makeHumidPages(const PageSetContext& context);
std::shared_ptr<wizard::NSWizardPages> makeTimePages(const PageSetContext& context);
std::shared_ptr<wizard::NSWizardPages> makeLogPages(const PageSetContext& context);

}  // namespace qvr::mainte
