#!/usr/bin/env bash
# The peer of band_raster_bench: `vips resize` (Debian libvips-tools) with the
# linear kernel scaling an RGBA source of 3000 x 3000 and 8000 x 8000 pixels
# to the width of a 16-inch page (9600 pixels), on one thread and on all, in
# output megapixels per CPU-second.
#   bench/band_raster_vips.sh [work folder]
set -euo pipefail
work="${1:-$(mktemp -d)}"
mkdir -p "$work"
for side in 3000 8000; do
  vips gaussnoise "$work/g.v" "$side" "$side" --mean 128 --sigma 40
  vips cast "$work/g.v" "$work/g8.v" uchar
  vips bandjoin "$work/g8.v $work/g8.v $work/g8.v $work/g8.v" "$work/rgba.v"
  scale=$(python3 -c "print(9600 / $side)")
  for threads in 1 all; do
    flags=()
    [ "$threads" = all ] || flags=(--vips-concurrency="$threads")
    t=$( { /usr/bin/time -f "%U %S" vips resize "$work/rgba.v" "$work/out.v" "$scale" --kernel linear \
           "${flags[@]}" >/dev/null; } 2>&1 | tail -1)
    cpu=$(echo "$t" | awk '{print $1 + $2}')
    mpx=$(python3 -c "print(round(9600 * 9600 / 1e6 / $cpu, 1))")
    echo "source ${side}x${side}, threads ${threads}: ${cpu} CPU s, ${mpx} Mpx per CPU-second"
  done
  rm -f "$work/g.v" "$work/g8.v" "$work/rgba.v" "$work/out.v"
done
