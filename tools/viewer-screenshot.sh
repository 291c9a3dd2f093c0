#!/usr/bin/env bash
# Takes the README's screenshot of a viewer document window under Xvfb: the
# demo's job file (tools/demo.sh makes it) or the given one.
#
#   tools/viewer-screenshot.sh [JOB] [OUT.png]   (default: build/dev/demo/sample.zeq7,
#                                                 resources/screenshots/viewer-window.png)
set -euo pipefail
cd "$(dirname "$0")/.."
job=${1:-build/dev/demo/sample.zeq7}
out=${2:-resources/screenshots/viewer-window.png}
[ -r "$job" ] || bash tools/demo.sh
cmake --build --preset dev --target viewer_window_shot >/dev/null
mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 1400x1000x24" env QT_QPA_PLATFORM=xcb ./build/dev/viewer/viewer_window_shot "$job" "$out"
echo "viewer-screenshot: $out"
