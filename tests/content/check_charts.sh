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
#   check_charts.sh MANIFEST DATA_DIR CHART_TOOL
set -euo pipefail
manifest=$1 data=$2 tool=$3

charts=()
while IFS=, read -r row code chart rest; do
  [[ $row == row ]] && continue  # the header
  charts+=("$chart")
done < "$manifest"

present=() missing=()
for chart in "${charts[@]}"; do
  if [[ -f $data/$chart ]]; then present+=("$data/$chart"); else missing+=("$chart"); fi
done

if (( ${#present[@]} == 0 )); then
  echo "skipped: the build makes none of the ${#charts[@]} charts that $manifest names yet"
  exit 77
fi
if (( ${#missing[@]} > 0 )); then
  echo "the build makes ${#present[@]} of the charts that $manifest names, but not: ${missing[*]}"
  exit 1
fi
exec "$tool" check --strict --data "$data" "${present[@]}"
