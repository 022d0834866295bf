#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT at each phase of a call: while the modem dials,
# while the login waits, in the menus, in the pause before an upload, while
# the upload command runs, and while the modem is being hung up. The program
# runs in real time on a modem on a pty, whose hang-up takes five guard
# seconds. Every signal ends the run within 2 s plus that hang-up, starts no
# transfer command after it and stops a running one, hangs up with the guard
# times whole, and leaves the session's files as an abort does: s-i-p.ses,
# the rewritten directory, the report and the capture log of a connected
# call. The three signals of a phase run side by side.
set -euo pipefail
source "$NROVER_SRC/tests/e2e/lib.sh"

hang_up_seconds=5 # five steps of a second on a modem device
limit=$((2 + hang_up_seconds))

# board_script PHASE: what the modem's board does for the phase.
board_script() {
    python3 - "$1" <<'PY'
import json, re, sys
phase = sys.argv[1]
menu = lambda title: "\r\n" + title + ": "
steps = [("JOHN DOE;pw-alpha", menu("MAIN MENU"))]
if phase != "menus":
    steps += [("H", ""), ("E", ""), ("", menu("MAIN MENU")),
              ("M", menu("MESSAGE MENU")), ("R", ""), ("", ""), ("", menu("MESSAGE MENU")),
              ("Q", menu("MAIN MENU")), ("F", menu("FILE MENU")),
              ("U", "\r\nSELECT: "), ("Z", ""), ("UP.ZIP", ""), ("", ""), ("N", ""), ("", ""),
              ("", "\r\nREADY TO RECEIVE "), ("", ""), ("", menu("FILE MENU")),
              ("Q", menu("MAIN MENU"))]
script = [{"on": re.escape(on), "send": send} for on, send in steps]
if phase == "menus":
    script.append({"on": "never", "send": ""}) # the menus wait for what never comes
script.append({"on": "g;y", "send": "\r\nGoodbye!\r\n", "hangup": True})
board = {"greeting": "\r\nTest board\r\nFIRST NAME? ", "script": script}
if phase == "login":
    board["delay"] = 600 # the login prompt never comes
print(json.dumps(board))
PY
}

# The step of the board script after which the program pauses before the upload.
ready_step=15

steps_done() { [ -s "$modem/steps.log" ] && [ "$(tail -1 "$modem/steps.log")" -ge "$1" ]; }

# reach PHASE: waits until the program is in it.
reach() {
    case $1 in
    dial) wait_until 30 has_line "Dialing Alpha" ;;
    login) wait_until 30 has_line Connected ;;
    menus) wait_until 30 steps_done 0 ;;
    pause) wait_until 60 steps_done "$ready_step" ;;
    transfer) wait_until 60 test -e "$dir/started" ;;
    hangup) wait_until 60 has_line "Disconnecting Logged off" ;;
    esac
}

# one_case SIGNAL PHASE: a run of its own, in $E2E_WORK/PHASE-SIGNAL; what
# went wrong goes to its fail.txt.
one_case() {
    local sig=$1 phase=$2
    dir=$E2E_WORK/$phase-$sig modem=$E2E_WORK/$phase-$sig-modem
    E2E_PIDS=()
    trap 'for p in "${E2E_PIDS[@]}"; do kill -9 "$p" 2>/dev/null || true; done' EXIT
    fail() {
        echo "$phase, SIG$sig: $*" > "$dir/fail.txt"
        exit 1
    }
    mkdir -p "$dir" "$modem"
    # The upload command shows that it ran, and whether it was let finish;
    # it takes long only where it is to be cut short.
    local takes=0
    [ "$phase" != transfer ] || takes=30
    write_cfg "$dir" 7="echo >'$dir/started'; sleep $takes; echo >'$dir/finished'; : "
    record Alpha 555-1001 pw-alpha 20=UP.ZIP
    record_by_value > "$dir/bbsinfo.nr"
    record_layout > "$dir/kept.nr"
    record Beta 555-1002 pw-beta
    record_by_value >> "$dir/bbsinfo.nr"
    record_layout >> "$dir/kept.nr"
    printf 'Alpha\r\nBeta\r\n' > "$dir/test.ses"
    : > "$dir/UP.ZIP"
    board_script "$phase" > "$modem/board.json"
    local results=CONNECT,CONNECT
    [ "$phase" != dial ] || results=SILENT,CONNECT
    start_modem "$modem" --results "$results" --online inf --board "$modem/board.json"
    # A background job of a script starts with SIGINT ignored, which the
    # program would keep (as under nohup): it gets the default back.
    (cd "$dir" && NROVER_COM1=$MODEM_TTY exec setsid env --default-signal=INT "$NROVER_BIN" \
        test.ses > out.txt 2> err.txt) &
    PROGRAM_PID=$!
    E2E_PIDS+=("$PROGRAM_PID")

    reach "$phase" || fail "never reached: $(tail -3 "$dir/out.txt")"
    local child
    child=$(pgrep -P "$PROGRAM_PID" || true)
    local start=$EPOCHREALTIME
    kill -"$sig" "$PROGRAM_PID"
    wait_until 30 program_gone || fail "still running 30 s after the signal"
    local took
    took=$(python3 -c "print(round($EPOCHREALTIME - $start, 2))")
    PROGRAM_STATUS=0
    wait "$PROGRAM_PID" || PROGRAM_STATUS=$?
    python3 -c "import sys; sys.exit($took > $limit)" ||
        fail "the run ended $took s after the signal, not within $limit s"

    [ "$PROGRAM_STATUS" = 3 ] || fail "exit status $PROGRAM_STATUS: $(cat "$dir/err.txt")"
    local unfinished='Alpha\r\nBeta\r\n'
    [ "$phase" != hangup ] || unfinished='Beta\r\n' # Alpha's call had ended
    cmp -s "$dir/s-i-p.ses" <(printf "$unfinished") || fail "s-i-p.ses: $(cat -A "$dir/s-i-p.ses")"
    cmp -s "$dir/bbsinfo.nr" "$dir/kept.nr" || fail "bbsinfo.nr not rewritten as expected"
    if [ "$phase" = dial ]; then
        # No call was connected: nothing was captured, and nothing saved.
        [ ! -s "$dir/LOG" ] || fail "the capture log LOG holds text of no call"
        [ ! -e "$dir/ALPHA.0" ] || fail "a capture log of a call never connected"
    else
        [ ! -e "$dir/LOG" ] || fail "the capture log LOG was left"
        [ -s "$dir/ALPHA.0" ] || fail "no capture log of the connected call"
    fi
    case $phase in
    pause) [ ! -e "$dir/started" ] || fail "the upload command was started after the signal" ;;
    transfer)
        [ ! -e "$dir/finished" ] || fail "the upload command ran to its end"
        [ -n "$child" ] && wait_until 2 group_gone "$child" || fail "the upload command still runs"
        ;;
    esac
    local reason=Aborted
    [ "$phase" != hangup ] || reason="Logged off"
    grep -q "Disconnecting $reason" "$dir/REPORT.TXT" || fail "report without: Disconnecting $reason"
    [ "$(modem_received "$modem" | grep -ao 'ATDT[0-9-]*' | wc -l)" = 1 ] ||
        fail "dialled again after the signal"
    check_hangups "$modem" 1 || fail "the hang-up's guard times were cut"
    check_no_leftovers
    echo "$phase, SIG$sig: exit 3 after $took s"
}

for phase in dial login menus pause transfer hangup; do
    pids=()
    for sig in TERM HUP INT; do
        (one_case "$sig" "$phase") &
        pids+=($!)
    done
    failed=0
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
    if [ "$failed" = 1 ]; then
        cat "$E2E_WORK"/"$phase"-*/fail.txt >&2 2>/dev/null || true
        for sig in TERM HUP INT; do
            [ -e "$E2E_WORK/$phase-$sig/fail.txt" ] || continue
            echo "---- $phase-$sig out.txt" >&2
            cat "$E2E_WORK/$phase-$sig/out.txt" >&2
        done
        exit 1
    fi
done
echo "every signal at every phase ended the run in time"
