// Saving a cache job to the place a user chose: the job file replaces what is
// there only once its copy is complete, so a failure never loses the user's
// old file.
#pragma once

#include <string>

namespace qvr::viewer {

// Moves `from` to `to`, replacing a file at `to`: a rename, or across file
// systems a copy to a temporary file beside `to`, synced and renamed over it,
// then the removal of `from`. A directory at `to` is never replaced. Returns
// 0, or the errno of the failure (`from` is then where it was).
int moveReplacing(const std::string& from, const std::string& to);

}  // namespace qvr::viewer
