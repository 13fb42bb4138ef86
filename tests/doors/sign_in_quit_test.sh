#!/usr/bin/env bash
# A program stopped while a sign-in tool still runs (the Databricks CLI, az or gh waiting for the
# user) ends that tool and whatever the tool started. Stand-ins on PATH start a helper of their
# own, note both ids and wait; the program is stopped by its quit command or by SIGTERM.
set -Eeuo pipefail

program=$1
work=$(mktemp -d)
server_pid=
cleanup() {
  if [[ -n $server_pid ]] && kill -0 "$server_pid" 2>/dev/null; then kill -9 "$server_pid"; fi
  # Whatever a failed run left behind, by the ids the stand-ins wrote.
  for file in "$work"/pids/*; do
    [[ -f $file ]] && for pid in $(cat "$file"); do kill -9 "$pid" 2>/dev/null || true; done
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/served_program.sh"
# A step that stops the script through set -e says which one it was.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND exited $?" >&2' ERR

mkdir -p "$work/bin" "$work/pids" "$work/home"
for tool in databricks az gh; do
  cat >"$work/bin/$tool" <<'EOF'
#!/bin/sh
sleep 300 &
echo "$$ $!" >"$STAND_IN_PIDS/$(basename "$0").tmp"
mv "$STAND_IN_PIDS/$(basename "$0").tmp" "$STAND_IN_PIDS/$(basename "$0")"
wait
EOF
  chmod +x "$work/bin/$tool"
done
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data HOME=$work/home
export STAND_IN_PIDS=$work/pids PATH=$work/bin:$PATH

running() { ! ended "$1"; }
both_ended() { ended "$1" && ended "$2"; }

# case <tool> <command> <request> <how to stop: quit or term>
case_of() {
  local tool=$1 command=$2 body=$3 stop=$4
  start_server

  # The sign-in waits for the tool; its reply comes only when the tool is gone.
  curl -sS --max-time 60 -o /dev/null -X POST -H 'Content-Type: application/json' -H "X-Ruvek-Token: $token" \
    --data "$body" "$address/invoke/$command" 2>/dev/null &
  local signing_in=$!
  wait_until 60 test -f "$work/pids/$tool" || fail "$tool was never started by $command"
  local pids
  read -r -a pids <"$work/pids/$tool"
  running "${pids[0]}" && running "${pids[1]}" || fail "$tool or its helper is not running before the stop"

  if [[ $stop == quit ]]; then
    curl -sS --max-time 20 -o /dev/null -X POST -H 'Content-Type: application/json' -H "X-Ruvek-Token: $token" \
      --data '{"discard":false}' "$address/invoke/quit_app" || true
  else
    kill -TERM "$server_pid"
  fi
  expect_server_end "$tool's $stop"
  wait "$signing_in" 2>/dev/null || true

  # The tools are ended as the program ends; a few seconds more let a loaded machine reap them.
  wait_until 30 both_ended "${pids[0]}" "${pids[1]}" || true
  running "${pids[0]}" && fail "$tool: the tool outlived the program ($stop)"
  running "${pids[1]}" && fail "$tool: the tool's helper outlived the program ($stop)"
  rm -f "$work/pids/$tool"
}

case_of databricks dbx_connect '{"credentials":{"method":"databricks_cli","host":"https://127.0.0.1:9"}}' quit
case_of az dbx_connect '{"credentials":{"method":"azure_cli","host":"https://127.0.0.1:9"}}' term
case_of gh repo_remote_scan '{"request":{"url":"https://github.com/acme/orders","auth":{"method":"github_cli"}}}' quit
echo "ok"
