#!/usr/bin/env bash
# Runs a window program under a virtual display and expects exit code 0. For `ruvek` that means
# the window opened, loaded the embedded page and answered the page's `catalog` through the
# script message channel: RUVEK_EXIT_AFTER_CATALOG=1 is the program's test switch for exactly
# this. The probe program ignores it and judges its own page.
set -euo pipefail

xvfb_run=$1
program=$2
work=$(mktemp -d)
# The web view's helper processes can still be writing their cache as the program ends; a
# folder left behind in /tmp must not fail the check.
trap 'rm -rf "$work" 2>/dev/null || true' EXIT

export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export RUVEK_EXIT_AFTER_CATALOG=1
# WebKit's process sandbox needs user namespaces, which CI containers rarely grant.
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
export LIBGL_ALWAYS_SOFTWARE=1
unset WAYLAND_DISPLAY

status=0
timeout --kill-after=5 90 "$xvfb_run" -a -s '-screen 0 1920x1080x24' "$program" >"$work/out" 2>"$work/err" || status=$?
if [[ $status != 0 ]]; then
  echo "FAIL: the window ended with exit code $status" >&2
  cat "$work/out" "$work/err" >&2
  exit 1
fi
echo "ok"
