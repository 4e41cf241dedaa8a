#!/usr/bin/env bash
# Times the content build (every tune, chart and picture made afresh from its
# source, as on a clean build: abc2midi, the lockstep rewrite, the charts,
# FluidSynth and LAME for the MP3) and prints the figures of every built-in
# chart.
# usage: bench/run_content_figures.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target korvanthe_layout korv_chart_figures >/dev/null
# Forget every content output (not the tools), so the next build makes them all.
rm -rf "$build/content/music" "$build/content/charts"
find "$build/bin/data" "$build/bin/wav" -type f -delete
start=$(date +%s.%N)
cmake --build "$build" --target korvanthe_layout >/dev/null
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v n="$(nproc)" 'BEGIN { printf "content build: %.1f s (%d cores)\n\n", e - s, n }'
"$build/bin/korv_chart_figures" "$build/bin/data" "$root/content/songs.csv" "$build/content"
