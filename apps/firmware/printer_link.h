// The updater's printers: its wrapper and printer list over the wizard
// applications' shared printer wrapper and the library's printer list.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "apps/firmware/update_sheet.h"

namespace qvr::firmup {

// The value the updater's printer list stores for a queue of type mask
// `type`: 1 when it is reached over the network (bit 29), else 0.
uint32_t networkFlag(uint32_t type);

// Opens print queues through the flat printer interface.
class FlatPrinterAccess : public PrinterAccess {
 public:
  std::unique_ptr<PrinterWrapper> newWrapper() override;
  std::map<std::string, bool> getList() override;
};

}  // namespace qvr::firmup
