#!/usr/bin/env bash
# The real game's window on the screens of today's desktops, each an Xvfb of
# its own with a window manager (openbox), as a desktop has one. With no
# scale named, the window takes the largest whole scale that keeps it within
# two thirds of the screen's height: 640x640 on 1920x1080, 960x960 on
# 2560x1440; --scale 1 still gives 320x320. The window carries the game's
# icon at every size laid out in data/icon/. F11 and Alt+Enter switch to the
# desktop's fullscreen, where the picture is enlarged by the largest whole
# factor that fits, centred on black, and the game's keys act as before; F11
# again gives back the window at its size, the same pixels as before. A
# message box shows over the fullscreen game, enlarged alike, and a key
# answers it. Screenshots are kept in ARTIFACTS.
#
# usage: screen_test.sh BIN_DIR ARTIFACTS GOLDEN_DIR CLOSER
set -Eeuo pipefail
bin=$1 artifacts=$2 golden=$3 closer=$4
mkdir -p "$artifacts"
work=$(mktemp -d)
xvfb_pid= wm_pid= game_pid=
stop_screen() {
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  [[ -n $wm_pid ]] && wait "$wm_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && wait "$xvfb_pid" 2>/dev/null || true
  wm_pid= xvfb_pid=
}
cleanup() {
  [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null || true
  stop_screen
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# A command that fails where no check expects it says so before the test ends.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR

command -v openbox >/dev/null || fail "openbox is not installed (scripts/install-deps.sh installs it)"
source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/game_window.sh"
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER

# A copy of the game in a folder of its own, so its lock and files are its own.
cp -r "$bin/korvanthe" "$bin/data" "$bin/wav" "$work/"
# And one whose backdrop cannot be read: it ends in a message box.
broken=$work/broken
mkdir -p "$broken"
cp -r "$bin/korvanthe" "$bin/data" "$bin/wav" "$broken/"
echo "not a picture" >"$broken/data/bg08.jpg"

start_screen() {  # SIZE: a new X server of that size with its window manager
  stop_screen
  mkdir -p "$work/x-$1"
  start_xvfb "$work/x-$1" "$1" || fail "no X server"
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "the window manager did not start: $(cat "$work/openbox.log")"
}
game_log=$work/game.log
start_game() {  # GAME_DIR [ARGUMENT...]
  local dir=$1
  shift
  "$dir/korvanthe" "$@" 2>"$game_log" &
  game_pid=$!
}
sized() {  # WINDOW WxH WHAT: waits until the window's drawing area is WxH
  local seen=
  for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$1")"
    seen=${WIDTH}x$HEIGHT
    [[ $seen == "$2" ]] && return 0
    sleep 0.1
  done
  fail "$3: the window is $seen, not $2"
}
shows() {  # WINDOW EXPECTED NAME: waits until the window (or "root") shows EXPECTED
  local diff=unknown shot=$artifacts/screen-$3.png
  for _ in $(seq 50); do
    import -window "$1" "$shot"
    diff=$(compare -metric AE "$shot" "$2" null: 2>&1) || true
    [[ $diff == 0 ]] && return 0
    sleep 0.2
  done
  fail "$3: $diff pixels differ from what was expected ($shot)"
}
scaled() {  # PICTURE FACTOR OUT
  convert "$1" -scale "$(($2 * 100))%" "$3"
}
centred_on_black() {  # PICTURE FACTOR SCREEN_WxH OUT: the picture as fullscreen shows it
  local w=${3%x*} h=${3#*x} side
  side=$(identify -format %w "$1")
  side=$((side * $2))
  convert -size "$3" xc:black \( "$1" -scale "$(($2 * 100))%" \) \
    -geometry "+$(((w - side) / 2))+$(((h - side) / 2))" -composite "$4"
}

# --- 2560x1440: a 960x960 window --------------------------------------------
start_screen 2560x1440
start_game "$work"
wid=$(game_window) || fail "no game window appeared on 2560x1440"
sized "$wid" 960x960 "on 2560x1440 with no scale named"
scaled "$golden/title.png" 3 "$work/title-x3.png"
sleep 3.4  # the splash lasts 3 s
shows "$wid" "$work/title-x3.png" 2560x1440-title
"$closer" "$wid"
ends_with 0 "a close request"

# --- 1920x1080 ---------------------------------------------------------------
start_screen 1920x1080

# --scale 1 is the 320x320 window of old, whatever the screen.
start_game "$work" --scale 1
wid=$(game_window) || fail "no game window appeared at --scale 1"
sized "$wid" 320x320 "at --scale 1 on 1920x1080"
sleep 3.4
shows "$wid" "$golden/title.png" 1920x1080-scale-1-title
"$closer" "$wid"
ends_with 0 "a close request"

# With no scale named: 640x640, with the game's icon.
start_game "$work"
wid=$(game_window) || fail "no game window appeared on 1920x1080"
sized "$wid" 640x640 "on 1920x1080 with no scale named"
for _ in $(seq 50); do  # the window is found by its name before it shows
  xprop -id "$wid" _NET_WM_ICON >"$artifacts/screen-icon.txt"
  grep -q 'Icon (128 x 128):' "$artifacts/screen-icon.txt" && break
  sleep 0.1
done
for size in 16 24 32 48 64 128; do
  grep -q "Icon ($size x $size):" "$artifacts/screen-icon.txt" ||
    fail "the window's icon has no $size x $size picture: $(head -c 300 "$artifacts/screen-icon.txt")"
done
# The first picture, 16x16, is the file's, pixel for pixel (ARGB, as
# numbers).
convert "$bin/data/icon/16x16.png" -depth 8 rgba:- | od -An -v -tu1 |
  awk '{ for (i = 1; i <= NF; ++i) v[n++] = $i }
       END { for (p = 0; p < n; p += 4)
               printf "%.0f\n", v[p + 3] * 16777216 + v[p] * 65536 + v[p + 1] * 256 + v[p + 2] }' \
  >"$work/icon-file.txt"
xprop -id "$wid" -notype 32c _NET_WM_ICON | sed 's/^[^=]*= //' | tr ',' '\n' | tr -d ' ' |
  sed -n '3,258p' >"$work/icon-window.txt"
diff -q "$work/icon-file.txt" "$work/icon-window.txt" >/dev/null ||
  fail "the window's 16x16 icon is not data/icon/16x16.png"

xdotool windowactivate --sync "$wid"
scaled "$golden/title.png" 2 "$work/title-x2.png"
sleep 3.4
shows "$wid" "$work/title-x2.png" 1920x1080-title

# F11: the screen is the game's, the title at three times its size on black.
xdotool key F11
sized "$wid" 1920x1080 "after F11"
centred_on_black "$golden/title.png" 3 1920x1080 "$work/title-fullscreen.png"
shows root "$work/title-fullscreen.png" 1920x1080-fullscreen-title
# The game's keys act as in the window: X moves the cursor to EXIT.
xdotool key x
centred_on_black "$golden/title-cursor-on-exit.png" 3 1920x1080 "$work/exit-fullscreen.png"
shows root "$work/exit-fullscreen.png" 1920x1080-fullscreen-cursor-on-exit
# F11 again: the window at its size, showing the same screen.
xdotool key F11
sized "$wid" 640x640 "after F11 twice"
scaled "$golden/title-cursor-on-exit.png" 2 "$work/exit-x2.png"
shows "$wid" "$work/exit-x2.png" 1920x1080-window-again
# Alt+Enter does the same.
xdotool key alt+Return
sized "$wid" 1920x1080 "after Alt+Enter"
shows root "$work/exit-fullscreen.png" 1920x1080-fullscreen-alt-enter
xdotool key alt+Return
sized "$wid" 640x640 "after Alt+Enter twice"
# Neither key was taken for a game key: the cursor is still on EXIT, and C
# takes it back to NORMAL MODE.
xdotool key c
shows "$wid" "$work/title-x2.png" 1920x1080-after-the-switches
"$closer" "$wid"
ends_with 0 "a close request"

# A message box over the fullscreen game: the box at --scale 1 first, to
# compare with.
start_game "$broken" --scale 1
box=$(box_window) || fail "no message box appeared: $(cat "$work/game.log")"
sleep 0.5
import -window "$box" "$work/box.png"
xdotool key Return
ends_with 1 "Enter on its message box"

start_game "$broken"
wid=$(game_window) || fail "no game window appeared for the message box"
xdotool windowactivate --sync "$wid"
xdotool key F11  # during the splash
sized "$wid" 1920x1080 "F11 before the message box"
box=$(box_window) || fail "no message box appeared over the fullscreen game: $(cat "$work/game.log")"
scaled "$work/box.png" 3 "$work/box-x3.png"
shows "$box" "$work/box-x3.png" fullscreen-message-box
# It is on top: the screen shows it where it is, centred.
eval "$(xdotool getwindowgeometry --shell "$box")"
(( X == (1920 - WIDTH) / 2 && Y == (1080 - HEIGHT) / 2 )) ||
  fail "the message box is at $X,$Y, not centred on the screen"
import -window root "$artifacts/screen-fullscreen-message-box-on-screen.png"
convert "$artifacts/screen-fullscreen-message-box-on-screen.png" \
  -crop "${WIDTH}x$HEIGHT+$X+$Y" +repage "$work/box-on-screen.png"
diff=$(compare -metric AE "$work/box-on-screen.png" "$work/box-x3.png" null: 2>&1) || true
[[ $diff == 0 ]] || fail "the message box is hidden on the screen: $diff pixels differ"
xdotool key Return
ends_with 1 "Enter on its message box over the fullscreen game"

echo "screen test passed; screenshots in $artifacts"
