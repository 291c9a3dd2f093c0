#!/usr/bin/env bash
# Retakes dialog/print-settings.png, the README's picture of qvr7m-print-settings:
# a private print scheduler with the project's queues (as tools/demo.sh
# starts one; root or sudo), the window of the printer queue on its Ink tab
# under Xvfb, then the scheduler is stopped. Not run by CI.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)

cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target rastertoqvr7m qvr7m_grab_print_settings

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "screenshot: the private print scheduler needs root (or sudo)" >&2; exit 1; }
  sudo="sudo"
fi

root=$($sudo mktemp -d /tmp/qvr7m-shot-XXXXXX)
stop() {
  $sudo sh "$source_dir/tests/cups/cupsd.sh" stop "$root" || true
  $sudo rm -rf "$root"
}
trap stop EXIT
$sudo chmod 0755 "$root"
$sudo sh tests/cups/cupsd.sh start "$root" >/dev/null
export CUPS_SERVER=$root/run/cups.sock
$sudo env CUPS_SERVER="$CUPS_SERVER" sh resources/setup-queues.sh --filter build/dev/filter/rastertoqvr7m \
  --filter-dir "$root/lib/filter" --ppd-dir "" --cache "$root/out/cache/" --device "file:///dev/null" \
  --printer QVR7m >/dev/null

HOME=$root xvfb-run -a -s "-screen 0 1024x768x24" ./build/dev/dialog/cups/qvr7m_grab_print_settings QVR7m \
  "$source_dir/dialog/print-settings.png"
echo "screenshot: dialog/print-settings.png"
