// Finding a print queue by the name people see.
#pragma once

#include <optional>
#include <string_view>

#include "platform/print_system.h"

namespace qvr::platform {

// Returns the first queue of one printSystem().queues() list whose display
// name equals name byte for byte (case-sensitive), nullopt for none.
std::optional<PrintQueue> findQueue(std::string_view name);

}  // namespace qvr::platform
