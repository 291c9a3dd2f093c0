#!/usr/bin/env bash
# The updater's desktop entry, installed on a temporary prefix, validates and
# starts the program the build makes.
#   desktop_check.sh <build dir> <built FirmwareUpdater>
set -euo pipefail
build=$1
program=$2
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
cmake --install "$build" --prefix "$t" --component desktop >/dev/null
entry="$t/share/applications/com.vantor.qvr7m.firmup.desktop"
desktop-file-validate "$entry"
exec=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec" = "$(basename "$program")" ] || { echo "Exec=$exec"; exit 1; }
echo "desktop entry ok"
