#!/usr/bin/env bash
# The manual pages format without a single warning, and each describes every
# option its program's --help names.
#
# usage: man_pages_test.sh MAN_DIR BIN_DIR
set -euo pipefail
man_dir=$1 bin=$2
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

for page in korvanthe.6 korvanthe-chart.1 korvanthe-save.1; do
  file=$man_dir/$page
  [[ -f $file ]] || { fail "$page is missing"; continue; }
  warnings=$(man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null) || fail "$page: man failed"
  [[ -z $warnings ]] || fail "$page: $warnings"

  program=${page%.*}
  text=$(man -E UTF-8 -l "$file" 2>/dev/null)
  for option in $("$bin/$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$option" <<<"$text" || fail "$page does not describe $option of $program --help"
  done
done
exit $failed
