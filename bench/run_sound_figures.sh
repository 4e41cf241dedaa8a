#!/usr/bin/env bash
# Prints where a real stage's music starts against the stage's step 0: the
# game in a real window on an Xvfb of its own, with SDL's "disk" audio driver
# writing what the mixer plays to a file in real time (korv_stage_sound).
# usage: bench/run_sound_figures.sh [BUILD_DIR] [RUNS] [CHART]
set -euo pipefail
bin=${1:-build}/bin runs=${2:-5} chart=${3:-14.sdx}
work=$(mktemp -d)
xvfb=
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$bin/korv_stage_sound" "$bin/data" "$bin/wav" "$work/"
Xvfb -displayfd 9 -screen 0 640x480x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
for i in $(seq "$runs"); do
  echo "run $i"
  DISPLAY=":$(cat "$work/display")" "$work/korv_stage_sound" "$chart" "$work/stage.raw" 1000 |
    sed "s/^/  /"
done
