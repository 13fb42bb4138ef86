# Sourced by the door tests that start `ruvek --serve` themselves and drive it with curl. They set
# `program` and `work` and define `fail` first.
#
# Each wait here lasts until what it waits for has happened, or until a limit well past anything
# a loaded machine has shown and still inside ctest's own time-out for the test: a fixed count of
# short sleeps ran out on two busy cores while the program was still starting.

# wait_until <seconds> <command...>: true once the command succeeds, false when the time is up.
wait_until() {
  local limit=$1
  shift
  local end=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

# The program has ended: gone, or a zombie nobody has reaped yet.
ended() {
  local state
  [[ -r /proc/$1/stat ]] || return 0
  state=$(sed 's/.*) \(.\).*/\1/' "/proc/$1/stat" 2>/dev/null) || return 0
  [[ -z $state || $state == Z ]]
}

server_printed_address() {
  grep -q 'token=' "$work/out" && return 0
  ended "$server_pid" && { cat "$work/err" >&2; fail "the server did not start"; }
  return 1
}

# start_server [VAR=value...]: runs the program with those variables set and sets server_pid,
# address, port and token once it has printed its address.
start_server() {
  # Emptied here: the server's own redirect truncates the file only once its process runs, and
  # the wait below could read the last server's address from it before then.
  : >"$work/out"
  env "$@" "$program" --serve --port 0 >"$work/out" 2>"$work/err" &
  server_pid=$!
  wait_until 90 server_printed_address || fail "the server printed no address within 90 s: $(cat "$work/err")"
  address=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/out" | head -1)
  token=$(sed -n 's/.*token=\([0-9a-f]*\).*/\1/p' "$work/out" | head -1)
  [[ -n $address && -n $token ]] || fail "no address printed: $(cat "$work/out")"
  port=${address##*:}
}

# expect_server_end <what made it end>: waits for the program to end and reaps it; its exit code
# is left in server_status.
expect_server_end() {
  wait_until 60 ended "$server_pid" || fail "the server still runs 60 s after $1"
  server_status=0
  wait "$server_pid" || server_status=$?
  server_pid=
}
