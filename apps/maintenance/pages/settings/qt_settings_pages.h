// The Qt binding of the settings page sets: each factory makes the page set
// with a view of widgets named by their outlets, ready for the frame.
#pragma once

#include <cstdint>
#include <memory>

#include "apps/maintenance/frame/wizard_pages.h"

namespace qvr::mainte {

std::shared_ptr<wizard::NSWizardPages> makeQtIpPages(uint8_t assign);
std::shared_ptr<wizard::NSWizardPages> makeQtCircPages();
std::shared_ptr<wizard::NSWizardPages> makeQtHumidPages();
std::shared_ptr<wizard::NSWizardPages> makeQtTimePages();
std::shared_ptr<wizard::NSWizardPages> makeQtLogPages();

}  // namespace qvr::mainte
