#!/usr/bin/env bash
# Prints where a real stage's music starts against the stage's step 0: the
# game in a real window on an Xvfb of its own, with SDL's "disk" audio driver
# writing what the mixer plays to a file in real time (korv_stage_sound).
# Without a chart it plays Scabo (MIDI music) and Longfeng (MP3 music) in
# turn, RUNS times each, and ends with the spread of each kind's start.
# usage: bench/run_sound_figures.sh [BUILD_DIR] [RUNS] [CHART] [--hog]
#   --hog   a busy loop pinned to the last core runs meanwhile
set -euo pipefail
args=() hog=0
for a in "$@"; do
  case $a in
    --hog) hog=1 ;;
    -*) echo "usage: $0 [BUILD_DIR] [RUNS] [CHART] [--hog]" >&2; exit 2 ;;
    *) args+=("$a") ;;
  esac
done
bin=${args[0]:-build}/bin runs=${args[1]:-5}
charts=("${args[2]:-14.sdx}")
((${#args[@]} > 2)) || charts=(14.sdx 12.sdx)
work=$(mktemp -d)
xvfb_pid= busy=
trap 'kill $busy $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$bin/korv_stage_sound" "$bin/data" "$bin/wav" "$work/"
source "$(dirname "$0")/../tests/support/xvfb.sh"
start_xvfb "$work" 640x480
if ((hog)); then
  last=$(($(nproc) - 1))
  taskset -c "$last" sh -c 'while :; do :; done' &
  busy=$!
  echo "a busy loop on core $last"
fi
for i in $(seq "$runs"); do
  for chart in "${charts[@]}"; do
    echo "run $i, $chart (load average $(cut -d' ' -f1-3 /proc/loadavg))"
    "$work/korv_stage_sound" "$chart" "$work/stage.raw" 1000 | tee "$work/out" | sed "s/^/  /" || true
    start=$(sed -n 's/^music starts \([-0-9.]*\) ms after step 0.*/\1/p' "$work/out")
    [[ -n $start ]] && echo "$start" >>"$work/starts-$chart"
    sed -n 's/.*underruns with one pass queued: \([0-9]*\) frames.*/\1/p' "$work/out" \
      >>"$work/underruns-$chart"
  done
done
for chart in "${charts[@]}"; do
  [[ -s $work/starts-$chart ]] || { echo "$chart: no start measured"; continue; }
  sort -n "$work/starts-$chart" | awk -v chart="$chart" -v under="$(awk '{ s += $1 } END { print s + 0 }' "$work/underruns-$chart")" '
    { v[NR] = $1 }
    END {
      median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%s: music starts %.2f to %.2f ms after step 0 over %d runs, median %.2f, spread %.2f ms; underruns %d frames\n",
        chart, v[1], v[NR], NR, median, v[NR] - v[1], under
    }'
done
