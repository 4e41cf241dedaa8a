# Sourced by the scripts that run the real game in a window and compare it
# with the headless runner. They define fail MESSAGE, which ends them, and
# keep the running game's process id in game_pid and its standard error in
# the file game_log.

game_window() {  # prints the game's window once it shows
  timeout 20 xdotool search --sync --name '^Lumo Korvanthe Q\.D\.R\. Ver1\.00$' | head -n1
}

box_window() {  # prints the message box's window once it shows
  timeout 20 xdotool search --sync --name '^Lumo Korvanthe Q\.D\.R\.$' | head -n1
}

ends_with() {  # CODE HOW: the game ends soon, with CODE
  local rc=0
  timeout 10 tail --pid="$game_pid" -f /dev/null || fail "the game did not end after $2"
  wait "$game_pid" || rc=$?
  game_pid=
  [[ $rc == "$1" ]] ||
    fail "the game ended with code $rc after $2, not $1: $(grep -v '^\[' "$game_log" | tail -n 20)"
}

# run_runner BIN_DIR APP_DIR SCRIPT LOG TIME:NAME...: the headless runner
# plays the keys of SCRIPT with its content in APP_DIR, and at each TIME (ms
# of its clock) takes a picture of the window, APP_DIR/NAME.png.
run_runner() {
  local bin=$1 app=$2 script=$3 log=$4 shots=() s rc=0
  shift 4
  for s in "$@"; do shots+=(--shot "${s%%:*}:$app/${s#*:}.png"); done
  "$bin/korvanthe-sim" --app-dir "$app" --script "$script" "${shots[@]}" >"$log" 2>&1 || rc=$?
  [[ $rc == 0 ]] || fail "the runner ended with code $rc: $(tail -n 20 "$log")"
}
