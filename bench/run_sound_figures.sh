#!/usr/bin/env bash
# Prints where a real stage's music starts against the stage's step 0: the
# game in a real window on an Xvfb of its own, with SDL's "disk" audio driver
# writing what the mixer plays to a file in real time (korv_stage_sound).
# usage: bench/run_sound_figures.sh [BUILD_DIR] [RUNS] [CHART]
set -euo pipefail
bin=${1:-build}/bin runs=${2:-5} chart=${3:-14.sdx}
work=$(mktemp -d)
xvfb_pid=
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$bin/korv_stage_sound" "$bin/data" "$bin/wav" "$work/"
source "$(dirname "$0")/../tests/support/xvfb.sh"
start_xvfb "$work" 640x480
for i in $(seq "$runs"); do
  echo "run $i"
  "$work/korv_stage_sound" "$chart" "$work/stage.raw" 1000 |
    sed "s/^/  /"
done
