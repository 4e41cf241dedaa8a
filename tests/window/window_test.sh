#!/usr/bin/env bash
# The real game in a real X window, on an Xvfb of its own: without a display
# it refuses to start; with one it starts, shows the title menu exactly as the
# headless runner draws it, answers a key, a second copy ends at once without
# a window, and a close request ends the first with exit code 0. A broken
# backdrop shows the game's own message box, which a key closes. Screenshots
# are kept in ARTIFACTS.
#
# usage: window_test.sh BIN_DIR ARTIFACTS CLOSER GOLDEN_DIR
set -euo pipefail
bin=$1 artifacts=$2 closer=$3 golden=$4
mkdir -p "$artifacts"
work=$(mktemp -d)
xvfb_pid= game_pid=
cleanup() {
  [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A copy of the game in a folder of its own, so its lock and files are its own.
cp -r "$bin/korvanthe" "$bin/data" "$bin/wav" "$work/"

Xvfb -displayfd 9 -screen 0 640x480x24 -nolisten tcp 9>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER

# Without a display the game refuses to run unseen: a message, code 1, and
# the lock goes with it, so the start below is not taken for a second copy.
for driver in "" offscreen dummy; do
  rc=0
  env -u DISPLAY ${driver:+SDL_VIDEODRIVER=$driver} timeout 10 "$work/korvanthe" \
    2>"$work/no-display.log" || rc=$?
  [[ $rc == 1 ]] || fail "without a display (driver '${driver}') the game ended with code $rc"
  grep -q '^korvanthe: cannot open a window: ' "$work/no-display.log" ||
    fail "without a display (driver '${driver}') no message: $(cat "$work/no-display.log")"
done

"$work/korvanthe" 2>"$work/game.log" &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --name '^Lumo Korvanthe Q\.D\.R\. Ver1\.00$' | head -n1) ||
  fail "no game window appeared"
[[ $(xdotool getwindowname "$wid") == "Lumo Korvanthe Q.D.R. Ver1.00" ]] || fail "caption"

eval "$(xdotool getwindowgeometry --shell "$wid")"
[[ $WIDTH == 320 && $HEIGHT == 320 ]] || fail "drawing area is ${WIDTH}x$HEIGHT, not 320x320"

same_as_golden() {  # SHOT GOLDEN
  local diff
  diff=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [[ $diff == 0 ]] || fail "$(basename "$1") differs from $(basename "$2") in $diff pixels"
}

sleep 3.6  # the splash lasts 3 s
import -window "$wid" "$artifacts/window-title.png"
same_as_golden "$artifacts/window-title.png" "$golden/title.png"

# A second copy ends at once, with code 0 and without a window.
start=$(date +%s%N)
timeout 10 "$work/korvanthe" || fail "second copy exited with $?"
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
(( elapsed_ms < 2000 )) || fail "second copy took ${elapsed_ms} ms to end"
[[ $(xdotool search --name 'Lumo Korvanthe' | wc -l) == 1 ]] || fail "a second window appeared"
kill -0 "$game_pid" || fail "the first copy did not survive the second"

# X moves the cursor from NORMAL MODE to EXIT.
xdotool windowfocus --sync "$wid"
xdotool key --window "$wid" x
sleep 0.5
import -window "$wid" "$artifacts/window-cursor-on-exit.png"
same_as_golden "$artifacts/window-cursor-on-exit.png" "$golden/title-cursor-on-exit.png"

# A close request ends the game with code 0.
"$closer" "$wid"
rc=0
timeout 10 tail --pid="$game_pid" -f /dev/null || fail "the game did not end after a close request"
wait "$game_pid" || rc=$?
game_pid=
[[ $rc == 0 ]] || fail "the game ended with code $rc after a close request: $(cat "$work/game.log")"
# A backdrop that cannot be read ends the game with an error in a message box
# the game draws itself: it shows, its text goes to standard error, and a key
# sent through XTEST (as a keyboard would) closes it; the game then ends with
# code 1. A quit signal or a close request of the game's window while the
# box is open ends the game too.
broken=$work/broken
mkdir -p "$broken"
cp -r "$bin/korvanthe" "$bin/data" "$bin/wav" "$broken/"
echo "not a picture" >"$broken/data/bg08.jpg"
start_broken() {
  "$broken/korvanthe" 2>"$work/box.log" &
  game_pid=$!
}
box_window() {  # prints the message box's window once it shows
  timeout 20 xdotool search --sync --name '^Lumo Korvanthe Q\.D\.R\.$' | head -n1
}
ends_with() {  # CODE HOW: the game ends soon, with CODE
  local rc=0
  timeout 10 tail --pid="$game_pid" -f /dev/null || fail "the game did not end after $2"
  wait "$game_pid" || rc=$?
  game_pid=
  [[ $rc == "$1" ]] || fail "the game ended with code $rc after $2, not $1: $(cat "$work/box.log")"
}

start_broken
box=$(box_window) || fail "no message box appeared: $(cat "$work/box.log")"
sleep 0.5
import -window "$box" "$artifacts/window-message-box.png"
eval "$(xdotool getwindowgeometry --shell "$box")"
(( WIDTH >= 220 && HEIGHT >= 100 )) || fail "the message box is ${WIDTH}x$HEIGHT"
grep -q "^korvanthe: Lumo Korvanthe Q.D.R.: 実行時エラー '481':$" "$work/box.log" ||
  fail "the message is not on standard error: $(cat "$work/box.log")"
grep -q "ピクチャが不正です。 ($broken/data/bg08.jpg" "$work/box.log" ||
  fail "standard error does not name the picture: $(cat "$work/box.log")"
xdotool key Return
ends_with 1 "Enter on its message box"

start_broken
box=$(box_window) || fail "no message box appeared: $(cat "$work/box.log")"
kill -TERM "$game_pid"
ends_with 1 "a quit signal while its message box was open"

start_broken
box=$(box_window) || fail "no message box appeared: $(cat "$work/box.log")"
"$closer" "$(xdotool search --name '^Lumo Korvanthe Q\.D\.R\. Ver1\.00$' | head -n1)"
ends_with 1 "a close request while its message box was open"

echo "window test passed; screenshots in $artifacts"
