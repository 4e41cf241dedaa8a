#!/usr/bin/env bash
# Every way a session can end keeps the records: the real game on an Xvfb of
# its own, with a save it has not written yet (its hex digits in lower case,
# which the game never writes), is ended by a hang-up, a termination or an
# interrupt signal, and by the X server going away on the title menu and in
# the middle of a stage's music. Each time the save must be written anew and
# hold the same records; the signals end the game as a close request does
# (status 0), the lost display with status 1, one line on standard error and
# no crash.
#
# usage: session_end_test.sh BIN_DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
xvfb_pid= game_pid=
cleanup() {
  [[ -n $game_pid ]] && kill -KILL "$game_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

source "$(dirname "$0")/../support/xvfb.sh"
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER

# Records of a fresh start, with a ranking entry and a record of the player's:
# Scabo (line 20) is open, every other song locked.
{
  printf '%s\n' "  54321KORSCB-TOU" "  25000O..TRO" "  20000KORTRO" "  15000VANTRO" "  10000THETRO"
  for row in $(seq 0 19); do
    case $row in
      3) echo "  77777A 95Q" ;;
      14) echo "      00  0Y" ;;
      *) echo "      00  0Q" ;;
    esac
  done
} >"$work/records.txt"
"$bin/korvanthe-save" encode "$work/records.txt" "$work/records.dat"

decoded() {  # SAVE_FILE: the plain lines, a locked song's random letter as "(locked)"
  "$bin/korvanthe-save" decode "$1" | sed -E 's/^(.{11})[A-XZ]$/\1(locked)/'
}
decoded "$work/records.dat" >"$work/expected.txt"

game_window() {
  timeout 20 xdotool search --sync --name '^Lumo Korvanthe Q\.D\.R\. Ver1\.00$' | head -n1
}
captioned() {  # WINDOW TEXT: waits until the window's caption starts with TEXT
  for _ in $(seq 100); do
    [[ $(xdotool getwindowname "$1") == "$2"* ]] && return 0
    sleep 0.1
  done
  fail "the caption never began with '$2': $(xdotool getwindowname "$1")"
}

# A fresh copy of the game with the save, started on a fresh X server; leaves
# $game (its folder), $game_pid and $wid.
start_game() {  # NAME
  game=$work/$1
  mkdir -p "$game"
  cp -r "$bin/korvanthe" "$bin/data" "$bin/wav" "$game/"
  tr 'A-F' 'a-f' <"$work/records.dat" >"$game/data/savedata.dat"
  start_xvfb "$game" 640x640 || fail "no X server"
  (cd "$game" && ulimit -c unlimited && exec ./korvanthe) 2>"$game/stderr.txt" &
  game_pid=$!
  wid=$(game_window) || fail "$1: no game window appeared: $(cat "$game/stderr.txt")"
  sleep 3.6  # the splash
}

ends_with() {  # NAME CODE: the game ends soon, with CODE
  local rc=0
  timeout 20 tail --pid="$game_pid" -f /dev/null || fail "$1: the game did not end"
  wait "$game_pid" || rc=$?
  game_pid=
  [[ $rc == "$2" ]] || fail "$1: the game ended with status $rc, not $2: $(cat "$game/stderr.txt")"
}

saved_anew() {  # NAME: the save was written again and holds the same records
  local save=$game/data/savedata.dat
  grep -q '[a-f]' "$save" && fail "$1: the save was not written"
  decoded "$save" >"$game/decoded.txt" || fail "$1: the save does not decode"
  diff "$work/expected.txt" "$game/decoded.txt" >&2 || fail "$1: the records differ"
  [[ -z $(compgen -G "$game/data/savedata.dat.*") ]] || fail "$1: files beside the save"
}

stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
}

# A hang-up (the terminal closed, the session ended) is answered as a
# termination or an interrupt is: the close handler saves, status 0.
for signal in HUP TERM INT; do
  start_game "signal-$signal"
  kill "-$signal" "$game_pid"
  ends_with "SIG$signal" 0
  saved_anew "SIG$signal"
  stop_xvfb
done

# The X server goes away (a logout, a crashed compositor): the records in
# memory are saved without a display, the sound stopped first, status 1 and
# one line on standard error, never a crash.
for when in title stage-1 stage-2 stage-3; do
  start_game "display-$when"
  if [[ $when == stage-* ]]; then
    xdotool windowfocus --sync "$wid"
    xdotool key c  # FREE MODE
    sleep 0.5
    xdotool key v
    sleep 1
    xdotool key v  # Scabo
    captioned "$wid" "Scabo"
    sleep "1.$((RANDOM % 10))"  # its music playing
  fi
  kill -KILL "$xvfb_pid"
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  ends_with "display lost ($when)" 1
  grep -qx 'korvanthe: the connection to the display was lost; the records are saved' \
    "$game/stderr.txt" || fail "display lost ($when): standard error said: $(cat "$game/stderr.txt")"
  [[ -z $(compgen -G "$game/core*") ]] || fail "display lost ($when): a core file"
  saved_anew "display lost ($when)"
done

echo "session end test passed"
