#!/usr/bin/env bash
# The real program killed where a recovery copy is most easily lost: between a copy and its
# record, twice with the offer unanswered, during its first autosave, as the second of two
# running copies, by SIGTERM, SIGINT and SIGHUP with edits not yet autosaved, after a save that
# went to the browser as a download, and during saves of a document. Each scenario has data
# folders of its own; dialog answers come from a script.
set -euo pipefail
# Jobs in a shell without job control start with SIGINT ignored, and the program keeps a signal
# it was started to ignore: with job control each server runs in a process group of its own.
set -m

program=$1
root=$(mktemp -d)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid" 2>/dev/null || true; fi
  done
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "${BASH_SOURCE[0]}")/served_program.sh"

# scenario <name>: fresh data folders under $work.
scenario() {
  work=$root/$1
  mkdir -p "$work"
  export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data HOME=$work/home
  recovery=$work/data/com.zelquor.quavstudio
}

# printed_address <out> <pid> <err>: the server has printed its address; fails once it has ended.
printed_address() {
  grep -q 'token=' "$1" && return 0
  ended "$2" && { cat "$3" >&2; fail "the server did not start"; }
  return 1
}
# start <slot> [dialog answers as a JSON array]: runs a server and sets pid_<slot>, address_<slot>
# and token_<slot>; without answers, saves go to the browser as downloads.
start() {
  local slot=$1 out=$work/out-$1 pid
  : >"$out"
  if [[ $# -gt 1 ]]; then
    printf '%s' "$2" >"$work/script-$slot.json"
    RUVEK_DIALOG_SCRIPT=$work/script-$slot.json RUVEK_TEST_HOLD_RECOVERY_RECORD=$work/hold \
      "$program" --serve --port 0 >"$out" 2>"$work/err-$slot" &
  else
    RUVEK_TEST_HOLD_RECOVERY_RECORD=$work/hold "$program" --serve --port 0 >"$out" 2>"$work/err-$slot" &
  fi
  pid=$!
  servers+=("$pid")
  # Until the address is printed, however long a start takes on busy cores: a count of sleeps
  # ran out there and the calls after it went to no address.
  wait_until 90 printed_address "$out" "$pid" "$work/err-$slot" ||
    fail "the server printed no address within 90 s: $(cat "$work/err-$slot")"
  printf -v "pid_$slot" '%s' "$pid"
  printf -v "address_$slot" '%s' "$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$out" | head -1)"
  printf -v "token_$slot" '%s' "$(sed -n 's/.*token=\([0-9a-f]*\).*/\1/p' "$out" | head -1)"
}

# call <slot> <command> <json>: leaves the reply in $work/body; fails on any status but 200.
call() {
  local address=address_$1 token=token_$1 status
  status=$(curl -sS --max-time 60 -o "$work/body" -w '%{http_code}' -X POST -H 'Content-Type: application/json' \
    -H "X-Ruvek-Token: ${!token}" --data "$3" "${!address}/invoke/$2")
  [[ $status == 200 ]] || fail "$2: status $status ($(head -c 300 "$work/body"))"
}
# json <expression>: evaluates it on the last reply as `v`.
json() { node -e "const v = JSON.parse(require('fs').readFileSync('$work/body', 'utf8')); console.log($1)"; }
rename() { call "$1" apply "{\"op\":{\"op\":\"update_model\",\"name\":\"$2\"}}"; }
add() { call "$1" apply "{\"op\":{\"op\":\"add_element\",\"kind\":\"service\",\"name\":\"$2\"}}"; }
# stop_by <slot> <signal>: sends it and waits until the process is gone.
stop_by() {
  local pid=pid_$1
  kill "-$2" "${!pid}"
  wait "${!pid}" 2>/dev/null || true
}
# autosave_held <slot>: an autosave stopped between its copy and its record.
autosave_held() {
  local address=address_$1 token=token_$1
  : >"$work/hold"
  curl -sS --max-time 60 -o /dev/null -X POST -H 'Content-Type: application/json' -H "X-Ruvek-Token: ${!token}" \
    --data '{}' "${!address}/invoke/autosave" &
  wait_until 60 test -e "$work/hold.held" || fail "the autosave never reached its hold"
  rm -f "$work/hold" "$work/hold.held"
}
# offered_names <slot>: the names offered in turn, each discarded to reach the next.
offered_names() {
  local names=()
  for _ in $(seq 8); do
    call "$1" recovery_info '{}'
    [[ $(cat "$work/body") == null ]] && break
    names+=("$(json 'v.name')")
    call "$1" recovery_clear '{}'
  done
  (IFS='|'; echo "${names[*]}")
}

# A crash between a copy and its record: the copy of b is restored with b's path, and a plain
# save writes b, not the a.quav.json that the earlier record named.
scenario record
start 1 "[\"$work/b.quav.json\", \"$work/a.quav.json\", \"$work/b.quav.json\"]"
rename 1 beta
call 1 save_model '{"saveAs":true}'
call 1 new_model '{}'
rename 1 alpha
call 1 save_model '{"saveAs":true}'
add 1 "Work on alpha"
call 1 autosave '{}'
cp "$work/a.quav.json" "$work/a.before"
call 1 open_model '{}'
add 1 "Work on beta"
autosave_held 1
stop_by 1 KILL
start 2 '[]'
call 2 recovery_info '{}'
[[ $(json 'v.name') == beta && $(json 'v.path') == "$work/b.quav.json" ]] || fail "the offer: $(cat "$work/body")"
call 2 recovery_restore '{}'
[[ $(json 'v.path') == "$work/b.quav.json" ]] || fail "restored with the path $(json 'v.path')"
[[ $(json 'v.model.elements.some(e => e.name === "Work on beta")') == true ]] || fail "the restore lost b's work"
call 2 save_model '{"saveAs":false}'
cmp -s "$work/a.quav.json" "$work/a.before" || fail "the save after the restore wrote a.quav.json"
grep -q '"Work on beta"' "$work/b.quav.json" || fail "the save did not write b.quav.json"
stop_by 2 KILL

# A first autosave cut short after its copy is still offered.
scenario first
start 1 '[]'
rename 1 "Cut short"
autosave_held 1
stop_by 1 KILL
start 2 '[]'
call 2 recovery_info '{}'
[[ $(json 'v && v.name') == "Cut short" ]] || fail "the first autosave's copy was not offered: $(cat "$work/body")"
stop_by 2 KILL

# Two crashes with the offer unanswered, and a second running copy killed while the first one
# quits: each run's work is offered at the next start.
scenario twice
start 1 '[]'
rename 1 "First run"
call 1 autosave '{}'
stop_by 1 KILL
start 2 '[]'
call 2 recovery_info '{}'
[[ $(json 'v && v.name') == "First run" ]] || fail "the first crash was not offered"
rename 2 "Second run"
call 2 autosave '{}'
stop_by 2 KILL
start 3 '[]'
# The pages ask at once; the question claims the first folder.
call 3 recovery_info '{}'
start 4 '[]'
rename 4 "Second instance"
call 4 autosave '{}'
[[ -e $recovery/recovery-2/autosave.quav.json ]] || fail "the second copy did not write into a folder of its own"
stop_by 4 KILL
call 3 quit_app '{"discard":false}'
wait "$pid_3" 2>/dev/null || true
start 5 '[]'
[[ $(offered_names 5) == "First run|Second run|Second instance" ]] || fail "offered in turn: $(offered_names 5)"
stop_by 5 KILL

# A second running copy killed, then the first one quit with nothing to offer (its folder goes
# with it): the next start still offers the second copy's work.
scenario quit
start 1 '[]'
call 1 recovery_info '{}'
start 2 '[]'
rename 2 "Killed second"
call 2 autosave '{}'
[[ -e $recovery/recovery-2/autosave.quav.json ]] || fail "the second copy did not write into a folder of its own"
stop_by 2 KILL
call 1 quit_app '{"discard":false}'
wait "$pid_1" 2>/dev/null || true
start 3 '[]'
[[ $(offered_names 3) == "Killed second" ]] || fail "after a clean quit: $(offered_names 3)"
stop_by 3 KILL

# An ending signal writes a last copy of a dirty document, and leaves a clean one's copies alone.
scenario signals
for signal in TERM INT HUP; do
  start 1 '[]'
  rename 1 "Ended by $signal"
  stop_by 1 "$signal"
  start 2 '[]'
  call 2 recovery_info '{}'
  [[ $(json 'v && v.name') == "Ended by $signal" ]] || fail "SIG$signal left no copy: $(cat "$work/body")"
  call 2 recovery_clear '{}'
  stop_by 2 KILL
done
start 1 '[]'
stop_by 1 TERM
start 2 '[]'
call 2 recovery_info '{}'
[[ $(cat "$work/body") == null ]] || fail "a clean document left a copy: $(cat "$work/body")"
stop_by 2 KILL

# A save that went to the browser as a download: the program ended before the browser wrote the
# file, and the work is offered; the next autosave, finding the document unchanged, removes it.
scenario download
start 1
rename 1 Downloaded
call 1 autosave '{}'
call 1 save_model '{"saveAs":false}'
[[ $(json 'v.ruvekDownload.name') == "Downloaded.quav.json" ]] || fail "no download: $(head -c 200 "$work/body")"
stop_by 1 KILL
start 2
call 2 recovery_info '{}'
[[ $(json 'v && v.name') == Downloaded ]] || fail "the downloaded work was not offered: $(cat "$work/body")"
call 2 recovery_restore '{}'
call 2 save_model '{"saveAs":false}'
call 2 autosave '{}'
[[ $(cat "$work/body") == false ]] || fail "the autosave after the download replied $(cat "$work/body")"
[[ ! -e $recovery/recovery/autosave.quav.json ]] || fail "the copy stayed after the next autosave"
stop_by 2 KILL

# Killed at random points of 30 saves of a large document: whatever temporary files the kills
# left beside it, the next save leaves none (a save that finished in between took the earlier
# ones already).
scenario temporaries
cut=0
for round in $(seq 30); do
  start 1 "[\"$work/big.quav.json\"]"
  call 1 load_sample '{"name":"stress:4000:20"}'
  curl -sS --max-time 60 -o /dev/null -X POST -H 'Content-Type: application/json' -H "X-Ruvek-Token: $token_1" \
    --data '{"saveAs":true}' "$address_1/invoke/save_model" &
  sleep "0.0$((RANDOM % 10))$((RANDOM % 10))"
  stop_by 1 KILL
  wait 2>/dev/null || true
  [[ -n $(find "$work" -maxdepth 1 -name '.big.quav.json.*') ]] && cut=$((cut + 1))
done
echo "kills that left a temporary file: $cut of 30"
start 1 "[\"$work/big.quav.json\"]"
call 1 load_sample '{"name":"stress:20:4"}'
call 1 save_model '{"saveAs":true}'
stop_by 1 KILL
[[ -z $(find "$work" -maxdepth 1 -name '.big.quav.json.*') ]] || fail "left after the next save: $(ls -a "$work")"
echo "ok"
