#!/usr/bin/env bash
# Prints the real-time stage figures: a 400-step chart at 200 BPM with a note
# on every step, played on the real clock with SDL's dummy drivers.
# usage: bench/run_stage_figures.sh [BUILD_DIR]
set -euo pipefail
bin=${1:-build}/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$bin/korv_stage_figures" "$bin/data" "$bin/wav" "$work/"
{ printf 'Figures\r\n\r\nbg08.jpg\r\n\r\n-\r\n0,200\r\n'; printf 'Z%.0s' $(seq 400); printf '\r\n'; } > "$work/data/stage.txt"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$work/korv_stage_figures" stage.txt
