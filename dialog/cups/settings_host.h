// The print-settings window's host: a destination whose options the panels
// edit and which can save them and print with them.
#pragma once

#include <optional>
#include <string>

#include "dialog/core/pde_host.h"

namespace qvr::dialog {

// What the window needs of its host beyond the panels' callbacks: the
// paper, saving, the option check and printing (CupsDestHost on a queue).
class SettingsHost : public PdeHost {
 public:
  virtual void setPaperName(const std::string& name) = 0;
  // Returns an error text, nothing on success.
  virtual std::optional<std::string> save() const = 0;
  // Returns 0 or the option check's negative code.
  virtual int checkOptions() const = 0;
  // Returns the job id, or 0 with the reason in *error.
  virtual int printFile(const std::string& path, std::string* error) const = 0;
};

}  // namespace qvr::dialog
