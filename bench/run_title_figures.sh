#!/usr/bin/env bash
# Prints the start-up and title-menu figures of the real game under an Xvfb of
# its own. usage: bench/run_title_figures.sh [BUILD_DIR]
set -euo pipefail
bin=${1:-build}/bin
work=$(mktemp -d)
xvfb=
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$bin/korv_title_figures" "$bin/data" "$bin/wav" "$work/"
Xvfb -displayfd 9 -screen 0 640x480x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
DISPLAY=":$(cat "$work/display")" SDL_AUDIODRIVER=dummy "$work/korv_title_figures" "$(date +%s%N)"
