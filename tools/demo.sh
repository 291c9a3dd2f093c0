#!/usr/bin/env bash
# The main job on the embedded default: builds the system and runs a job
# through what exists, with no printer attached.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)"
./build/dev/tools/qvr7m_demo "$@"
