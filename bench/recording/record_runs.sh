#!/bin/sh
# Recording whole runs, headless, as a user records them with
# PCSERVICES_RECORD: the median of BENCH_RUNS runs (5) after one that is not
# counted, whole processes timed by hyperfine.
#
#   bench/recording/record_runs.sh [BUILD_FOLDER]
#
# Rows:
#   - slow display: the viewer in the demo pack draws NIGHTOWL.ANS (4 KB,
#     about 4 s of machine time) in slow display, from its start past the
#     opening screen and the menu to its end; without recording and with
#     the whole run recorded. Goals: the recorded run at most 3x the time of
#     the other, the file under 300 KB.
#   - picintro: ten seconds of the intro, its fades and its return to text
#     mode, recorded. Goals: under 15 MB, at least 200 of the VGA's frames
#     (70.086 a second of machine time) recorded per second of the process.
set -eu

build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${BENCH_RUNS:-5}
artview=$build/artview/artview
picintro=$build/picintro/picintro
for tool in "$artview" "$picintro"; do
  [ -x "$tool" ] || { echo "no $tool: build the project first" >&2; exit 2; }
done
command -v hyperfine >/dev/null || { echo "hyperfine is needed (Debian: hyperfine)" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

# median_ms FOLDER COMMAND: the median wall-clock milliseconds of the
# command, started without a shell in FOLDER.
median_ms() {
  (cd "$1" && hyperfine -N --style none --warmup 1 --runs "$runs" --export-csv "$scratch/times.csv" "$2" \
    >/dev/null 2>"$scratch/hyperfine.err") || { cat "$scratch/hyperfine.err" >&2; exit 1; }
  awk -F, 'NR == 2 { printf "%.1f", $4 * 1000 }' "$scratch/times.csv"
}

# The number of images in a GIF, where ImageMagick is there.
gif_frames() {
  if command -v identify >/dev/null; then identify -format '%p\n' "$1" | wc -l; else echo "?"; fi
}

export PCSERVICES_DISPLAY=headless
printf 'key Space\nidle\nkey s Down Down Down Down Down Enter\nidle\nkey Esc\nidle\nkey q\n' >"$scratch/slow.scenario"
printf 'wait 10000\nkey Space\n' >"$scratch/intro.scenario"

echo "median of $runs runs, $build"
plain=$(PCSERVICES_SCRIPT="$scratch/slow.scenario" median_ms "$root/pack" "$artview")
recorded=$(PCSERVICES_SCRIPT="$scratch/slow.scenario" PCSERVICES_RECORD="$scratch/slow.gif" \
  median_ms "$root/pack" "$artview")
slow_bytes=$(wc -c <"$scratch/slow.gif")
awk -v plain="$plain" -v recorded="$recorded" -v bytes="$slow_bytes" -v frames="$(gif_frames "$scratch/slow.gif")" \
  'BEGIN {
    printf "slow display of NIGHTOWL.ANS: %s ms, recorded %s ms (%.2fx), %.0f KB in %s GIF frames\n",
      plain, recorded, recorded / plain, bytes / 1024, frames
  }'

intro_ms=$(PCSERVICES_SCRIPT="$scratch/intro.scenario" PCSERVICES_RECORD="$scratch/intro.gif" \
  PCSERVICES_TRACE="$scratch/intro.trace" median_ms "$scratch" "$picintro")
machine_ms=$(awk '/ exit / { print $1 }' "$scratch/intro.trace")
intro_bytes=$(wc -c <"$scratch/intro.gif")
awk -v ms="$intro_ms" -v machine="$machine_ms" -v bytes="$intro_bytes" -v frames="$(gif_frames "$scratch/intro.gif")" \
  'BEGIN {
    vga = machine / 1000 * 70.086
    printf "picintro, %.1f s of machine time recorded: %s ms, %.1f MB in %s GIF frames, %.0f VGA frames a second\n",
      machine / 1000, ms, bytes / 1048576, frames, vga / (ms / 1000)
  }'
