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
  ctest --preset "$preset" -j "$jobs"
  phase "$preset tests"
done
