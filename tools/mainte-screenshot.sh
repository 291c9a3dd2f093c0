#!/usr/bin/env bash
# Takes the README's screenshot of the maintenance utility's main page under
# Xvfb: the utility runs on a private session bus, which sends it
# "printer=Virtual Printer" so that it lists the virtual printer without any
# printer or print queue.
#
#   tools/mainte-screenshot.sh [OUT.png]   (default: resources/screenshots/mainte-main.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-resources/screenshots/mainte-main.png}
cmake --build --preset dev --target MaintenanceUtility >/dev/null
mkdir -p "$(dirname "$out")"
out=$(realpath "$out")
program=$(realpath build/dev/apps/maintenance/app/MaintenanceUtility)

inner=$(mktemp)
trap 'rm -f "$inner"' EXIT
cat >"$inner" <<'SCRIPT'
set -euo pipefail
program=$1 out=$2
work=$(mktemp -d)
bus_pid=""
utility_pid=""
cleanup() {
  [ -n "$utility_pid" ] && kill "$utility_pid" 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
dbus-daemon --session --nofork --print-address=1 >"$work/address" 2>/dev/null &
bus_pid=$!
for _ in $(seq 50); do [ -s "$work/address" ] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/address")
# No print system: the list is empty until the request names the virtual printer.
CUPS_SERVER=/nonexistent/cups.sock XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=xcb "$program" >/dev/null 2>&1 &
utility_pid=$!
title="QVR-7m Maintenance Utility"
for _ in $(seq 100); do xwininfo -root -tree | grep -q "\"$title\"" && break; sleep 0.1; done
sleep 0.5
dbus-send --session --type=signal /com/vantor/qvrmax com.vantor.qvrmax.mainte string:'printer=Virtual Printer&menu=0'
sleep 1
import -window "$title" "$out"
SCRIPT
xvfb-run -a -s "-screen 0 1024x768x24" bash "$inner" "$program" "$out"
echo "mainte-screenshot: $out"
