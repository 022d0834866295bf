#!/usr/bin/env bash
# Termination signals end a session as Esc does: the modem is hung up with
# its real pauses, "s-i-p.ses" is written, the directory rewritten, exit
# status 3, and nothing the program started is left running. Covers a signal
# during a wait, during a transfer command, a terminal that goes away under
# the program, and a SIGHUP that the caller told it to ignore (nohup).
set -euo pipefail
source "$NROVER_SRC/tests/e2e/lib.sh"

# setup NAME SESSION...: a run directory $E2E_WORK/NAME with the settings
# (extra settings in CFG, an array), boards Alpha (downloading FILE1.ZIP),
# Beta and Gamma written by hand one value a line, and test.ses; the modem
# directory $E2E_WORK/NAME-modem. The directory's rewrite is expected in
# $dir/kept.nr (a download cut short keeps its names too).
setup() {
    dir=$E2E_WORK/$1 modem=$E2E_WORK/$1-modem
    shift
    mkdir -p "$dir" "$modem"
    write_cfg "$dir" "${CFG[@]}"
    : > "$dir/bbsinfo.nr"
    record Alpha 127.0.0.1:2323 pw-alpha 10=FILE1.ZIP
    record_by_value > "$dir/bbsinfo.nr"
    record_layout > "$dir/kept.nr"
    for name in Beta Gamma; do
        record "$name" 127.0.0.1:2324 "pw-$name" 5="1 2" 9=du
        record_by_value >> "$dir/bbsinfo.nr"
        record_layout >> "$dir/kept.nr"
    done
    printf '%s\r\n' "$@" > "$dir/test.ses"
}

# The end every termination signal must lead to.
# check_aborted_end SIP EXPECTED: the s-i-p.ses text and the rewrite expected.
check_aborted_end() {
    local sip=$1 expected=$dir/$2
    [ "$PROGRAM_STATUS" = 3 ] || fail "exit status $PROGRAM_STATUS, not 3: $(cat "$dir/err.txt")"
    cmp -s "$dir/s-i-p.ses" <(printf "$sip") || fail "s-i-p.ses: $(cat -A "$dir/s-i-p.ses")"
    cmp -s "$dir/bbsinfo.nr" "$expected" || {
        diff <(cat -A "$expected") <(cat -A "$dir/bbsinfo.nr") >&2 || true
        fail "bbsinfo.nr not rewritten as expected"
    }
    [ ! -e "$dir/LOG" ] || fail "the capture log LOG was not saved"
    [ -f "$dir/ALPHA.0" ] || fail "the capture log of the connected call is missing"
    check_no_leftovers
}

echo "SIGTERM while the program waits for a silent board"
CFG=()
setup wait Alpha Beta Gamma
start_modem "$modem" --results CONNECT --online inf
start_program "$dir" test.ses
wait_until 20 has_line Connected || fail "no connection: $(cat "$dir/out.txt")"
sleep 0.3
kill -TERM "$PROGRAM_PID"
program_exit 20
# Alpha had answered, but its call was cut: it is saved with the rest.
check_aborted_end 'Alpha\r\nBeta\r\nGamma\r\n' kept.nr
has_line "Disconnecting Aborted" || fail "no 'Disconnecting Aborted'"
grep -q "^Session Name:TEST.SES Completed at " <(plain_lines "$dir/out.txt") || fail "no report line"
# The log of many nights: the first line carries the date, and the end says
# what stopped the run, in the output and in the report alike.
head -1 "$dir/out.txt" | grep -qxE "[0-9]{2}:[0-9]{2}:[0-9]{2} Session TEST.SES started on [0-9]{4}-[0-9]{2}-[0-9]{2}" ||
    fail "first line: $(head -1 "$dir/out.txt")"
has_line "Aborted by SIGTERM" || fail "no 'Aborted by SIGTERM': $(cat "$dir/out.txt")"
grep -qE "^ [0-9:]{8}  Aborted by SIGTERM"$'\r'"\$" "$dir/REPORT.TXT" || fail "report: $(cat -A "$dir/REPORT.TXT")"
# The last line tells the truth about the run.
last=$(tail -1 "$dir/out.txt")
[ "$last" = "nrover: TEST.SES aborted: 3 boards, 0 connected, 3 unfinished (s-i-p.ses)" ] ||
    fail "last line: $last"
check_hangups "$modem" 1 0.05

echo "SIGTERM while a transfer command runs"
# The command runs at real speed: it must be stopped, not waited out. It runs
# in a folder of its own, so it leaves its mark by the full path.
CFG=("6=env -u LD_PRELOAD sh -c 'sleep 30; echo finished > $E2E_WORK/transfer/after.txt'")
setup transfer Alpha Beta
full_board pw-alpha FILE1.ZIP > "$modem/board.json"
start_modem "$modem" --results CONNECT --online inf --board "$modem/board.json"
start_program "$dir" test.ses
wait_until 20 pgrep -f "sleep 30" -s "$PROGRAM_PID" > /dev/null ||
    fail "the transfer command never ran: $(cat "$dir/out.txt")"
child=$(pgrep -P "$PROGRAM_PID")
started=$SECONDS
kill -TERM "$PROGRAM_PID"
program_exit 20
[ $((SECONDS - started)) -lt 10 ] || fail "the program waited for the transfer command to end"
wait_until 2 group_gone "$child" ||
    fail "the transfer command's process group still runs: $(ps -o pid,stat,cmd -p "$(pgrep -d, -g "$child")")"
[ ! -e "$dir/after.txt" ] || fail "the transfer command was not stopped"
check_aborted_end 'Alpha\r\nBeta\r\n' kept.nr
check_hangups "$modem" 1 0.05

echo "the terminal goes away under the program (SIGHUP)"
CFG=()
setup hangup Alpha Beta Gamma
start_modem "$modem" --results CONNECT --online inf
tmux_start hangup "$dir"
tmux_run "$dir" "NROVER_COM1=$MODEM_TTY $NROVER_BIN test.ses"
tmux_wait_for "Function : Connected"
SESSION_ID=$(tmux_do display -p -t e2e '#{pane_pid}')
PROGRAM_PID=$(pgrep -P "$SESSION_ID")
E2E_PIDS+=("$PROGRAM_PID")
tmux_do kill-server
wait_until 30 program_gone || fail "the program still runs without its terminal"
PROGRAM_STATUS=3 # nobody is left to hear it
check_aborted_end 'Alpha\r\nBeta\r\nGamma\r\n' kept.nr
check_hangups "$modem" 1
unset SESSION_ID

echo "under nohup the terminal goes away: the program goes on, idle, until SIGTERM"
CFG=()
setup nohup Alpha Beta
start_modem "$modem" --results CONNECT --online inf
tmux_start nohup "$dir"
tmux_run "$dir" "(trap '' HUP; NROVER_COM1=$MODEM_TTY exec $(printf '%q ' "${FAST[@]}") $NROVER_BIN test.ses)"
tmux_wait_for "Function : Connected"
SESSION_ID=$(tmux_do display -p -t e2e '#{pane_pid}')
PROGRAM_PID=$(pgrep -P "$SESSION_ID")
E2E_PIDS+=("$PROGRAM_PID")
tmux_do kill-server
sleep 1
program_gone && fail "the program ended on a SIGHUP it was told to ignore"
[ ! -e "$dir/s-i-p.ses" ] || fail "the session was aborted by an ignored SIGHUP"
cpu_ticks() { awk '{print $14 + $15}' "/proc/$PROGRAM_PID/stat"; }
before=$(cpu_ticks)
sleep 2
used=$(($(cpu_ticks) - before))
[ "$used" -lt 20 ] || fail "the program spins without its terminal: $used ticks of CPU in 2 s"
kill -TERM "$PROGRAM_PID"
wait_until 20 program_gone || fail "the program still runs after SIGTERM"
PROGRAM_STATUS=3
check_aborted_end 'Alpha\r\nBeta\r\n' kept.nr
unset SESSION_ID

echo "termination signals end the session properly"
