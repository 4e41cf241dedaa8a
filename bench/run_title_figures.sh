#!/usr/bin/env bash
# Prints the start-up and title-menu figures of the real game under an Xvfb of
# its own. usage: bench/run_title_figures.sh [BUILD_DIR]
set -euo pipefail
bin=${1:-build}/bin
work=$(mktemp -d)
xvfb_pid=
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$bin/korv_title_figures" "$bin/data" "$bin/wav" "$work/"
source "$(dirname "$0")/../tests/support/xvfb.sh"
start_xvfb "$work" 640x480
SDL_AUDIODRIVER=dummy "$work/korv_title_figures" "$(date +%s%N)"
