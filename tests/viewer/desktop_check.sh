#!/usr/bin/env bash
# The desktop entry validates, and on a temporary install prefix the job
# type is found for any case of the extension and opens in the viewer.
#   desktop_check.sh <source dir> <build dir>
set -euo pipefail
src=$1
build=$2
desktop-file-validate "$src/resources/com.vantor.qvr7m.fileviewer.desktop"
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
cmake --install "$build" --prefix "$t" --component desktop >/dev/null
update-mime-database "$t/share/mime"
update-desktop-database "$t/share/applications"
export XDG_DATA_DIRS="$t/share:/usr/share" XDG_DATA_HOME="$t/home" XDG_CONFIG_HOME="$t/config"
export XDG_CURRENT_DESKTOP= DESKTOP_SESSION= KDE_FULL_SESSION= GNOME_DESKTOP_SESSION_ID=
touch "$t/a.zeq7" "$t/a.ZEQ7" "$t/b.Zeq2"
for f in a.zeq7 a.ZEQ7 b.Zeq2; do
  type=$(cd "$t" && xdg-mime query filetype "$f")
  [ "$type" = "application/x-qvr7m-job" ] || { echo "$f: $type"; exit 1; }
done
default=$(xdg-mime query default application/x-qvr7m-job)
[ "$default" = "com.vantor.qvr7m.fileviewer.desktop" ] || { echo "default: $default"; exit 1; }
echo "desktop integration ok"
