#!/usr/bin/env bash
# Checks the charts of the content manifest that the build has made, with the
# game's own reader: korvanthe-chart check --strict, so that a warning fails
# as an error does, and --data, so that every music file and picture a chart
# names must be there too.
#
# The rule: while the build makes none of the charts the manifest names, the
# test is skipped (exit 77). Once it makes one, it must make them all: a chart
# the manifest names that is not in the data folder fails the test.
#
#   check_charts.sh DATA_DIR CHART_TOOL CHART...
set -euo pipefail
data=$1 tool=$2
shift 2
charts=("$@")

present=() missing=()
for chart in "${charts[@]}"; do
  if [[ -f $data/$chart ]]; then present+=("$data/$chart"); else missing+=("$chart"); fi
done

if (( ${#present[@]} == 0 )); then
  echo "skipped: the build makes none of the ${#charts[@]} charts of the song manifest yet"
  exit 77
fi
if (( ${#missing[@]} > 0 )); then
  echo "the build makes ${#present[@]} of the charts of the song manifest, but not: ${missing[*]}"
  exit 1
fi
exec "$tool" check --strict --data "$data" "${present[@]}"
