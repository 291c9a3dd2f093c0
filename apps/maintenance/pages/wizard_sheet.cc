/*
 * Installs the maintenance alert lookup into the frame services, so every alert code is turned
 * into its message key through getErrMsg.
 */
#include "apps/maintenance/pages/wizard_sheet.h"

#include <string>

#include "apps/wizard/printer/printer_wrapper.h"

namespace qvr::mainte {

wizard::FrameServices WizardSheet::withMessageKeys(wizard::FrameServices services) {
  services.alertKey = [](int code) { return std::string(wizard::QvBidiWrap::getErrMsg(code)); };
  return services;
}

}  // namespace qvr::mainte
