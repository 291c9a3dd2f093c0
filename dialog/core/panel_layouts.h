// The four panels' layouts as data: every control by its outlet name, with
// what the rules depend on (the resolution cells' tags, slider ranges, the
// `effectContent` key a value-showing control is bound to). Both the in-memory
// and the widget layout are built from these descriptions.
#pragma once

#include <string_view>
#include <vector>

#include "dialog/core/layout.h"

namespace qvr::dialog {

struct ControlSpec {
  std::string_view outlet;
  ControlKind kind;
  // Sliders, colour wells and value fields: their `effectContent` key.
  std::string_view binding = {};
  // Matrices: one tag per cell, row by row, in `columns` columns.
  std::vector<int> cellTags = {};
  int columns = 1;
  // Sliders: range, step between values and tick marks.
  double minimum = 0;
  double maximum = 0;
  double step = 1;
  int tickMarks = 0;
  // Buttons: a check box keeps a state.
  bool checkBox = false;
};

struct PanelDescription {
  std::string_view name;
  std::vector<ControlSpec> controls;
};

// Returns the layout description of the panel named name, null for none.
const PanelDescription* panelDescription(std::string_view name);

}  // namespace qvr::dialog
