// The maintenance utility's table of page-set factories, over the page sets
// of every page-set folder.
#pragma once

#include "apps/maintenance/pages/page_sets.h"

namespace qvr::mainte {

// Returns the factory of a task's page-set id; an empty function for an id
// without page set (the host view then goes empty).
PageSetFactory pageSetFactory(int id);

}  // namespace qvr::mainte
