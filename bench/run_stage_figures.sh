#!/usr/bin/env bash
# Prints the real-time stage figures: a 400-step chart at 200 BPM with a note
# on every step, played on the real clock in a real window on an Xvfb of its
# own (the game refuses to run without a display), keys sent with XTEST, and
# Scabo's MIDI music playing through the synthesiser meanwhile.
#
# usage: bench/run_stage_figures.sh [BUILD_DIR] [OPTION...]
#   --hog              a busy loop pinned to the last core runs meanwhile
#   --runs N           plays the stage N times in a row (figures for each)
#   --normal-priority  the stage does not ask to run time-critical
#   --realtime         the stage's thread under SCHED_RR instead (needs the
#                      right to it), what a realtime grant would give
#   --server-nice N    the X server at nice N (below 0 needs the right to it)
#   --scale N          the window enlarged N times
#   --screen WxH       the X server's screen (1400x1400 unless given)
#   --wm               a window manager (openbox) runs, as on a desktop
#   --fullscreen       the stage plays fullscreen, as after F11 (implies --wm)
set -euo pipefail
build=build hog=0 runs=1 flags=() server=() screen=1400x1400 wm=0
usage() {
  echo "usage: $0 [BUILD_DIR] [--hog] [--runs N] [--normal-priority] [--realtime]" \
    "[--server-nice N] [--scale N] [--screen WxH] [--wm] [--fullscreen]" >&2
  exit 2
}
while (($#)); do
  case $1 in
    --hog) hog=1 ;;
    --runs) (($# > 1)) || usage; runs=$2; shift ;;
    --normal-priority) flags+=("$1") ;;
    --realtime) flags+=("$1") ;;
    --scale) (($# > 1)) || usage; flags+=("$1" "$2"); shift ;;
    --screen) (($# > 1)) || usage; screen=$2; shift ;;
    --wm) wm=1 ;;
    --fullscreen) flags+=("$1"); wm=1 ;;
    --server-nice) (($# > 1)) || usage; server=(nice -n "$2"); shift ;;
    -*) usage ;;
    *) build=$1 ;;
  esac
  shift
done
bin=$build/bin
work=$(mktemp -d)
xvfb_pid= busy= wm_pid=
trap 'kill $busy $wm_pid $xvfb_pid 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$bin/korv_stage_figures" "$bin/data" "$bin/wav" "$work/"
{ printf 'Figures\r\nscb.mid\r\nbg08.jpg\r\n\r\n-\r\n0,200\r\n'; printf 'Z%.0s' $(seq 400); printf '\r\n'; } > "$work/data/stage.txt"
source "$(dirname "$0")/../tests/support/xvfb.sh"
start_xvfb "$work" "$screen" "${server[@]}"
if ((wm)); then
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  echo "openbox on a $screen screen"
fi
if ((hog)); then
  last=$(($(nproc) - 1))
  taskset -c "$last" sh -c 'while :; do :; done' &
  busy=$!
  echo "a busy loop on core $last"
fi
for _ in $(seq "$runs"); do
  echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
  SDL_AUDIODRIVER=dummy "$work/korv_stage_figures" \
    "${flags[@]}" stage.txt
done
