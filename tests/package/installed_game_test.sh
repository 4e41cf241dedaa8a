#!/usr/bin/env bash
# The game as a player gets it from the package: unpacked into a scratch root
# that the player cannot write, started by an ordinary user (nobody, when the
# test runs as root) in a real X window on an Xvfb of its own, ended by a
# close request. Its window carries the game's icon, read from the installed
# content. Its records must go to the player's XDG data folder, never into
# the installed tree, and the next run must read them back.
#
# usage: installed_game_test.sh BUILD_DIR VERSION CLOSER
set -euo pipefail
build=$1 version=$2 closer=$3
work=$(mktemp -d)
xvfb_pid= game_pid=
cleanup() {
  [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

source "$(dirname "$0")/make_package.sh"
deb=$(make_package "$build" "$work/out" "$version")

root=$work/root home=$work/home
dpkg-deb -x "$deb" "$root"
chmod -R a-w "$root"
mkdir -p "$home"
export HOME=$home XDG_DATA_HOME=$home/data
records=$XDG_DATA_HOME/lumo-korvanthe
# As root, the game runs as nobody, who owns the home and may only read and
# run the installed tree.
as_player=()
if [[ $(id -u) == 0 ]]; then
  chmod 755 "$work"
  chown nobody:nogroup "$home"
  as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
game=$root/usr/games/korvanthe

[[ $("${as_player[@]}" "$game" --version) == "Lumo Korvanthe Q.D.R. Ver1.00" ]] ||
  fail "korvanthe --version"

source "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "$work" 640x480 || fail "no X server"
export SDL_AUDIODRIVER=dummy
unset SDL_VIDEODRIVER

# Starts the installed game, waits for its window, asks it to close and
# checks that it ended by itself with status 0.
run_game() {
  "${as_player[@]}" "$game" 2>"$work/game.log" &
  game_pid=$!
  local wid
  wid=$(timeout 30 xdotool search --sync --name '^Lumo Korvanthe Q\.D\.R\. Ver1\.00$' | head -n1) ||
    fail "no game window appeared: $(cat "$work/game.log")"
  # The icon comes from the installed content, like the game's pictures.
  # (The window is found by its name before it shows, and has its icon by
  # the time it shows.)
  # Read whole before it is searched: grep -q would stop reading early,
  # and xprop's broken pipe fail the pipeline.
  for _ in $(seq 50); do
    xprop -id "$wid" _NET_WM_ICON >"$work/icon.txt" || true
    grep -q 'Icon (64 x 64):' "$work/icon.txt" && break
    sleep 0.1
  done
  grep -q 'Icon (64 x 64):' "$work/icon.txt" ||
    fail "the installed game's window has no icon: $(cat "$work/game.log")"
  "$closer" "$wid"
  timeout 20 tail --pid="$game_pid" -f /dev/null || fail "the game did not end after a close request"
  local rc=0
  wait "$game_pid" || rc=$?
  game_pid=
  [[ $rc == 0 ]] || fail "the game ended with status $rc: $(cat "$work/game.log")"
}

# The record lines' last letter marks a locked chart with a letter drawn for
# every save; any such letter counts the same.
plain_records() {
  "$root/usr/games/korvanthe-save" decode "$1" | sed -E '6,$ s/^(.{11})[A-XZ]$/\1L/'
}

run_game
[[ -f $records/savedata.dat ]] || fail "no save file in $records: $(ls -la "$home" "$records" 2>&1)"
[[ -e $records/.korvanthe.lock ]] || fail "the lock is not beside the records"
[[ $(stat -c %a "$records") == 700 ]] || fail "$records has mode $(stat -c %a "$records"), not 700"
leftovers=$(find "$root" -name 'savedata.dat*' -o -name '.korvanthe.lock')
[[ -z $leftovers ]] || fail "the game wrote into the installed tree: $leftovers"
[[ $(plain_records "$records/savedata.dat" | wc -l) == 25 ]] || fail "the save is not 25 lines"

# Records of the player's own, put in place between two runs, are read and
# written back.
plain_records "$records/savedata.dat" | sed '1s/.*/ 123456PKGTRO-KIR/' >"$work/planted.txt"
"$root/usr/games/korvanthe-save" encode "$work/planted.txt" "$work/planted.dat"
cp "$work/planted.dat" "$records/savedata.dat"
run_game
plain_records "$records/savedata.dat" >"$work/after.txt"
diff -u "$work/planted.txt" "$work/after.txt" || fail "the second run did not keep the records it read"
player=$(id -un)
[[ ${#as_player[@]} == 0 ]] || player=nobody
[[ $(stat -c %U "$records/savedata.dat") == "$player" ]] || fail "the save was not written by $player"
leftovers=$(find "$root" -name 'savedata.dat*' -o -name '.korvanthe.lock')
[[ -z $leftovers ]] || fail "the game wrote into the installed tree: $leftovers"
echo "installed game test passed"
