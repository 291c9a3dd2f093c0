// The panels' services over the running system.
#include "dialog/core/pde_services.h"

#include "dialog/core/dialog_strings.h"
#include "platform/process_table.h"
#include "qvr7m_environment.h"

namespace qvr::dialog {
std::optional<bool> SystemProcessTable::running(std::string_view name) const {
  return platform::ownProcessRunning(name);
}

std::optional<bool> MemoryAlertFlagStore::flag(std::string_view key) const {
  const auto it = flags_.find(key);
  // Returning nothing for a key that was never recorded lets callers tell it apart from a stored
  // false.
  if (it == flags_.end()) return std::nullopt;
  return it->second;
}

PdeServices standardServices(LayoutLoader& layouts, AlertSink& alerts) {
  // These statics are built on the first call. Every services value returned shares them, so an
  // alert flag recorded through one panel is seen by all panels for the rest of the process.
  static const SystemProcessTable processes;
  static MemoryAlertFlagStore flags;
  PdeServices services;
  // Only pointers are kept, so the caller's loader and alert sink must outlive every copy of the
  // services.
  services.layouts = &layouts;
  services.alerts = &alerts;
  services.processes = &processes;
  services.strings = &qvrDialogStrings;
  // The lambda asks for the custom mode each time it is called, so a later change of mode is seen.
  services.setupMode = [] { return QVR_GetCustomMode(QVR7M_MODEL_BIT); };
  services.alertFlags = &flags;
  return services;
}

}  // namespace qvr::dialog
