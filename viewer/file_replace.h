// Saving a cache job to the place a user chose: the job file replaces what is
// there only once its copy is complete, so a failure never loses the user's
// old file.
#pragma once

#include <string>

namespace qvr::viewer {

// Moves `from` to `to`, replacing a file at `to`, so that the result belongs
// to the saving user with the mode of a file the user made (0666 less the
// umask): a job of another owner, or one on another file system, is copied
// into a new file beside `to` (O_CREAT | O_EXCL, 0666), synced and renamed
// over it, and only then removed; the user's own job is renamed and given
// that mode. A directory at `to` is never replaced. Returns 0, or the errno
// of the failure (`from` and a file at `to` are then as they were).
int moveReplacing(const std::string& from, const std::string& to);

}  // namespace qvr::viewer
