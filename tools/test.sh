#!/usr/bin/env bash
# Runs every test on a fresh Debian 12 machine: installs what is missing,
# builds the `dev` preset and runs all tests, then the unit tests under the
# `asan` preset (AddressSanitizer + UndefinedBehaviorSanitizer), which builds
# only the unit tests and what they run. Each phase's time goes to the log.
set -euo pipefail
cd "$(dirname "$0")/.."
phase_start=$SECONDS
phase() {
  echo "== $1: $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}
bash tools/install-deps.sh
phase "dependencies"
jobs=$(nproc)
for preset in dev asan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  phase "$preset build"
  # Many of the dev tests wait on a private cupsd, the printer emulator or a
  # time-out rather than compute: twice as many at once as there are cores.
  test_jobs=$jobs
  [ "$preset" = dev ] && test_jobs=$((jobs * 2))
  ctest --preset "$preset" -j "$test_jobs"
  phase "$preset tests"
done
