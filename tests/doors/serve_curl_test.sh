#!/usr/bin/env bash
# Drives `ruvek --serve` with curl the way any HTTP client would: the first commands answer, an
# edit and its undo round-trip, strangers are refused and a quit ends the process cleanly; and
# `--help` prints the usage without starting anything.
set -euo pipefail

program=$1
work=$(mktemp -d)
server_pid=
cleanup() {
  if [[ -n $server_pid ]] && kill -0 "$server_pid" 2>/dev/null; then kill "$server_pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/served_program.sh"

# Settings and the recovery copy go to a folder of the test's own.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data

# Asking for the usage prints it and succeeds; it starts nothing.
help_code=0
"$program" --help >"$work/help" 2>"$work/help-err" || help_code=$?
[[ $help_code == 0 ]] || fail "--help ended with $help_code: $(cat "$work/help-err")"
grep -q '^usage: ruvek' "$work/help" || fail "--help printed: $(cat "$work/help")"
[[ ! -s $work/help-err ]] || fail "--help wrote to the error stream: $(cat "$work/help-err")"
start_server

# invoke <command> <json> [extra curl arguments...]: prints the body, then the status on a line.
invoke() {
  local command=$1 body=$2
  shift 2
  curl -sS --max-time 20 -o "$work/body" -w '%{http_code}' -X POST -H 'Content-Type: application/json' \
    --data "$body" "$@" "$address/invoke/$command"
}
expect_status() {
  local want=$1 got=$2 what=$3
  [[ $got == "$want" ]] || fail "$what: status $got, wanted $want ($(cat "$work/body"))"
}
# json <expression>: evaluates it on the last reply as `v`, the document snapshot in it as `s`.
json() {
  node -e "const v = JSON.parse(require('fs').readFileSync('$work/body', 'utf8')); const s = v && v.snapshot ? v.snapshot : v; console.log($1)"
}

expect_status 200 "$(invoke catalog '{}' -H "X-Ruvek-Token: $token")" catalog
[[ $(json 'typeof v') == object ]] || fail "catalog is not a JSON object"

expect_status 200 "$(invoke snapshot '{}' -H "X-Ruvek-Token: $token")" snapshot
[[ $(json 's.model.name') == "Retail Platform" ]] || fail "snapshot names $(json 's.model.name')"
before=$(json 's.model.elements.length')

expect_status 200 "$(invoke apply '{"op":{"op":"add_element","kind":"service","name":"Door check"}}' \
  -H "X-Ruvek-Token: $token")" "apply add_element"
[[ $(json 's.model.elements.length') == $((before + 1)) ]] || fail "apply did not add the element"
[[ $(json 's.model.elements.some(e => e.name === "Door check")') == true ]] || fail "the new element is missing"

expect_status 200 "$(invoke undo '{}' -H "X-Ruvek-Token: $token")" undo
[[ $(json 's.model.elements.length') == "$before" ]] || fail "undo did not remove the element"
[[ $(json 's.model.elements.some(e => e.name === "Door check")') == false ]] || fail "undo left the element"

# Notebooks whose members have shapes no notebook writer gives them (the fuzzer's cell_type that
# is a list, a number, a source that is an object) through both scans: the program answers, names
# the cells it passed over, reads the notebooks' other cells, and keeps the edit made before.
# A typed read of the cell's type threw on a scan thread and ended the program with that edit.
mkdir -p "$work/notebooks"
printf '%s\n' 'import requests' >"$work/notebooks/app.py"
for odd in '{"cell_type":["code"],"source":["requests.get(\"https://api.example.com/v1\")\n"]}' \
           '{"cell_type":7,"source":"x = 1"}' '{"cell_type":"code","source":{"text":"spark.table(\"hidden\")"}}'; do
  n=$((${n:-0} + 1))
  printf '{"cells":[%s,{"cell_type":"code","source":["spark.read.table(\\"main.sales.t%s\\")\\n"]}],"nbformat":4}\n' \
    "$odd" "$n" >"$work/notebooks/odd$n.ipynb"
done
expect_status 200 "$(invoke apply '{"op":{"op":"add_element","kind":"service","name":"Edited before the scan"}}' \
  -H "X-Ruvek-Token: $token")" "apply before the scans"
scan_options=$(node -e "console.log(JSON.stringify({options: {path: process.argv[1]}}))" "$work/notebooks")
expect_status 200 "$(invoke repo_scan "$scan_options" -H "X-Ruvek-Token: $token")" "repo_scan of odd notebooks"
[[ $(json 'v.stats.warnings.filter(w => /^Skipped 1 cell of odd[123]\.ipynb whose cell_type or source is of a kind no notebook has\.$/.test(w)).length') == 3 ]] ||
  fail "repo_scan did not name the three cells: $(json 'JSON.stringify(v.stats.warnings)')"
[[ $(json "['uc:main.sales.t1', 'uc:main.sales.t2', 'uc:main.sales.t3'].every(id => s.model.elements.some(e => e.id === id))") == true ]] ||
  fail "repo_scan did not read the notebooks' other cells"
expect_status 200 "$(invoke code_scan "$scan_options" -H "X-Ruvek-Token: $token")" "code_scan of odd notebooks"
expect_status 200 "$(invoke snapshot '{}' -H "X-Ruvek-Token: $token")" "snapshot after the scans"
[[ $(json 's.model.elements.some(e => e.name === "Edited before the scan")') == true ]] || fail "the edit before the scans is gone"
kill -0 "$server_pid" || fail "the program ended during the scans"

# A failing command answers with its error text, not with JSON.
expect_status 400 "$(invoke no_such_command '{}' -H "X-Ruvek-Token: $token")" "unknown command"
grep -q 'no_such_command' "$work/body" || fail "the error text does not name the command: $(cat "$work/body")"

# A name with a blank is no command: the frame's text names it as sent, decoded once.
expect_status 400 "$(invoke 'undo%20' '{}' -H "X-Ruvek-Token: $token")" "name with a blank"
[[ $(cat "$work/body") == "Command undo  not found" ]] || fail "a spaced name got: $(cat "$work/body")"

# A client that takes Brotli still gets the reply as plain JSON (curl leaves any encoding as it
# came, without --compressed).
expect_status 200 "$(invoke snapshot '{}' -H "X-Ruvek-Token: $token" -H 'Accept-Encoding: br, gzip' \
  -D "$work/headers")" "snapshot offering Brotli"
if grep -qi '^content-encoding:' "$work/headers"; then
  fail "the reply came encoded: $(grep -i '^content-encoding:' "$work/headers")"
fi
[[ $(json 's.model.name') == "Retail Platform" ]] || fail "the reply offering Brotli is not the snapshot"

# Strangers.
expect_status 401 "$(invoke snapshot '{}')" "no token"
expect_status 401 "$(invoke snapshot '{}' -H "X-Ruvek-Token: 0$token")" "wrong token"
expect_status 403 "$(invoke snapshot '{}' -H "X-Ruvek-Token: $token" -H 'Origin: http://evil.test')" "foreign origin"
expect_status 403 "$(invoke snapshot '{}' -H "X-Ruvek-Token: $token" -H "Host: evil.test:$port")" "foreign host"
page=$(curl -sS --max-time 20 -o /dev/null -w '%{http_code}' "$address/")
[[ $page == 401 ]] || fail "the page was served without the token ($page)"
# The page interface's version read answers the token's holder only, with the bare version.
version=$(curl -sS --max-time 20 -o "$work/body" -w '%{http_code}' -H "X-Ruvek-Token: $token" "$address/app/version")
expect_status 200 "$version" "version read"
[[ $(cat "$work/body") == 1.0.1 ]] || fail "the version read gave '$(cat "$work/body")'"
version=$(curl -sS --max-time 20 -o "$work/body" -w '%{http_code}' "$address/app/version")
expect_status 401 "$version" "version read without the token"
# Only the loopback address listens.
outside=$(hostname -I 2>/dev/null | awk '{print $1}' || true)
if [[ -n $outside ]] && curl -s --max-time 5 -o /dev/null "http://$outside:$port/"; then
  fail "the server answers on the outside address $outside"
fi

expect_status 200 "$(invoke quit_app '{"discard":false}' -H "X-Ruvek-Token: $token")" quit_app
expect_server_end quit_app
[[ $server_status == 0 ]] || fail "exit code $server_status after quit_app"
echo "ok"
