#!/usr/bin/env bash
# The updater as installed, into a staging folder: the program finds the
# shared library in the driver folder, and its desktop entry validates and
# starts that program.
#   install_check.sh <build dir> <driver folder>
set -euo pipefail
build=$1
driver=$2
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
DESTDIR="$t" cmake --install "$build" --prefix /usr --component firmup >/dev/null
DESTDIR="$t" cmake --install "$build" --prefix /usr --component desktop >/dev/null
runpath=$(readelf -d "$t/usr/bin/FirmwareUpdater" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = "$driver" ] || { echo "RUNPATH '$runpath', not '$driver'"; exit 1; }
entry="$t/usr/share/applications/com.vantor.qvr7m.firmup.desktop"
desktop-file-validate "$entry"
exec=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$t/usr/bin/$exec" ] || { echo "Exec=$exec is not the installed program"; exit 1; }
echo "install ok"
