#!/usr/bin/env bash
# Runs a gtest program under a virtual display of its own and passes on its verdict, naming a
# crash as one: which test was running, or that every test had passed and the program died
# while GTK and the libraries it loaded were ending.
#   gtest_under_xvfb.sh <xvfb-run> <test program> [gtest arguments...]
set -uo pipefail

xvfb_run=$1
shift
output=$(mktemp)
trap 'rm -f "$output"' EXIT

status=0
"$xvfb_run" -a -s '-screen 0 1280x1024x24' "$@" >"$output" 2>&1 || status=$?
cat "$output"
# xvfb-run ends with the program's own status, 128 and the signal's number for a signal.
((status > 128)) || exit "$status"

signal=$(kill -l $((status - 128)) 2>/dev/null || echo "$((status - 128))")
running=$(awk '/^\[ RUN      \]/ { name = $4 } /^\[       OK \]|^\[  FAILED  \]|^\[  SKIPPED \]/ { name = "" }
               END { print name }' "$output")
if [[ -n $running ]]; then
  echo "FAIL: the test program crashed (SIG$signal) in $running"
elif grep -q '^\[  PASSED  \]' "$output" && ! grep -q '^\[  FAILED  \]' "$output"; then
  echo "FAIL: the test program crashed (SIG$signal) after every test had passed, as it ended: in the teardown of GTK or a library it loaded, not in a test"
else
  echo "FAIL: the test program crashed (SIG$signal) between tests"
fi
exit "$status"
