#!/usr/bin/env bash
# Builds one libFuzzer target straight from its sources (clang-14; g++ has no
# libFuzzer) under ASan and UBSan and runs it. The readers of the filter,
# library, pipeline and platform go through run.sh and the project's own
# build instead; these targets need only a few files each.
#   tests/fuzz/run_standalone.sh <target> [seconds] [work folder] [libFuzzer options...]
# target: bidi_framing_fuzz, status_records_fuzz, firmware_package_fuzz,
# job_commands_fuzz (the element copy and the print time) or
# job_transforms_fuzz (the merge, the split, both stackings, the reversal,
# the polyester and the divide rewrites) or log_data_fuzz (the printer
# log reader and its history writers); seconds: -max_total_time
# (default 60). The corpus starts from the target's seeds and grows in the
# work folder (default build/fuzz). Extra options go to libFuzzer, e.g.
# -fork=4 -ignore_crashes=1 for a long run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
target="${1:?usage: run_standalone.sh <target> [seconds] [work folder]}"
shift
seconds="${1:-60}"
work="${2:-$root/build/fuzz}"
shift $(($# < 2 ? $# : 2))
# Absolute, since the run changes into it.
mkdir -p "$work"
work="$(cd "$work" && pwd)"
extra=()
case "$target" in
  bidi_framing_fuzz)
    sources=("$root"/bidi/link/error.cc "$root"/bidi/link/job_framing.cc "$root"/bidi/link/control_framing.cc
             "$root"/bidi/link/answer_limits.cc)
    headers=("$root"/bidi/link/*.h "$root"/tests/bidi/link/piece_streambuf.h)
    seeds="$here/seeds/$target"
    corpus="$work/$target-corpus"
    # The byte view may zero-fill up to 256 MiB; nothing else comes close.
    malloc_limit=512 ;;
  status_records_fuzz)
    sources=("$root"/bidi/status/*.cc "$root"/bidi/link/date_time.cc "$root"/bidi/link/ipv4_address.cc
             "$root"/bidi/link/firmware_version.cc "$root"/bidi/link/ink_cartridge_status.cc)
    headers=("$root"/bidi/status/*.h "$root"/bidi/link/*.h)
    # The status blocks the build generates seed the corpus (their index not).
    seeds="$work/$target-seeds"
    mkdir -p "$seeds"
    cp -n "$work"/../status_vectors/*.bin "$seeds"/ 2>/dev/null || true
    corpus="$work/$target-corpus"
    malloc_limit=64 ;;
  job_commands_fuzz)
    sources=("$root"/library/jobfile/job_commands.cc "$root"/library/jobfile/print_time.cc)
    headers=("$root"/library/jobfile/*.h "$root"/include/*.h)
    seeds="$here/seeds"
    corpus="$work/$target-corpus"
    malloc_limit=2048 ;;
  job_transforms_fuzz)
    sources=("$root"/library/jobfile/job_commands.cc "$root"/library/jobfile/dot_count_params.cc
             "$root"/library/jobfile/job_transform_frame.cc "$root"/library/jobfile/job_merging.cc
             "$root"/library/jobfile/job_splitting.cc "$root"/library/jobfile/job_stacking.cc
             "$root"/library/jobfile/job_rewrites.cc)
    headers=("$root"/library/jobfile/*.h "$root"/include/*.h)
    seeds="$here/seeds"
    corpus="$work/$target-corpus"
    malloc_limit=2048 ;;
  firmware_package_fuzz)
    sources=("$root"/apps/firmware/firmware_package.cc)
    headers=("$root"/apps/firmware/firmware_package.h)
    # The packages the build generates seed the corpus.
    seeds="$work/$target-seeds"
    mkdir -p "$seeds"
    cp -n "$work"/../firmware_packages/*.qzd "$seeds"/ 2>/dev/null || true
    corpus="$work/$target-corpus"
    malloc_limit=64 ;;
  log_data_fuzz)
    sources=("$root"/bidi/interface/log_data.cc "$root"/bidi/interface/log_history.cc)
    headers=("$root"/bidi/interface/log_*.h "$root"/platform/byte_order.h "$here"/fuzz_support.h)
    # Logs of every record kind and the irregular cases seed the corpus.
    seeds="$work/$target-seeds"
    mkdir -p "$seeds"
    for scenario in history maintenance misaligned param5 reader partial_header cut_params print_mode; do
      [ -e "$seeds/$scenario.log" ] || python3 -B "$root"/tests/fixtures/log/gen_log.py "$scenario" "$seeds/$scenario.log"
    done
    corpus="$work/$target-corpus"
    malloc_limit=64 ;;
  remote_request_fuzz)
    sources=("$root"/apps/maintenance/app/remote_request.cc)
    headers=("$root"/apps/maintenance/app/remote_request.h "$here"/fuzz_support.h)
    # Requests as another program sends them.
    seeds="$work/$target-seeds"
    mkdir -p "$seeds"
    printf 'printer=QVR7m_Office&menu=2' >"$seeds/printer_menu"
    printf 'menu=  -0042x&menu=99999999999&&=&printer' >"$seeds/odd_menus"
    printf 'echo' >"$seeds/echo"
    corpus="$work/$target-corpus"
    malloc_limit=64 ;;
  reply_readers_fuzz)
    sources=("$root"/apps/wizard/printer/reply_readers.cc)
    headers=("$root"/apps/wizard/printer/reply_readers.h "$root"/apps/wizard/printer/printer_wrapper.h
             "$here"/fuzz_support.h)
    # Byte 0 picks the reader (see the target); replies as the printer gives them.
    seeds="$work/$target-seeds"
    mkdir -p "$seeds"
    printf '\000{"digits_18_code":"123456789012345678","serial_number":"QV0001","mac_address":"00:11:22:33:44:55"}' \
      >"$seeds/identifiers"
    printf '\001{"main_pcb_firmware":"1.02.0304","lcd_firmware":"A.0B","message_data":"x"}' >"$seeds/versions"
    printf '\00207:30' >"$seeds/schedule_time"
    printf '\003{"07:30":"normal","19:05":"long","aa":1,"00:00":"LONG"}' >"$seeds/circulation"
    printf '\004{"0":"07:30,19:00","6":"08:00,","3":"1,2,3","9":"00:00,00:01"}' >"$seeds/humidify"
    printf '\005\001\000\000\000\002\000\000\000position block' >"$seeds/position"
    corpus="$work/$target-corpus"
    malloc_limit=64 ;;
  status_files_fuzz)
    # The ink-version reader lives beside the status services, whose network
    # and flat-interface parts the target never calls: unused sections go.
    sources=("$root"/bidi/interface/status_files.cc "$root"/bidi/interface/status_services.cc)
    headers=("$root"/bidi/interface/status_services.h "$root"/include/qvr7m_log.h "$here"/fuzz_support.h)
    extra=(-ffunction-sections -fdata-sections -fuse-ld=lld -Wl,--gc-sections)
    # The status blocks the build generates seed the corpus (their index not).
    seeds="$work/$target-seeds"
    mkdir -p "$seeds"
    cp -n "$work"/../status_vectors/*.bin "$seeds"/ 2>/dev/null || true
    corpus="$work/$target-corpus"
    malloc_limit=64 ;;
  *) echo "run.sh: unknown fuzz target $target" >&2; exit 2 ;;
esac
sources+=("$here/$target.cc")
mkdir -p "$corpus" "$work/findings"
binary="$work/$target"
newest=$(ls -t "${sources[@]}" "${headers[@]}" "$0" | head -1)
if [ ! -x "$binary" ] || [ "$newest" -nt "$binary" ]; then
  clang++-14 -std=c++20 -O1 -gline-tables-only -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root" -I"$root/include" "${extra[@]}" "${sources[@]}" -o "$binary"
fi
cp -n "$seeds"/* "$corpus/" 2>/dev/null || true
cd "$work"
exec "$binary" -max_total_time="$seconds" -rss_limit_mb=4096 -malloc_limit_mb="$malloc_limit" -timeout=30 \
  -artifact_prefix="$work/findings/$target-" -print_final_stats=1 "$@" "$corpus"
