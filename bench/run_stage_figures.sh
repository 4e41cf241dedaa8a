#!/usr/bin/env bash
# Prints the real-time stage figures: a 400-step chart at 200 BPM with a note
# on every step, played on the real clock in a real window on an Xvfb of its
# own (the game refuses to run without a display), keys sent with XTEST, and
# Scabo's MIDI music playing through the synthesiser meanwhile.
#
# usage: bench/run_stage_figures.sh [BUILD_DIR] [--hog] [--runs N]
#   --hog     a busy loop pinned to the last core runs for the whole stage
#   --runs N  plays the stage N times in a row (one line of figures each)
set -euo pipefail
build=build hog=0 runs=1
while (($#)); do
  case $1 in
    --hog) hog=1 ;;
    --runs) runs=$2; shift ;;
    -*) echo "usage: $0 [BUILD_DIR] [--hog] [--runs N]" >&2; exit 2 ;;
    *) build=$1 ;;
  esac
  shift
done
bin=$build/bin
work=$(mktemp -d)
xvfb= busy=
trap 'kill $busy $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$bin/korv_stage_figures" "$bin/data" "$bin/wav" "$work/"
{ printf 'Figures\r\nscb.mid\r\nbg08.jpg\r\n\r\n-\r\n0,200\r\n'; printf 'Z%.0s' $(seq 400); printf '\r\n'; } > "$work/data/stage.txt"
Xvfb -displayfd 9 -screen 0 640x480x24 -nolisten tcp 9>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
if ((hog)); then
  last=$(($(nproc) - 1))
  taskset -c "$last" sh -c 'while :; do :; done' &
  busy=$!
  echo "a busy loop on core $last"
fi
for _ in $(seq "$runs"); do
  DISPLAY=":$(cat "$work/display")" SDL_AUDIODRIVER=dummy "$work/korv_stage_figures" stage.txt
done
