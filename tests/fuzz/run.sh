#!/usr/bin/env bash
# Builds a libFuzzer target (clang-14; g++ has no libFuzzer) under ASan and
# UBSan and runs it.
#   tests/fuzz/run.sh [seconds] [work folder] [target]
# seconds: -max_total_time (default 60). target: zep_file (the job-file
# reader, default), job_commands (the element copy and the print time) or
# job_transforms (the merge and the split).
# The corpus starts from the seed jobs in tests/fuzz/seeds/ and grows in
# the work folder (default build/fuzz), one per target.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-60}"
work="${2:-$root/build/fuzz}"
target="${3:-zep_file}"
case "$target" in
  zep_file)
    corpus="$work/corpus"
    sources=("$root"/library/zep_file.cc "$root"/library/zep_layer_image.cc "$root"/library/preview_colours.cc
             "$root"/library/preview_colour_tables.cc "$here"/zep_file_fuzz.cc) ;;
  job_commands)
    corpus="$work/corpus-job_commands"
    sources=("$root"/library/job_commands.cc "$root"/library/print_time.cc "$here"/job_commands_fuzz.cc) ;;
  job_transforms)
    corpus="$work/corpus-job_transforms"
    sources=("$root"/library/job_commands.cc "$root"/library/dot_count_params.cc
             "$root"/library/job_transform_frame.cc "$root"/library/job_merging.cc "$root"/library/job_splitting.cc
             "$here"/job_transforms_fuzz.cc) ;;
  *) echo "unknown target $target" >&2; exit 2 ;;
esac
mkdir -p "$corpus" "$work/findings"
binary="$work/${target}_fuzz"
newest=$(ls -t "${sources[@]}" "$root"/library/*.h "$root"/include/*.h "$0" | head -1)
if [ ! -x "$binary" ] || [ "$newest" -nt "$binary" ]; then
  clang++-14 -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root" -I"$root/include" "${sources[@]}" -o "$binary"
fi
cp -n "$here"/seeds/* "$corpus/" 2>/dev/null || true
cd "$work"
exec "$binary" -max_total_time="$seconds" -rss_limit_mb=4096 -malloc_limit_mb=2048 -timeout=30 \
  -artifact_prefix="$work/findings/" -print_final_stats=1 "$corpus"
