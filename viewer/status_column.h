// Places the status column of a job into the document's main view.
#pragma once

#include <QWidget>
#include <vector>

#include "viewer/job_rows.h"

namespace qvr::viewer {

// Adds the labels, values and separators of `items` to `view` and moves
// `detailButton` (may be null) to its place. Returns the widgets added, in
// order; their object names are "statusLabel", "statusValue" and
// "statusSeparator".
std::vector<QWidget*> placeStatusColumn(QWidget* view, const std::vector<StatusItem>& items, QWidget* detailButton);

}  // namespace qvr::viewer
