// The Qt form of the adjustment page sets: a widget tree built from a set's
// layout table (every control named by its outlet), and a maker for each set
// that the frame's page-set table calls by id.
#pragma once

#include <memory>

#include "apps/maintenance/frame/wizard_pages.h"
#include "apps/maintenance/pages/adjust/adjust_layout.h"

class QWidget;

namespace qvr::mainte {

// Returns a new root widget holding the "tab" stack of the layout's steps and
// its example panels; the caller owns it.
QWidget* buildAdjustWidget(const PagesLayout& layout);

// Returns a new page set of the adjustment task `pagesId` (-2 to -7) with
// its Qt view, null for any other id.
std::shared_ptr<wizard::NSWizardPages> makeAdjustPages(int pagesId);

}  // namespace qvr::mainte
