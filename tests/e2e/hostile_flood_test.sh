#!/usr/bin/env bash
# Hostile telnet boards (tests/e2e/hostile_board.py): whatever a board sends,
# the program stays in control and its memory and capture log stay bounded.
# One row per kind of flood: a negotiation flood without end, then a flood of
# each kind of line without CR (text, NUL, raw 0xFF) and endless
# subnegotiations left open, FLOOD_BYTES each (1 GB). Each row measures the program's
# peak memory (VmHWM), and ends the call with SIGTERM, which must be acted on
# within 2 s; on a terminal Esc must be too, during the negotiation flood. A
# board that agrees to binary late must get the first CR as binary. A last
# row kills the program with SIGKILL: the capture log, made
# afresh beside a planted link, already holds what the board sent; and killed
# 500 ms after a prompt was answered, on a silent line and during a flood, it
# holds every line that came before the prompt.
set -euo pipefail
source "$NROVER_SRC/tests/e2e/lib.sh"

HOSTILE="$NROVER_SRC/tests/e2e/hostile_board.py"
PEAK_LIMIT_KB=$((32 * 1024))
# Under the sanitizers memory and time are theirs: the floods shrink to a
# little over twice the capture log's cap (raw 0xFF bytes are half data), and
# the memory bound is not checked.
SANITIZED=0
! ldd "$NROVER_BIN" | grep -q libasan || SANITIZED=1
FLOOD_BYTES=${NROVER_FLOOD_BYTES:-$((SANITIZED ? 144 << 20 : 1 << 30))}
CAPTURE_LIMIT=$((64 << 20))
CUT_LINE="*** Capture log cut here: it reached its limit of 64 MB ***"

# start_board NAME KIND [BYTES]: the hostile board of KIND (stopping after
# BYTES, then writing $dir/done), and a directory $dir whose session calls it.
start_board() {
    dir=$E2E_WORK/$1
    mkdir -p "$dir"
    local bounded=()
    [ -z "${3:-}" ] || bounded=(--bytes "$3" --done "$dir/done")
    python3 "$HOSTILE" --port-file "$dir/port" --kind "$2" --record "$dir/record" "${bounded[@]}" \
        2> "$dir/board.log" &
    E2E_PIDS+=($!)
    wait_until 10 test -s "$dir/port" || fail "$1: the board did not start"
    write_cfg "$dir"
    record Hostile "127.0.0.1:$(cat "$dir/port")" pw
    record_layout > "$dir/bbsinfo.nr"
    printf 'Hostile\r\n' > "$dir/test.ses"
}

# call_board NAME KIND [BYTES]: start_board, and the program calling it,
# headless, at the SPEED given (fast unless set). Sets dir and PROGRAM_PID.
SPEED=("${FAST[@]}")
call_board() {
    start_board "$@"
    (cd "$dir" && NROVER_COM1=telnet exec setsid "${SPEED[@]}" "$NROVER_BIN" test.ses \
        > out.txt 2> err.txt) &
    PROGRAM_PID=$!
    E2E_PIDS+=("$PROGRAM_PID")
    wait_until 20 has_line Connected ||
        fail "$1: no connection: $(cat "$dir/out.txt" "$dir/err.txt")"
}

peak_kb() {
    awk '/^VmHWM:/ { print $2 }' "/proc/$PROGRAM_PID/status"
}

check_peak() {
    local peak
    peak=$(peak_kb)
    [ "$SANITIZED" = 1 ] || [ "$peak" -lt "$PEAK_LIMIT_KB" ] || fail "$1: peak memory $peak kB"
    echo "$1: peak memory $peak kB"
}

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# stop_call NAME: SIGTERM ends the call within 2 s and the session as Esc does.
stop_call() {
    local start
    start=$(now_ms)
    kill -TERM "$PROGRAM_PID"
    until has_line "Disconnecting Aborted"; do
        [ $(($(now_ms) - start)) -lt 2000 ] || fail "$1: SIGTERM not acted on within 2 s"
        sleep 0.05
    done
    echo "$1: SIGTERM acted on after $(($(now_ms) - start)) ms"
    program_exit 20
    [ "$PROGRAM_STATUS" = 3 ] || fail "$1: exit status $PROGRAM_STATUS: $(cat "$dir/err.txt")"
}

echo "a negotiation flood without end"
call_board negotiate negotiate
sleep 3
check_peak negotiate
stop_call negotiate

echo "Esc on the terminal during a negotiation flood"
start_board esc negotiate
tmux_start esc "$dir"
tmux_run "$dir" "NROVER_COM1=telnet $NROVER_BIN test.ses"
tmux_wait_for "Function : Connected"
sleep 2
start=$(now_ms)
tmux_do send-keys -t e2e Escape
until grep -q "Disconnecting Aborted" "$dir/REPORT.TXT" 2> /dev/null; do
    [ $(($(now_ms) - start)) -lt 2000 ] || fail "esc: Esc not acted on within 2 s"
    sleep 0.05
done
echo "esc: Esc acted on after $(($(now_ms) - start)) ms"
tmux_wait_status "$dir"
[ "$(cat "$dir/status.txt")" = 3 ] || fail "esc: exit status $(cat "$dir/status.txt")"

for kind in text nul ff sub; do
    echo "a flood of $FLOOD_BYTES bytes: $kind"
    call_board "$kind" "$kind" "$FLOOD_BYTES"
    wait_until 300 test -s "$dir/done" || fail "$kind: the flood was not taken in"
    [ "$kind" != sub ] || wait_until 10 grep -q AFTER-SB "$dir/LOG" ||
        fail "sub: the text after the subnegotiation is not in the log"
    check_peak "$kind"
    stop_call "$kind"
    log=$dir/HOSTILE.0
    [ -f "$log" ] || fail "$kind: the capture log was not kept"
    grep -q WELCOME-MARK "$log" || fail "$kind: the greeting is not in the capture log"
    if [ "$kind" = sub ]; then
        ! grep -q SBJUNK "$log" || fail "sub: subnegotiation bytes reached the capture log"
    else
        [ "$(stat -c %s "$log")" -le "$CAPTURE_LIMIT" ] ||
            fail "$kind: capture log of $(stat -c %s "$log") bytes"
        [ "$(tail -c $((${#CUT_LINE} + 2)) "$log")" = "$CUT_LINE"$'\r' ] ||
            fail "$kind: the capture log does not end with the cut line"
    fi
done

echo "a board that agrees to binary late gets the first CR as binary, without NUL"
SPEED=(env) # on the real clock: the two seconds CONNECT may wait are real
call_board late late
wait_until 10 test -e "$dir/record" || fail "late: the board recorded nothing"
python3 - "$dir/record" <<'PY' || fail "late: the program's first line went out wrong"
import sys
got = open(sys.argv[1], "rb").read()
assert b"\r" in got, f"no CR reached the board: {got!r}"
assert b"\r\0" not in got, f"a NUL followed the CR: {got!r}"
PY
stop_call late
SPEED=("${FAST[@]}")

echo "SIGKILL: the capture log holds what came, and was not written through a link"
dir=$E2E_WORK/kill
mkdir -p "$dir"
echo "not the log" > "$dir/victim"
ln -s victim "$dir/LOG"
call_board kill quiet
wait_until 10 grep -q WELCOME-MARK "$dir/LOG" || fail "kill: the greeting never reached LOG"
kill -KILL "$PROGRAM_PID"
program_exit 10
[ ! -L "$dir/LOG" ] || fail "kill: LOG is still a link"
grep -q WELCOME-MARK "$dir/LOG" || fail "kill: LOG lost the greeting"
[ "$(cat "$dir/victim")" = "not the log" ] || fail "kill: the link's target was written"
echo "SIGKILL 500 ms after the prompt's answer, on a silent line and in a flood:"
echo "the capture log holds every line that came before the answer"
for kind in stamped stamped-flood; do
    call_board "$kind" "$kind"
    wait_until 20 test -s "$dir/record" || fail "$kind: the prompt was not answered"
    answered_ms=$(($(cat "$dir/record") / 1000000))
    until [ $(($(now_ms) - answered_ms)) -ge 500 ]; do sleep 0.02; done
    kill -KILL "$PROGRAM_PID"
    program_exit 10
    python3 - "$dir/LOG" "$kind" <<'PY' || fail "$kind: the capture log lost what came before the kill"
import sys
log = open(sys.argv[1], "rb").read()
lines = log.split(b"\r\n")
numbered = [l for l in lines if l.startswith(b"LINE ")]
want = [b"LINE %06d" % i for i in range(3000)]
assert numbered == want, f"{len(numbered)} of 3000 lines, the last {numbered[-1:]!r}"
if sys.argv[2] == "stamped-flood":
    after = [int(l[6:]) for l in lines if l.startswith(b"AFTER ")]
    assert after == list(range(len(after))), "the flood's lines are not all there in order"
    assert log.endswith(b"\r\n"), f"the log ends inside a line: {log[-40:]!r}"
    print(f"stamped-flood: {len(after)} lines of the flood on disk")
PY
done
echo "hostile boards: all rows passed"
