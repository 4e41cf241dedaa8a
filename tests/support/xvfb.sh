# Sourced by the scripts that need a real X display.
#
# start_xvfb WORK SIZE [PREFIX...] starts an X server of the caller's own at
# SIZE (WIDTHxHEIGHT), on a display number the server picks itself so that
# parallel runs never meet, run under PREFIX (e.g. nice -n 5) when given.
# It sets xvfb_pid, which the caller kills when done, and exports DISPLAY.
start_xvfb() {
  local work=$1 size=$2
  shift 2
  "$@" Xvfb -displayfd 9 -screen 0 "${size}x24" -nolisten tcp 9>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
  if [[ ! -s $work/display ]]; then
    echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    return 1
  fi
  export DISPLAY=":$(cat "$work/display")"
}
