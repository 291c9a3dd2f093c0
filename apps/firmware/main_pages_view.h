// The widgets of the updater's page set: six steps on a stacked widget, each
// control named by its outlet.
#pragma once

#include "apps/wizard/frame/controls.h"

namespace qvr::firmup {

// Returns a maker of the page set's Qt view.
wizard::ViewFactory mainPagesView();

}  // namespace qvr::firmup
