#!/usr/bin/env bash
# make demo from start to end, as a user runs it: the demo's script with its
# three boards over telnet, at real speed and headless. The session completes,
# each board's jobs leave their files, every board is logged in exactly once,
# and nothing the script started is left running.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

(TMPDIR=$PWD exec setsid bash "$NROVER_SRC/examples/demo/run.sh" "$NROVER_BUILD" \
    > demo.out 2>&1 < /dev/null) &
PROGRAM_PID=$!
E2E_PIDS+=("$PROGRAM_PID")
demo_dir() { echo "$PWD"/nrover-demo.*; }
if ! wait_until 300 program_gone; then
    kill -9 -- "-$PROGRAM_PID" 2>/dev/null || true
    # A login sent twice lands at a menu as commands and can keep a call in a
    # wait for good: say so when that is why.
    check_one_login "$(demo_dir)"
    fail "the demo still runs after 300 s"
fi
PROGRAM_STATUS=0
wait "$PROGRAM_PID" || PROGRAM_STATUS=$?
check_no_leftovers
[ "$PROGRAM_STATUS" -eq 0 ] || { cat demo.out >&2; fail "the demo ended with status $PROGRAM_STATUS"; }

demo=$(demo_dir)
[ -d "$demo" ] || fail "the demo left no directory of results"
grep -q "nrover ended with status 0" demo.out || fail "the demo did not say how nrover ended"
for f in ALPHA.0 BETA.0 GAMMA.0 mail/ALPHA.QWK NEWS.TXT TOOLS.ZIP calls/Alpha-1/ALPHA.REP \
    calls/Gamma-1/upload.txt; do
    [ -s "$demo/$f" ] || fail "the demo left no $f"
done
for board in Alpha Beta Gamma; do
    [ -s "$demo/calls/$board-1.transcript" ] || fail "$board was not called"
done
check_one_login "$demo"
echo "demo: three boards, each logged in once, every file in place"
