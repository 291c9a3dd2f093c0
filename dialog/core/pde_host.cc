// The PPD option model of the panels.
#include "dialog/core/pde_host.h"

#include <algorithm>

namespace qvr::dialog {

// Looks up the option by keyword with a linear search. A replaced option keeps its place, so
// options() stays in the order in which each keyword was first added.
void PpdModel::addOption(Option option) {
  const auto it =
      std::find_if(options_.begin(), options_.end(), [&](const Option& o) { return o.keyword == option.keyword; });
  if (it != options_.end()) {
    *it = std::move(option);
  } else {
    options_.push_back(std::move(option));
  }
}

const PpdModel::Option* PpdModel::find(std::string_view keyword) const {
  const auto it = std::find_if(options_.begin(), options_.end(), [&](const Option& o) { return o.keyword == keyword; });
  // The pointer points into options_ and can become invalid after a later addOption appends.
  return it == options_.end() ? nullptr : &*it;
}

bool PpdModel::mark(std::string_view keyword, std::string value) {
  const auto it = std::find_if(options_.begin(), options_.end(), [&](const Option& o) { return o.keyword == keyword; });
  if (it == options_.end()) return false;
  // The value is stored as given, whether or not it is one of the option's choices.
  it->marked = std::move(value);
  return true;
}

}  // namespace qvr::dialog
