// A queue's PPD file read into the panels' option model.
#pragma once

#include <optional>
#include <string>

#include "dialog/core/pde_host.h"

namespace qvr::dialog {

// Returns every option of the PPD at path (texts in UTF-8, choices in PPD
// order, defaults; nothing marked), nullopt when it cannot be read.
std::optional<PpdModel> readPpdModel(const std::string& path);

}  // namespace qvr::dialog
