#!/usr/bin/env bash
# Builds the fuzz targets (clang-14 with libFuzzer, ASan and UBSan; g++ has
# no libFuzzer), writes their seed corpora from the project's own writers and
# runs one target.
#   tests/fuzz/run.sh [--no-build] <target> [seconds] [work folder] [libFuzzer options...]
#   tests/fuzz/run.sh --build [work folder]
# Targets: zep_file raster spool options job_frames resources trans platform
# network_control.
# seconds: -max_total_time (default 60). The work folder (default
# build/fuzz) holds the build, the seeds, and per target the growing corpus
# and the findings (crashing inputs). Extra options go to libFuzzer, e.g.
# -fork=8 -ignore_crashes=1 for a long run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
targets=(zep_file raster spool options job_frames resources trans platform network_control)

build=1
if [ "${1:-}" = "--no-build" ]; then build=0; shift; fi
if [ "${1:-}" = "--build" ]; then
  target=""
  work="${2:-$root/build/fuzz}"
else
  target="${1:?usage: run.sh [--no-build] <target> [seconds] [work folder] | run.sh --build [work folder]}"
  seconds="${2:-60}"
  work="${3:-$root/build/fuzz}"
  shift $(($# < 3 ? $# : 3))
  case " ${targets[*]} " in *" $target "*) ;; *) echo "run.sh: unknown target $target" >&2; exit 2 ;; esac
fi
mkdir -p "$work"
work="$(cd "$work" && pwd)"
seeds="$work/seeds"

# Writes the seeds of every target into $seeds/<target>/ (from scratch).
write_seeds() {
  rm -rf "$seeds" && mkdir -p "$seeds"
  local t
  for t in "${targets[@]}"; do mkdir -p "$seeds/$t"; done
  # The job files of the job-file reader's tests serve both job-file readers.
  cp "$here"/seeds/*.zeq7 "$seeds/zep_file/"
  cp "$here"/seeds/*.zeq7 "$seeds/job_frames/"
  for t in raster spool trans; do "$work/build/tests/fuzz/fuzz_seeds" "$t" "$seeds/$t"; done

  # Control-channel answers to each request of the facade: byte 0 the
  # request, byte 1 the piece size, then the "@@" frame.
  python3 - "$seeds/network_control" <<'ANSWERS'
import struct, sys
status = [7, 10, 13, 19, 24, 12, 14, 20]
commands = status + status + [0x19, 0x19, 0x09, 0x0B]
for request, command in enumerate(commands):
    if command == 0x19:
        payload = bytes([0, 0, 0, 0]) + bytes(b for i in range(10) for b in (i, 10 + i))
    elif command == 0x0B:
        payload = bytes(36) + bytes(range(200)) * 6
    else:
        payload = bytes(i * 7 % 251 for i in range(800 if command != 0x09 else 200))
    frame = b"@@" + struct.pack(">HI", command | 0x100, len(payload)) + payload
    for piece in (255, 6):
        with open(f"{sys.argv[1]}/answer_{request}_{piece}", "wb") as f:
            f.write(bytes([request, piece]) + frame)
ANSWERS

  # Job options as the print dialog and lp -o give them; byte 1 selects the PPD.
  local i=0 options
  while IFS= read -r options; do
    printf '\001Photo of a garment\0%s\0%s' "$((i % 3 + 1))" "$options" >"$seeds/options/ppd_$i"
    printf '\000%s\0001\0%s' "Job $i" "$options" >"$seeds/options/plain_$i"
    i=$((i + 1))
  done <<'OPTIONS'
ZeResolution=1212dpi ZeInk=WhiteColor PageSize=16x18 ZeHighlight=5 ZeMask=3 ZeChoke=2
ZeResolution=0606api ZeJobID=42 ZeInk=ColorOnly ZeReserved1=7 ZeReserved2=4294967295
ZeWEnhance=1.5 ZeTransparent=16777215 ZeTolerance=3 ZeCyanBalance=-2 ZeBlackBalance=5 ZeEcoMode=true
ZePrintMethod=CutSheet ZePlatenHeight=C ZeDivide=yes ZeDivideSpan=4 ZePause=no ZeMultiplePass=ON
'PageSize=24x24' "ZeInk=BlackOnly" ZeSaturation=20 ZeBrightness=25 ZeContrast=18 {ZeMinWhite=2}
OPTIONS

  # The driver folder's files, each behind the byte that picks its reader.
  local driver="$work/driver"
  if [ ! -f "$driver/QVR7m.plist" ]; then python3 "$root/tools/gen_driver_folder.py" "$driver" >/dev/null; fi
  local reader file flags
  for reader in 0:QVR7mN_WCMYK.zel:2 0:QVR7mN_CO.zel:0 1:QVR7mN_WCMYK.zec:8 1:QVR7mC_SP.zec:1 2:QVR7m.zecb:0 \
                3:QVR7m.zew5:4 3:QVR7m_HR_ECO.zew3:0 4:QVR7m.zea:0 5:QVR7m_CO.zebh:0 5:QVR7m_HR_WCMYK.zebh:7 \
                6:QVR7m.zef:1 6:QVR7m_W.zef:3 7:QVR7mN.zeia:2 8:QVR7m.zecp:1; do
    IFS=: read -r i file flags <<<"$reader"
    # Byte 0 is reader + 9 x parameters.
    { printf "\\$(printf '%03o' $((i + 9 * flags)))"; cat "$driver/$file"; } >"$seeds/resources/${file}_$i"
  done

  # Property list, Mach-O libraries (clang-14 and lld make them) and an ELF
  # library with the version note.
  { printf '\000'; cat "$driver/QVR7m.plist"; } >"$seeds/platform/model.plist"
  local scratch
  scratch="$(mktemp -d)"
  echo 'int entry(void) { return 42; }' >"$scratch/lib.c"
  local machine
  for machine in x86_64-apple-macos11 arm64-apple-macos11; do
    if clang-14 -target "$machine" -dynamiclib -fuse-ld=lld -nostdlib -Wl,-current_version,4.1.0 \
         -Wl,-compatibility_version,1.0.0 -Wl,-install_name,/Library/Printers/Vantor/QV/libQVR7mApi.dylib \
         "$scratch/lib.c" -o "$scratch/$machine.dylib" 2>/dev/null; then
      { printf '\001'; cat "$scratch/$machine.dylib"; } >"$seeds/platform/$machine.dylib"
    fi
  done
  if command -v llvm-lipo-14 >/dev/null && [ -f "$scratch/arm64-apple-macos11.dylib" ] &&
     llvm-lipo-14 -create "$scratch"/*.dylib -output "$scratch/universal" 2>/dev/null; then
    { printf '\001'; cat "$scratch/universal"; } >"$seeds/platform/universal.dylib"
  fi
  if clang++-14 -shared -nostdlib -DQVR7M_VERSION_WORD=0x01000001u "$root/library/shared_version_note.cc" \
       -o "$scratch/note64.so" 2>/dev/null; then
    { printf '\002'; cat "$scratch/note64.so"; } >"$seeds/platform/note64.so"
  fi
  # The same note in a 32-bit library (no 32-bit C++ headers needed).
  printf '.section .note.qvr7m.version,"a",@note\n.balign 4\n.long 6, 4, 1\n.asciz "QVR7m"\n.balign 4\n.long 0x01000001\n' \
    >"$scratch/note32.s"
  if clang-14 -target i386-linux-gnu -c "$scratch/note32.s" -o "$scratch/note32.o" 2>/dev/null &&
     ld.lld-14 -m elf_i386 -shared "$scratch/note32.o" -o "$scratch/note32.so" 2>/dev/null; then
    { printf '\002'; cat "$scratch/note32.so"; } >"$seeds/platform/note32.so"
  fi
  rm -rf "$scratch"
}

if [ "$build" = 1 ]; then
  if [ ! -f "$work/build/build.ninja" ]; then
    flags="-O1 -gline-tables-only -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
    cmake -S "$root" -B "$work/build" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DCMAKE_BUILD_TYPE= -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags -fsanitize=fuzzer-no-link" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DQVR7M_BUILD_TESTS=OFF -DQVR7M_FUZZ=ON >/dev/null
  fi
  cmake --build "$work/build" --target fuzz_targets -j "${QVR7M_FUZZ_BUILD_JOBS:-$(nproc)}"
  write_seeds
fi
[ -z "$target" ] && exit 0

corpus="$work/$target/corpus"
findings="$work/$target/findings"
mkdir -p "$corpus" "$findings"
cp -n "$seeds/$target"/* "$corpus/" 2>/dev/null || true
mkdir -p "$work/$target/tmp"
# Each process's temporary folder lies under tmp/ (one left behind by a crash
# stays there, beside its finding).
export TMPDIR="$work/$target/tmp" QVR7M_FUZZ_DRIVER="$work/driver" QVR7M_FUZZ_PPD="$root/resources/qvr7m.ppd"
cd "$work/$target"
# Readers that write ERROR lines for every bad input keep quiet (fd 2 closed
# for the target; libFuzzer and the sanitizers report on their own copy).
exec "$work/build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -close_fd_mask=2 \
  -artifact_prefix="$findings/" -print_final_stats=1 "$@" "$corpus"
