#!/usr/bin/env bash
# The main job on the embedded default, with no printer attached: builds the
# filter, starts a private print scheduler with the project's queues, prints
# the bundled sample image with lp to the file-output queue, shows the job
# file it leaves (path, size, layers, settings) with a preview PNG beside it,
# and stops the scheduler.
#
#   tools/demo.sh [IMAGE]     (default: resources/samples/sample.png)
#
# The scheduler needs root (it runs filters as user lp): the script uses sudo
# when it is not run as root. Results are kept in build/dev/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
image=${1:-$source_dir/resources/samples/sample.png}
[ -r "$image" ] || { echo "demo: cannot read $image" >&2; exit 1; }
image=$(cd "$(dirname "$image")" && pwd)/$(basename "$image")

bash tools/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$(nproc)" --target rastertoqvr7m qvr7m_jobinfo driver_folder

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "demo: the private print scheduler needs root (or sudo)" >&2; exit 1; }
  echo "demo: the private print scheduler needs root; using sudo"
  sudo="sudo"
fi

# The scheduler's tree: root-owned and 0755, as filters run as lp. The
# driver folder is copied in; the cache folder is open to all.
root=$($sudo mktemp -d /tmp/qvr7m-demo-XXXXXX)
cache=$root/out/cache/
stop() {
  $sudo sh "$source_dir/tests/cups/cupsd.sh" stop "$root" || true
  $sudo rm -rf "$root"
}
trap stop EXIT
$sudo chmod 0755 "$root"
$sudo cp -r build/dev/driver "$root/driver"
$sudo chmod -R a+rX "$root/driver"
$sudo sh tests/cups/cupsd.sh start "$root" "QVR7M_DRIVER_DIR=$root/driver/" "QVR7M_CACHE_DIR=$cache" >/dev/null
export CUPS_SERVER=$root/run/cups.sock
$sudo env CUPS_SERVER="$CUPS_SERVER" sh resources/setup-queues.sh --filter build/dev/filter/rastertoqvr7m \
  --filter-dir "$root/lib/filter" --ppd-dir "" --cache "$cache"
echo "demo: private scheduler on $CUPS_SERVER with the queue _FileOutput"

request=$(lp -d _FileOutput -t "QVR-7m sample" "$image")
job=${request#*-}
job=${job%% *}
echo "demo: $request"
job_file=$cache$job.zeq7
# The job file is complete when the filter has set it to 0777.
for _ in $(seq 1 1200); do
  [ "$(stat -c %a "$job_file" 2>/dev/null)" = 777 ] && break
  if lpstat -W completed -o _FileOutput 2>/dev/null | grep -q "_FileOutput-$job "; then
    [ "$(stat -c %a "$job_file" 2>/dev/null)" = 777 ] && break
    echo "demo: the job ended without a job file" >&2
    $sudo tail -n 40 "$root/log/error_log" >&2 || true
    exit 1
  fi
  sleep 0.1
done
if [ "$(stat -c %a "$job_file" 2>/dev/null)" != 777 ]; then
  echo "demo: no complete job file after 2 minutes" >&2
  $sudo tail -n 40 "$root/log/error_log" >&2 || true
  exit 1
fi
echo "demo: the filter left $job_file ($(stat -c %s "$job_file") bytes, mode $(stat -c %a "$job_file"))"

out=$source_dir/build/dev/demo
mkdir -p "$out"
echo
./build/dev/tools/qvr7m_jobinfo "$job_file" "$out/sample-preview.png"
cp "$job_file" "$out/sample.zeq7"
echo "demo: job file and preview kept in $out"
