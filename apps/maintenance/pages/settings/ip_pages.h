// The IP settings task (page-set id -11): how the printer gets its IPv4
// settings, then the address, mask and gateway (by hand) or the host name
// (automatic), each sent when its step is left forward; then a closing
// message.
#pragma once

#include <cstdint>
#include <string>

#include "apps/maintenance/pages/mainte_pages.h"

namespace qvr::mainte {

class IpPages : public TaskPages {
 public:
  // `assign` is the printer's configuration the frame read just before:
  // 0 addresses by hand, 1 automatic.
  IpPages(uint8_t assign, wizard::ViewFactory view) : TaskPages(std::move(view)), m_assign(assign) {}

  void setLanguage() override;
  void startPage(int step) override;
  bool stopPage(int step) override;
  void actionWizardButton(int button, int step) override;
  // The host-name filter runs on every edit of the operator.
  void controlAction(std::string_view outlet) override;

 private:
  // Reads the chosen method's settings; returns the code.
  int readSettings();
  // Goes to the step of the method, with its start handler.
  void showMethodStep();

  uint8_t m_assign;
  uint32_t m_address = 0;
  uint32_t m_mask = 0;
  uint32_t m_gateway = 0;
  std::string m_hostname;
};

}  // namespace qvr::mainte
