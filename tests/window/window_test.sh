#!/usr/bin/env bash
# The real game in a real X window, on an Xvfb of its own: without a display
# it refuses to start; with one it starts, shows the title menu exactly as the
# headless runner draws it, answers a key, a second copy ends at once without
# a window, and a close request ends the first with exit code 0. A window
# scale enlarges the same picture. A broken backdrop shows the game's own
# message box, which a key closes. Then keys through XTEST walk the game from
# the title through free play, a stage left with Escape, the ranking and the
# records to EXIT, each screen the same pixels as the headless runner's run
# of the same keys, and the save file it leaves reads back as the runner's.
# That walk is recorded through SDL's "disk" audio driver: the menus' effect
# sounds and the stage's music are in the recording; and a stage recorded
# with its step 0 marked (STAGE_SOUND) starts its music on time. Screenshots
# are kept in ARTIFACTS.
#
# usage: window_test.sh BIN_DIR ARTIFACTS CLOSER GOLDEN_DIR RECORDING_CHECK STAGE_SOUND
set -euo pipefail
bin=$1 artifacts=$2 closer=$3 golden=$4 recording_check=$5 stage_sound=$6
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

# A bad --scale is a usage error before anything starts; a bad
# KORVANTHE_SCALE is only a warning (the game then goes on, here to find no
# display).
for bad in 0 5 -1 2.5 x ""; do
  rc=0
  env -u DISPLAY "$work/korvanthe" --scale "$bad" 2>"$work/scale.log" || rc=$?
  [[ $rc == 2 ]] || fail "--scale '$bad' ended with code $rc, not 2"
  grep -q "^korvanthe: bad --scale $bad: want a whole number from 1 to 4$" "$work/scale.log" ||
    fail "--scale '$bad' said: $(cat "$work/scale.log")"
done
rc=0
env -u DISPLAY KORVANTHE_SCALE=9 "$work/korvanthe" 2>"$work/scale.log" || rc=$?
[[ $rc == 1 ]] || fail "a bad KORVANTHE_SCALE ended the game with code $rc"
grep -q '^korvanthe: KORVANTHE_SCALE=9 is not a whole number from 1 to 4; the window takes its scale from the screen$' "$work/scale.log" ||
  fail "a bad KORVANTHE_SCALE said: $(cat "$work/scale.log")"

source "$(dirname "$0")/../support/xvfb.sh"
source "$(dirname "$0")/../support/game_window.sh"
start_xvfb "$work" 1024x1024 || fail "no X server"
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

# The pictures are compared at scale 1: with no scale named, the window
# would take one from the screen (tests/window/screen_test.sh).
"$work/korvanthe" --scale 1 2>"$work/game.log" &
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

closes_with_0() {  # WINDOW: a close request ends the game with code 0
  local rc=0
  "$closer" "$1"
  timeout 10 tail --pid="$game_pid" -f /dev/null || fail "the game did not end after a close request"
  wait "$game_pid" || rc=$?
  game_pid=
  [[ $rc == 0 ]] || fail "the game ended with code $rc after a close request: $(cat "$work/game.log")"
}

# The scale from the environment sizes the window...
KORVANTHE_SCALE=3 "$work/korvanthe" 2>"$work/game.log" &
game_pid=$!
wid=$(game_window) || fail "no game window appeared at scale 3"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[[ $WIDTH == 960 && $HEIGHT == 960 ]] || fail "at KORVANTHE_SCALE=3 the window is ${WIDTH}x$HEIGHT"
closes_with_0 "$wid"

# ...and the option wins over it: the same title picture, each pixel a 2x2 square.
KORVANTHE_SCALE=3 "$work/korvanthe" --scale 2 2>"$work/game.log" &
game_pid=$!
wid=$(game_window) || fail "no game window appeared at scale 2"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[[ $WIDTH == 640 && $HEIGHT == 640 ]] || fail "at --scale 2 the window is ${WIDTH}x$HEIGHT"
convert "$golden/title.png" -scale 200% "$work/title-x2.png"
sleep 3.6
import -window "$wid" "$artifacts/window-title-x2.png"
same_as_golden "$artifacts/window-title-x2.png" "$work/title-x2.png"
closes_with_0 "$wid"
# A backdrop that cannot be read ends the game with an error in a message box
# the game draws itself: it shows, its text goes to standard error, and a key
# sent through XTEST (as a keyboard would) closes it; the game then ends with
# code 1. A quit signal or a close request of the game's window while the
# box is open ends the game too.
broken=$work/broken
mkdir -p "$broken"
cp -r "$bin/korvanthe" "$bin/data" "$bin/wav" "$broken/"
echo "not a picture" >"$broken/data/bg08.jpg"
game_log=$work/box.log
start_broken() {  # [ARGUMENT...]
  "$broken/korvanthe" "$@" 2>"$game_log" &
  game_pid=$!
}

start_broken --scale 1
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

start_broken --scale 1
box=$(box_window) || fail "no message box appeared: $(cat "$work/box.log")"
kill -TERM "$game_pid"
ends_with 1 "a quit signal while its message box was open"

# At a scale the box is enlarged with the game's window, and the mouse finds
# its OK button where it is shown: 24 box pixels above the bottom is the
# button's middle at scale 2, above it at scale 1.
start_broken --scale 2
box=$(box_window) || fail "no message box appeared: $(cat "$work/box.log")"
sleep 0.5
import -window "$box" "$artifacts/window-message-box-x2.png"
convert "$artifacts/window-message-box.png" -scale 200% "$work/message-box-x2.png"
same_as_golden "$artifacts/window-message-box-x2.png" "$work/message-box-x2.png"
eval "$(xdotool getwindowgeometry --shell "$box")"
xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 48)) click 1
ends_with 1 "a click on OK of its message box at scale 2"

start_broken --scale 1
box=$(box_window) || fail "no message box appeared: $(cat "$work/box.log")"
"$closer" "$(xdotool search --name '^Lumo Korvanthe Q\.D\.R\. Ver1\.00$' | head -n1)"
ends_with 1 "a close request while its message box was open"

# The whole way through the game with keys sent through XTEST, as a keyboard
# would send them. The headless runner plays the same keys first, on its
# virtual clock, and takes a picture of every screen the way passes through;
# the real game must show each of them, pixel for pixel, before the next key
# goes. (A key sent before its screen stands could be read by the screen
# before it: the title menu, for one, decides on V before it moves on X or C.)
# The stage is compared on its "Are You Ready?" screen, the one moment of it
# that stands still: from the first step on, the notes move with the clock.
run=$work/run sim=$work/sim
mkdir -p "$run" "$sim"
cp -r "$bin/korvanthe" "$bin/data" "$bin/wav" "$run/"
cp -r "$bin/data" "$bin/wav" "$sim/"
# Screens by the runner's time, in ms: each stands from its key to the next.
screens=(
  3400:title 3900:title-free 4900:select 8000:ready 11000:select-again 12400:title-again
  12700:title-free-again 13000:title-ranking 14000:ranking 15900:title-record 16900:record
  18200:title-exit
)
cat >"$work/flow.script" <<'KEYS'
3500 tap c
4000 tap v
5000 tap v
9500 tap esc
11500 tap z
12500 tap c
12800 tap c
13100 tap v
14100 tap z
15100 tap c
15400 tap c
15700 tap c
16000 tap v
17000 tap z
18000 tap x
18300 tap v
KEYS
run_runner "$bin" "$sim" "$work/flow.script" "$work/sim.log" "${screens[@]}"
grep -q "^8620 caption Scabo" "$work/sim.log" || fail "the runner did not start Scabo at 8620 ms"

shows() {  # NAME: waits until the window shows the runner's picture NAME
  local diff=unknown
  for _ in $(seq 50); do
    import -window "$wid" "$artifacts/window-flow-$1.png"
    diff=$(compare -metric AE "$artifacts/window-flow-$1.png" "$sim/$1.png" null: 2>&1) || true
    [[ $diff == 0 ]] && return 0
    sleep 0.2
  done
  cp "$sim/$1.png" "$artifacts/runner-flow-$1.png"
  fail "the window never showed the runner's $1 screen ($diff pixels differ at the end)"
}
press() {  # KEY: a press and release through XTEST
  xdotool key "$1"
}
captioned() {  # TEXT: waits until the window's caption starts with TEXT
  for _ in $(seq 100); do
    [[ $(xdotool getwindowname "$wid") == "$1"* ]] && return 0
    sleep 0.1
  done
  fail "the caption never began with '$1': $(xdotool getwindowname "$wid")"
}

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/run.raw" "$run/korvanthe" --scale 1 2>"$work/run.log" &
game_pid=$!
wid=$(game_window) || fail "no game window appeared for the run through the game"
xdotool windowfocus --sync "$wid"
shows title; press c; shows title-free; press v
shows select; press v
shows ready
captioned "Scabo"
sleep 2  # music to find in the recording
press Escape
shows select-again
captioned "Lumo Korvanthe Q.D.R. Ver1.00"
press z
shows title-again; press c; shows title-free-again; press c; shows title-ranking; press v
shows ranking; press z
shows title-again; press c; shows title-free-again; press c; shows title-ranking; press c
shows title-record; press v
shows record; press z
shows title-again; press x; shows title-exit; press v
rc=0
timeout 10 tail --pid="$game_pid" -f /dev/null || fail "the game did not end after EXIT"
wait "$game_pid" || rc=$?
game_pid=
[[ $rc == 0 ]] || fail "the game ended with code $rc after EXIT: $(cat "$work/run.log")"

# What the run left: a save file that decodes, with the records of a fresh
# start (a stage left with Escape records nothing), the same as the
# runner's. A locked song's line ends in a letter drawn at random for each
# save, so only "Y" (open) or not is compared there.
decoded() {  # SAVE_FILE
  "$bin/korvanthe-save" decode "$1" | sed -E 's/^(.{11})[A-XZ]$/\1(locked)/'
}
[[ -f $run/data/savedata.dat ]] || fail "EXIT left no save file"
decoded "$run/data/savedata.dat" >"$artifacts/window-flow-save.txt" ||
  fail "the save file does not decode"
decoded "$sim/data/savedata.dat" >"$work/sim-save.txt"
diff "$work/sim-save.txt" "$artifacts/window-flow-save.txt" >&2 ||
  fail "the save file differs from the runner's"
[[ $(sed -n 20p "$artifacts/window-flow-save.txt") == "      00  0Y" ]] ||
  fail "Scabo's record is not open and empty: $(sed -n 20p "$artifacts/window-flow-save.txt")"
[[ $(grep -c '(locked)$' "$artifacts/window-flow-save.txt") == 19 ]] ||
  fail "not every other song is locked"

# What the walk sounded like: an effect for every key the menus took (01 for
# a move, 02 for a decision; the last, on EXIT, may be cut short by the end),
# and between the stage's start and the Z after it, its music.
"$recording_check" "$work/run.raw" "$run/wav/01.wav" "$run/wav/02.wav" "$run/wav/03.wav" \
  >"$artifacts/window-flow-sound.txt" || fail "the recording cannot be read"
effects=$(grep '^effect ' "$artifacts/window-flow-sound.txt" | sort -k3 -n | awk '{print $2}' |
  sed 's|.*/||' | tr '\n' ' ')
expected="01.wav 02.wav 02.wav 02.wav 01.wav 01.wav 02.wav 02.wav 01.wav 01.wav 01.wav 02.wav 02.wav 01.wav "
[[ $effects == "$expected" || $effects == "${expected}02.wav " ]] ||
  fail "the effects heard were: $effects"
read -r stage_start stage_end < <(grep '^effect .*02.wav' "$artifacts/window-flow-sound.txt" |
  sort -k3 -n | awk 'NR == 2 { from = $3 } NR == 3 { print from, $3 }')
awk -v from="$stage_start" -v to="$stage_end" \
  '$1 == "sound" && $2 >= from && $3 <= to && $3 - $2 >= 44100 { found = 1 } END { exit !found }' \
  "$artifacts/window-flow-sound.txt" ||
  fail "no music of a second or more during the stage: $(cat "$artifacts/window-flow-sound.txt")"

# The music of a stage begins with its step 0: korv_stage_sound marks step 0
# in its recording and fails beyond 18.4 ms. The music's first frame comes
# 14.6 ms after step 0 (one pass of 512 frames and 3 ms), the drum that opens
# Scabo passes the loudness threshold 1.8 ms later: 16.4 ms, and 2 ms to spare.
mkdir -p "$work/sound"
cp -r "$stage_sound" "$bin/data" "$bin/wav" "$work/sound/"
"$work/sound/$(basename "$stage_sound")" 14.sdx "$work/stage.raw" 18.4 >"$artifacts/window-stage-sound.txt" \
  2>&1 || fail "the stage's music: $(cat "$artifacts/window-stage-sound.txt")"
cat "$artifacts/window-stage-sound.txt"

echo "window test passed; screenshots in $artifacts"
