// What a cancelled job does: the print system stops the filter with SIGTERM.
#pragma once

namespace qvr::filter {

// Installs the SIGTERM handler: it ignores further SIGTERM, removes the job
// file noted below (an incomplete file must not stay in the viewer's folder)
// and ends the process with status 0. It does async-signal-safe work only.
void installCancelHandler();

// Notes the file the handler removes; null or "" forgets it. Paths longer
// than the handler's buffer are not noted.
void setCancelCleanupPath(const char* path);

// Ignores SIGTERM from now on (the job is complete).
void ignoreCancel();

}  // namespace qvr::filter
