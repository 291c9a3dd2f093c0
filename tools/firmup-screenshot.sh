#!/usr/bin/env bash
# Takes the README's screenshot of the firmware updater under Xvfb: the
# window in demonstration mode on the parts step of a generated package,
# taken with ImageMagick's import.
#
#   tools/firmup-screenshot.sh [OUT.png]   (default: resources/screenshots/firmware-updater.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-resources/screenshots/firmware-updater.png}
cmake --build --preset dev --target firmup_window_shot firmware_packages >/dev/null
mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/shot.sh" <<'INNER'
set -euo pipefail
./build/dev/apps/firmware/firmup_window_shot build/dev/firmware_packages/intact.qzd >"$1/ready" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q READY "$1/ready" && break
  kill -0 "$pid" || exit 1
  sleep 0.1
done
grep -q READY "$1/ready"
import -window "QVR-7m Firmware Updater" "$2"
INNER
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb bash "$work/shot.sh" "$work" "$out"
echo "firmup-screenshot: $out"
