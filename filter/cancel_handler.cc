// SIGTERM handling of the filter.
#include "filter/cancel_handler.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace qvr::filter {
namespace {

// The handler may only read what is complete: the path is written first,
// then published through the flag.
char cleanupPath[4096];
volatile sig_atomic_t cleanupNoted = 0;

void onTerminate(int) {
  ::signal(SIGTERM, SIG_IGN);
  if (cleanupNoted) ::unlink(cleanupPath);
  // Buffered standard output is not flushed: stdio is not async-signal-safe
  // and the job is being cancelled anyway.
  ::_exit(0);
}

}  // namespace

void installCancelHandler() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = onTerminate;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
}

void setCancelCleanupPath(const char* path) {
  cleanupNoted = 0;
  if (!path || !*path || std::strlen(path) >= sizeof cleanupPath) return;
  std::memcpy(cleanupPath, path, std::strlen(path) + 1);
  cleanupNoted = 1;
}

void ignoreCancel() {
  ::signal(SIGTERM, SIG_IGN);
}

}  // namespace qvr::filter
