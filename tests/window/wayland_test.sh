#!/usr/bin/env bash
# The real game on Wayland: SDL's Wayland video under Weston, the reference
# compositor, with no X server in the game's sight (DISPLAY unset). It
# starts with its caption, takes the window scale of a 1920x1080 output
# (640x640), shows the title, is ended by a quit signal with its records
# saved; then keys walk it through free play, a stage left with Escape and
# back to EXIT, every screen the same pixels as the headless runner's, with
# F11 to fullscreen and back on the way, and the save file it leaves reads
# back as the runner's.
#
# Weston runs on its X11 backend, in an Xvfb of the test's own: its headless
# backend offers no seat, and Debian 12's SDL (2.26) crashes as it starts
# without one. An X11 output has a seat: keys sent to Weston's window through
# XTEST reach the game as a Wayland keyboard's. The caption is read from the
# game's own protocol log (WAYLAND_DEBUG). Screenshots are kept in ARTIFACTS.
# Without Weston, or where it cannot start, the test is skipped (code 77)
# and says why.
#
# usage: wayland_test.sh BIN_DIR ARTIFACTS
set -Eeuo pipefail
bin=$1 artifacts=$2
mkdir -p "$artifacts"
work=$(mktemp -d)
xvfb_pid= weston_pid= game_pid=
cleanup() {
  [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null || true
  [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# A command that fails where no check expects it says so before the test ends.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
skip() { echo "SKIP: $*" >&2; exit 77; }

command -v weston >/dev/null || skip "weston is not installed (scripts/install-deps.sh installs it)"

source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/game_window.sh"
# Larger than Weston's output, so that the pointer can wait outside it.
start_xvfb "$work" 2000x1200 || fail "no X server"
xdotool mousemove 1999 1199
# Weston's own sockets, apart from any session's.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
# A magenta desktop without a panel: the game's window is what is not magenta.
cat >"$work/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
background-color=0xffff00ff
panel-position=none
locking=false
INI
socket=korvanthe-test
weston --config="$work/weston.ini" --backend=x11-backend.so --use-pixman \
  --width=1920 --height=1080 --socket="$socket" >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [[ -S $XDG_RUNTIME_DIR/$socket ]] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
[[ -S $XDG_RUNTIME_DIR/$socket ]] || skip "Weston did not start: $(tail -n 5 "$work/weston.log")"
weston_window=$(timeout 10 xdotool search --sync --class '^Weston Compositor$' | head -n1) ||
  skip "Weston shows no window on the X server"
# XTEST keys go to Weston's window. Weston's pointer goes to the output's
# bottom-right pixel, which no window it places covers: the arrow there is
# off the output but for a few pixels, and off the game's window. Weston
# takes the pointer's entry only once its desktop is up, so until the arrow
# is seen there, the pointer enters again.
xdotool windowfocus "$weston_window"
for _ in $(seq 50); do
  xdotool mousemove 1999 1199 sleep 0.05 mousemove 1919 1079 sleep 0.2
  import -window "$weston_window" "$work/output.png"
  [[ $(convert "$work/output.png" -trim -format '%X%Y' info:) == +1917+1076 ]] && break
done
[[ $(convert "$work/output.png" -trim -format '%X%Y' info:) == +1917+1076 ]] ||
  skip "Weston's pointer does not follow the X server's"

export SDL_AUDIODRIVER=dummy
run_game() {  # DIR LOG [ARGUMENT...]: the game on Wayland alone, its protocol logged
  local dir=$1
  game_log=$2
  shift 2
  env -u DISPLAY SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client \
    "$dir/korvanthe" "$@" 2>"$game_log" &
  game_pid=$!
}
titled() {  # LOG TEXT: waits until the game has given its window a title that starts with TEXT
  for _ in $(seq 100); do
    grep -qF ".set_title(\"$2" "$1" && return 0
    sleep 0.1
  done
  fail "the window's title never became '$2': $(grep -v '^\[' "$1" | tail)"
}
# The part of Weston's output that the game's window covers: the columns
# and the rows that are mostly not the desktop's magenta (the few pixels of
# the pointer's arrow do not count).
window_shot() {  # OUT
  local x0 x1 y0 y1
  import -window "$weston_window" "$work/output.png"
  convert "$work/output.png" -fill white +opaque magenta -fill black -opaque magenta \
    -colorspace gray "$work/mask.png"
  # Nothing but the desktop (no window yet): the whole output, which then
  # differs from what is expected.
  read -r x0 x1 < <(convert "$work/mask.png" -scale '1920x1!' -threshold 25% txt:- | span) || true
  read -r y0 y1 < <(convert "$work/mask.png" -scale '1x1080!' -threshold 25% txt:- | span) || true
  [[ -n $x0 && -n $y0 ]] || { cp "$work/output.png" "$1"; return 0; }
  convert "$work/output.png" -crop "$((x1 - x0 + 1))x$((y1 - y0 + 1))+$x0+$y0" +repage "$1"
}
span() {  # the first and the last white pixel of a one-pixel line in txt: form
  awk -F'[,:]' '/#FFFFFF/ { n = ($2 + 0 == 0) ? $1 : $2; if (first == "") first = n; last = n }
                END { if (first != "") print first, last }'
}

# --- Start, caption, size, title screen; a quit signal saves --------------
first=$work/first
mkdir -p "$first"
cp -r "$bin/korvanthe" "$bin/data" "$bin/wav" "$first/"
run_game "$first" "$work/first.log"
titled "$work/first.log" "Lumo Korvanthe Q.D.R. Ver1.00"
sleep 5  # the splash lasts 3 s from the window's first frame
import -window "$weston_window" "$artifacts/wayland-title-desktop.png"
kill -TERM "$game_pid" || fail "the game ended before its quit signal: $(grep -v '^\[' "$game_log" | tail)"
ends_with 0 "a quit signal"
[[ -f $first/data/savedata.dat ]] || fail "the quit signal left no save file"
"$bin/korvanthe-save" decode "$first/data/savedata.dat" >/dev/null ||
  fail "the save file the quit signal left does not decode"

# --- The walk --------------------------------------------------------------
# SDL draws the window's frame with libdecor where a plugin is installed; the
# pictures are compared without it, the window alone.
export SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR=0
run=$work/run sim=$work/sim
mkdir -p "$run" "$sim"
cp -r "$bin/korvanthe" "$bin/data" "$bin/wav" "$run/"
cp -r "$bin/data" "$bin/wav" "$sim/"
cat >"$work/flow.script" <<'KEYS'
3500 tap c
4000 tap v
5000 tap v
9500 tap esc
11500 tap z
12500 tap x
12800 tap v
KEYS
# Screens by the runner's time, in ms: each stands from its key to the next.
run_runner "$bin" "$sim" "$work/flow.script" "$work/sim.log" 3400:title 3900:title-free \
  4900:select 8000:ready 11000:select-again 12400:title-again 12700:title-exit

shows() {  # NAME [FACTOR [FULLSCREEN]]: waits until the window shows the runner's picture
  local factor=${2:-2} expected=$work/expected-$1.png shot=$artifacts/wayland-$1${3:+-$3}.png
  local diff=unknown
  if [[ ${3:-} == fullscreen ]]; then
    convert -size 1920x1080 xc:black \( "$sim/$1.png" -scale "$((factor * 100))%" \) \
      -gravity center -composite "$expected"
  else
    convert "$sim/$1.png" -scale "$((factor * 100))%" "$expected"
  fi
  for _ in $(seq 50); do
    if [[ ${3:-} == fullscreen ]]; then
      import -window "$weston_window" "$shot"
    else
      window_shot "$shot"
    fi
    diff=$(compare -metric AE "$shot" "$expected" null: 2>&1) || true
    [[ $diff == 0 ]] && return 0
    sleep 0.2
  done
  fail "the window never showed the runner's $1 screen ($diff pixels differ at the end; $shot)"
}
press() { xdotool key "$1"; }

run_game "$run" "$work/run.log"
titled "$work/run.log" "Lumo Korvanthe Q.D.R. Ver1.00"
shows title
identify -format '%wx%h' "$artifacts/wayland-title.png" | grep -qx 640x640 ||
  fail "with no scale named the window on a 1920x1080 output is not 640x640"
# F11 to fullscreen and back: the picture three times its size on black,
# then the window again.
press F11
shows title 3 fullscreen
grep -q 'xdg_toplevel@[0-9]*\.set_fullscreen' "$work/run.log" || fail "no fullscreen was asked for"
press F11
shows title
press c; shows title-free; press v
shows select; press v
shows ready
titled "$work/run.log" "Scabo "
sleep 1.5  # a part of the stage
press Escape
shows select-again
[[ $(grep -cF '.set_title("Lumo Korvanthe Q.D.R. Ver1.00")' "$work/run.log") -ge 2 ]] ||
  fail "the caption did not come back after the stage"
press z
shows title-again; press x; shows title-exit; press v
ends_with 0 "EXIT"

decoded() {  # SAVE_FILE: the plain lines, a locked song's random letter hidden
  "$bin/korvanthe-save" decode "$1" | sed -E 's/^(.{11})[A-XZ]$/\1(locked)/'
}
[[ -f $run/data/savedata.dat ]] || fail "EXIT left no save file"
decoded "$run/data/savedata.dat" >"$artifacts/wayland-save.txt" || fail "the save file does not decode"
decoded "$sim/data/savedata.dat" >"$work/sim-save.txt"
diff "$work/sim-save.txt" "$artifacts/wayland-save.txt" >&2 || fail "the save file differs from the runner's"

echo "wayland test passed; screenshots in $artifacts"
