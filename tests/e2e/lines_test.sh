#!/usr/bin/env bash
# A session of six boards over telnet on three lines (--lines 3), the real
# binary headless against nrover-board: the calls overlap, every board is
# reached and logged off once, every capture log holds its own board's call
# only, and each headless line is led by the time and its line's board.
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
echo "six boards on three lines: overlapping calls, logs and headless lines each its own"
