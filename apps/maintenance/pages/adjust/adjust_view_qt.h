// The Qt form of the adjustment page sets: a widget tree built from a set's
// layout table (every control named by its outlet), and a maker for each set
// that the frame's page-set table calls by id.
#pragma once

#include <memory>

#include "apps/maintenance/pages/adjust/adjust_layout.h"
#include "apps/maintenance/pages/page_sets.h"
#include "apps/wizard/frame/wizard_pages.h"

class QWidget;

namespace qvr::mainte {

// Returns a new root widget holding the "tab" stack of the layout's steps and
// its example panels; the caller owns it.
QWidget* buildAdjustWidget(const PagesLayout& layout);

// Return a new page set of each adjustment task with its Qt view, for the
// frame's page-set table.
std::shared_ptr<wizard::NSWizardPages> makeVRatePages(const PageSetContext&);
std::shared_ptr<wizard::NSWizardPages> makeColorPages(const PageSetContext&);
std::shared_ptr<wizard::NSWizardPages> makeFirePages(const PageSetContext&);
std::shared_ptr<wizard::NSWizardPages> makeSamePages(const PageSetContext&);
std::shared_ptr<wizard::NSWizardPages> makeFeedPages(const PageSetContext&);
std::shared_ptr<wizard::NSWizardPages> makePosPages(const PageSetContext&);

}  // namespace qvr::mainte
