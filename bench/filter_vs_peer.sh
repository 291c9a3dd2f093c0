#!/usr/bin/env bash
# The filter beside the stock CUPS inkjet driver on the same synthetic
# photo-like picture, run after run, interleaved:
#   ours: rastertoqvr7m, 7x8-inch platen at 1212 dpi, white and colour, from a
#         600-dpi raster;
#   peer: rastertogutenprint.5.3 (escp2-3880, 1440x1440 "Super Photo",
#         EvenTone dithering), 4x4-inch page, from a 1440-dpi raster.
# Prints CPU seconds, wall seconds, peak RSS and output dot positions per
# CPU-second and per wall second (best and median of the runs), and the
# ratios of ours to the peer's. Installs the peer's package (and GNU time)
# with apt-get when they are missing.
#
#   bash bench/filter_vs_peer.sh [runs=5]     (JOBS=n caps the build's jobs)
set -euo pipefail
runs=${1:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/release"
peer_filter=/usr/lib/cups/filter/rastertogutenprint.5.3
peer_driver=/usr/lib/cups/driver/gutenprint.5.3

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
need=()
[ -x "$peer_filter" ] || need+=(printer-driver-gutenprint)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi

(cd "$root" && cmake --preset release >/dev/null &&
  cmake --build --preset release -j "${JOBS:-$(nproc)}" --target rastertoqvr7m make_raster driver_folder >/dev/null)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$peer_driver" cat gutenprint.5.3://escp2-3880/expert >"$work/peer.ppd"
"$build/bench/make_raster" "$work/ours.ras" 7 8 600 600
# cupsCompression 7 and cupsRowFeed 7 are the peer's 1440x1440 and Super Photo.
"$build/bench/make_raster" "$work/peer.ras" 4 4 1440 1440 7 7
mkdir -p "$work/cache"

ours_positions=$((7 * 1200 * 8 * 1200))
peer_positions=$((4 * 1440 * 4 * 1440))

# Appends "cpu wall rss_kb" of one run to $work/<name>.runs.
run_ours() {
  /usr/bin/time -f "%U %S %e %M" -o "$work/t" env PPD="$root/resources/qvr7m.ppd" \
    QVR7M_DRIVER_DIR="$build/driver" QVR7M_CACHE_DIR="$work/cache" "$build/filter/rastertoqvr7m" 1 bench ours 1 \
    "PageSize=7x8 ZeInk=WhiteColor ZeResolution=1212dpi com.apple.print.PrintSettings.PMTotalSidesImaged..n.=1" \
    "$work/ours.ras" >"$work/ours.out" 2>"$work/ours.err" || { cat "$work/ours.err" >&2; exit 1; }
  awk '{ printf "%.3f %.3f %d\n", $1 + $2, $3, $4 }' "$work/t" >>"$work/ours.runs"
}
run_peer() {
  /usr/bin/time -f "%U %S %e %M" -o "$work/t" env PPD="$work/peer.ppd" "$peer_filter" 1 bench peer 1 \
    "PageSize=Custom.288x288 ColorModel=RGB Resolution=1441x720dpi StpQuality=HighPhoto StpDitherAlgorithm=EvenTone" \
    "$work/peer.ras" >"$work/peer.out" 2>"$work/peer.err" || { cat "$work/peer.err" >&2; exit 1; }
  awk '{ printf "%.3f %.3f %d\n", $1 + $2, $3, $4 }' "$work/t" >>"$work/peer.runs"
}

for ((i = 0; i < runs; i++)); do
  run_ours
  run_peer
done

# best / median of a column (1 cpu, 2 wall, 3 rss) of a runs file.
stat() {
  sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%s %s\n", v[1], m }'
}

report() {
  local name=$1 positions=$2
  read -r cpu_best cpu_median < <(stat "$work/$name.runs" 1)
  read -r wall_best wall_median < <(stat "$work/$name.runs" 2)
  read -r rss_best rss_median < <(stat "$work/$name.runs" 3)
  awk -v n="$name" -v p="$positions" -v cb="$cpu_best" -v cm="$cpu_median" -v wb="$wall_best" -v wm="$wall_median" \
    -v rb="$rss_best" -v rm="$rss_median" 'BEGIN {
    printf "%-5s positions %6.1f M  CPU s %6.2f (median %6.2f)  wall s %6.2f (median %6.2f)  peak RSS %6.1f MB (median %6.1f)\n",
      n, p / 1e6, cb, cm, wb, wm, rb / 1024, rm / 1024
    printf "      M positions per CPU-second %7.1f (median %7.1f), per wall second %7.1f (median %7.1f)\n",
      p / cb / 1e6, p / cm / 1e6, p / wb / 1e6, p / wm / 1e6 }'
  echo "$positions $cpu_best $cpu_median $wall_best $wall_median" >"$work/$name.sum"
}

echo "runs: $runs, load average: $(cut -d' ' -f1-3 /proc/loadavg), cores: $(nproc)"
report ours "$ours_positions"
report peer "$peer_positions"
read -r op ocb ocm owb owm <"$work/ours.sum"
read -r pp pcb pcm pwb pwm <"$work/peer.sum"
awk -v op="$op" -v ocb="$ocb" -v ocm="$ocm" -v owb="$owb" -v owm="$owm" \
  -v pp="$pp" -v pcb="$pcb" -v pcm="$pcm" -v pwb="$pwb" -v pwm="$pwm" 'BEGIN {
  printf "ratio ours/peer: per CPU-second %.1fx (medians %.1fx), per wall second %.1fx (medians %.1fx)\n",
    (op / ocb) / (pp / pcb), (op / ocm) / (pp / pcm), (op / owb) / (pp / pwb), (op / owm) / (pp / pwm) }'
