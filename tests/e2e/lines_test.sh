#!/usr/bin/env bash
# A session of six boards over telnet on three lines (--lines 3), the real
# binary headless against nrover-board: the calls overlap, every board is
# reached and logged off once, every capture log holds its own board's call
# only, and each headless line is led by the time and its line's board. Then
# SIGTERM with three calls in flight.
source "$NROVER_SRC/tests/e2e/lines_lib.sh"

boards=(Alpha Beta Gamma Delta Epsilon Zeta)
line_boards 1500 "${boards[@]}"

NROVER_COM1=telnet "$NROVER_BIN" --check --lines 3 test.ses > check.txt ||
    fail "check: $(cat check.txt)"
status=0
NROVER_COM1=telnet timeout 300 "${FAST[@]}" "$NROVER_BIN" --lines 3 test.ses > out.txt 2> err.txt ||
    status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $(cat err.txt)"
grep -q 'completed: 6 boards, 6 connected' out.txt || fail "not all six reached: $(tail -1 out.txt)"
check_one_login
for board in "${boards[@]}"; do
    [ "$(units "$board-1" | tail -1)" = "g;y" ] || fail "$board was not logged off"
    log=$(echo "$board" | tr a-z A-Z).0
    grep -q "$board welcomes you" "$log" || fail "$log does not hold $board's call"
    for other in "${boards[@]}"; do
        [ "$other" = "$board" ] && continue
        grep -q "$other welcomes you" "$log" && fail "$log holds $other's text too"
    done
    grep -Eq "^[0-2][0-9]:[0-5][0-9]:[0-5][0-9] $board: Dialing $board\$" out.txt ||
        fail "no headless line of $board's own: $(grep "Dialing $board" out.txt)"
done
for n in 1 2 3; do [ ! -s "LOG$n" ] || fail "LOG$n left with something in it"; done
# Three calls at once: some board was dialled before an earlier one hung up.
first_hangup=$(grep -n -m1 ': Disconnecting' out.txt | cut -d: -f1)
third_dial=$(grep -n 'Dialing Gamma$' out.txt | cut -d: -f1)
[ "$third_dial" -lt "$first_hangup" ] || fail "the calls did not overlap: $(cat out.txt)"

# SIGTERM with three calls in flight: each is cut and hung up, the session
# tells why once and saves all three in s-i-p.ses.
scratch sigterm
line_boards 600000 Alpha Beta Gamma
NROVER_COM1=telnet "$NROVER_BIN" --lines 3 test.ses > out.txt 2> err.txt &
pid=$!
E2E_PIDS+=("$pid")
three_connected() { [ "$(grep -c ': Connected$' out.txt)" -eq 3 ]; }
wait_until 20 three_connected || fail "the three calls were never up at once: $(cat out.txt)"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 3 ] || fail "exit status $status after SIGTERM, not 3: $(cat err.txt)"
cmp -s s-i-p.ses <(printf 'Alpha\r\nBeta\r\nGamma\r\n') || fail "s-i-p.ses: $(cat -A s-i-p.ses)"
[ "$(grep -c 'Disconnecting Aborted' REPORT.TXT)" = 3 ] || fail "not every call was cut: $(cat REPORT.TXT)"
[ "$(grep -c 'Aborted by SIGTERM' REPORT.TXT)" = 1 ] || fail "the signal is not told once"
echo "six boards on three lines: overlapping calls, logs and headless lines each its own; SIGTERM cuts all"
