#!/bin/sh
# Installs the QVR-7m filter and PPD and adds the print queues:
#   - a printer queue (when a device URI is given) and
#   - "_FileOutput", whose jobs land as job files in the cache folder for the
#     job-file viewer (device file:///dev/null; no description, so its
#     printer-info stays the queue name that says "FileOutput").
# Both queues carry the sides-imaged print setting as a queue default: jobs
# without it are finished by the filter without output. Their error policy
# is abort-job: a job the filter refuses (its options fail the check, its
# raster cannot be read) ends alone, and the next job prints.
#
# Talks to the scheduler CUPS_SERVER names (the system's by default), so the
# private test scheduler uses it with --filter-dir ROOT/lib/filter.
#
# Options:
#   --filter FILE        filter program to install (default: build/dev/filter/rastertoqvr7m)
#   --filter-dir DIR     filter folder of the scheduler (default: `cups-config --serverbin`/filter)
#   --ppd FILE           the PPD (default: qvr7m.ppd beside this script)
#   --ppd-dir DIR        also install the PPD there ("" to skip; default /usr/share/ppd/vantor)
#   --cache DIR          cache folder (default: $QVR7M_CACHE_DIR or /library/caches/com.vantor.qvr7m/)
#   --printer NAME       printer queue name (default: QVR7m)
#   --device URI         device of the printer queue; without it only "_FileOutput" is added
#   --file-output NAME   name of the file-output queue (default: _FileOutput; "" to skip)
#   --no-install         only add the queues (filter and PPD are in place)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
filter=$source_dir/build/dev/filter/rastertoqvr7m
filter_dir=
ppd=$here/qvr7m.ppd
ppd_dir=/usr/share/ppd/vantor
cache=${QVR7M_CACHE_DIR:-/library/caches/com.vantor.qvr7m/}
printer=QVR7m
device=
file_output=_FileOutput
install=yes
sides='com.apple.print.PrintSettings.PMTotalSidesImaged..n.-default=1'

fail() {
  echo "$0: $*" >&2
  exit 1
}

while [ $# -gt 0 ]; do
  case $1 in
    --filter) filter=$2; shift 2 ;;
    --filter-dir) filter_dir=$2; shift 2 ;;
    --ppd) ppd=$2; shift 2 ;;
    --ppd-dir) ppd_dir=$2; shift 2 ;;
    --cache) cache=$2; shift 2 ;;
    --printer) printer=$2; shift 2 ;;
    --device) device=$2; shift 2 ;;
    --file-output) file_output=$2; shift 2 ;;
    --no-install) install=no; shift ;;
    -h | --help) sed -n '2,/^set -eu/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) fail "unknown option $1 (see --help)" ;;
  esac
done

[ -r "$ppd" ] || fail "no PPD at $ppd"

if [ $install = yes ]; then
  if [ -z "$filter_dir" ]; then
    serverbin=$(cups-config --serverbin 2>/dev/null || echo /usr/lib/cups)
    filter_dir=$serverbin/filter
  fi
  [ -x "$filter" ] || fail "no filter program at $filter (build it first, or give --filter)"
  # cupsd runs only filters that are root-owned and not writable by others.
  install -d -m 0755 "$filter_dir"
  install -m 0755 "$filter" "$filter_dir/rastertoqvr7m"
  if [ -n "$ppd_dir" ]; then
    install -d -m 0755 "$ppd_dir"
    install -m 0644 "$ppd" "$ppd_dir/qvr7m.ppd"
  fi
fi

# The cache folder is shared by every user's jobs and the viewer, which
# removes job files others left: open to all, and not sticky.
mkdir -p "$cache"
chmod 0777 "$cache"
chmod -t "$cache"

# Adds and enables a queue on the PPD with the sides-imaged default and the
# abort-job error policy; lpadmin's note that PPD drivers are deprecated is
# dropped.
add_queue() {
  log=$(mktemp)
  if ! lpadmin -p "$1" -E -v "$2" -P "$ppd" -o "$sides" -o printer-error-policy=abort-job 2>"$log"; then
    cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  grep -v -i 'deprecated' "$log" >&2 || true
  rm -f "$log"
}

if [ -n "$device" ]; then
  add_queue "$printer" "$device" || fail "the queue $printer could not be added"
fi
if [ -n "$file_output" ]; then
  add_queue "$file_output" file:///dev/null ||
    fail "the queue $file_output could not be added; file: devices need 'FileDevice Yes' in cups-files.conf"
fi
