// The main page's widgets: the printer choice above the task list.
#pragma once

#include "apps/wizard/frame/controls.h"

namespace qvr::mainte {

// Returns the factory of the main page's Qt view.
wizard::ViewFactory mainPagesView();

}  // namespace qvr::mainte
