#!/usr/bin/env bash
# Prints the real-time stage figures: a 400-step chart at 200 BPM with a note
# on every step, played on the real clock in a real window on an Xvfb of its
# own (the game refuses to run without a display), keys sent with XTEST.
# usage: bench/run_stage_figures.sh [BUILD_DIR]
set -euo pipefail
bin=${1:-build}/bin
work=$(mktemp -d)
xvfb=
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$bin/korv_stage_figures" "$bin/data" "$bin/wav" "$work/"
{ printf 'Figures\r\n\r\nbg08.jpg\r\n\r\n-\r\n0,200\r\n'; printf 'Z%.0s' $(seq 400); printf '\r\n'; } > "$work/data/stage.txt"
Xvfb -displayfd 9 -screen 0 640x480x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
DISPLAY=":$(cat "$work/display")" SDL_AUDIODRIVER=dummy "$work/korv_stage_figures" stage.txt
