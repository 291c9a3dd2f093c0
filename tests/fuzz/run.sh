#!/usr/bin/env bash
# Builds the job-file reader with its libFuzzer target (clang-14; g++ has no
# libFuzzer) under ASan and UBSan and runs it.
#   tests/fuzz/run.sh [seconds] [work folder]
# seconds: -max_total_time (default 60). The corpus starts from the seed jobs
# in tests/fuzz/seeds/ and grows in the work folder (default build/fuzz).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-60}"
work="${2:-$root/build/fuzz}"
mkdir -p "$work/corpus" "$work/findings"
binary="$work/zep_file_fuzz"
sources=("$root"/library/zep_file.cc "$root"/library/zep_layer_image.cc "$root"/library/preview_colours.cc
         "$root"/library/preview_colour_tables.cc "$here"/zep_file_fuzz.cc)
newest=$(ls -t "${sources[@]}" "$root"/library/*.h "$0" | head -1)
if [ ! -x "$binary" ] || [ "$newest" -nt "$binary" ]; then
  clang++-14 -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root" -I"$root/include" "${sources[@]}" -o "$binary"
fi
cp -n "$here"/seeds/* "$work/corpus/" 2>/dev/null || true
cd "$work"
exec "$binary" -max_total_time="$seconds" -rss_limit_mb=4096 -malloc_limit_mb=2048 -timeout=30 \
  -artifact_prefix="$work/findings/" -print_final_stats=1 "$work/corpus"
