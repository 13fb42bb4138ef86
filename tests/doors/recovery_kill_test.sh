#!/usr/bin/env bash
# A session killed without warning: its autosaved work is offered at the next start and comes
# back unsaved; a save that cannot be written says so and keeps the work unsaved; a document
# opened and saved again is byte for byte the same file. Dialog answers come from a script.
set -euo pipefail

program=$1
work=$(mktemp -d)
server_pid=
cleanup() {
  if [[ -n $server_pid ]] && kill -0 "$server_pid" 2>/dev/null; then kill -9 "$server_pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/served_program.sh"

export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data HOME=$work/home
export RUVEK_DIALOG_LOG=$work/dialogs.log

# start <dialog answers as a JSON array>: runs the server with them and sets address and token.
start() {
  printf '%s' "$1" >"$work/script.json"
  start_server RUVEK_DIALOG_SCRIPT="$work/script.json"
}
# call <command> <json> <expected status>: leaves the reply in $work/body.
call() {
  local status
  status=$(curl -sS --max-time 60 -o "$work/body" -w '%{http_code}' -X POST -H 'Content-Type: application/json' \
    -H "X-Ruvek-Token: $token" --data "$2" "$address/invoke/$1")
  [[ $status == "$3" ]] || fail "$1: status $status, wanted $3 ($(cat "$work/body"))"
}
# json <expression>: evaluates it on the last reply as `v`.
json() { node -e "const v = JSON.parse(require('fs').readFileSync('$work/body', 'utf8')); console.log($1)"; }

start "[\"$work/no-such-folder/a.quav.json\"]"
call apply '{"op":{"op":"add_element","kind":"service","name":"Crash survivor"}}' 200
call autosave '{}' 200
[[ $(cat "$work/body") == true ]] || fail "autosave replied $(cat "$work/body")"
call save_model '{"saveAs":false}' 400
grep -q 'No such file or directory' "$work/body" || fail "the failed save said: $(cat "$work/body")"
call snapshot '{}' 200
[[ $(json 'v.dirty') == true ]] || fail "a failed save cleared the dirty flag"
[[ $(json 'v.path') == null ]] || fail "a failed save set the path"
kill -9 "$server_pid"
wait "$server_pid" 2>/dev/null || true
server_pid=

start "[\"$work/doc.quav.json\", \"$work/doc.quav.json\", \"$work/copy.quav.json\"]"
call recovery_info '{}' 200
[[ $(json 'v && v.name') == "Retail Platform" ]] || fail "no recovery offered: $(cat "$work/body")"
[[ $(json 'v.path') == null ]] || fail "the offer names a path: $(cat "$work/body")"
call recovery_restore '{}' 200
[[ $(json 'v.dirty') == true ]] || fail "the restored document is not dirty"
[[ $(json 'v.can_undo') == false ]] || fail "the restored document has history"
[[ $(json 'v.model.elements.some(e => e.name === "Crash survivor")') == true ]] || fail "the unsaved element is gone"

call save_model '{"saveAs":false}' 200
[[ $(json 'v.dirty') == false && $(json 'v.path') == "$work/doc.quav.json" ]] || fail "save: $(head -c 300 "$work/body")"
call recovery_info '{}' 200
[[ $(cat "$work/body") == null ]] || fail "the saved work is still offered: $(cat "$work/body")"
call open_model '{}' 200
call save_model '{"saveAs":true}' 200
cmp -s "$work/doc.quav.json" "$work/copy.quav.json" || fail "open and save changed the document"
grep -q '"default_name":"Retail Platform.quav.json"' "$work/dialogs.log" || fail "dialog log: $(cat "$work/dialogs.log")"

call quit_app '{"discard":false}' 200
expect_server_end quit_app
[[ $server_status == 0 ]] || fail "exit code $server_status after quit_app"
echo "ok"
