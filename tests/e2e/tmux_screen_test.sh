#!/usr/bin/env bash
# The real binary on a real terminal (an 80x25 tmux pane) while a board is
# online: the status screen cell by cell with its colours, "+" to the terminal
# view and back, Esc with "s-i-p.ses" and the report box, and a terminal that
# works normally afterwards with the report box still to be read in it.
set -euo pipefail
source "$NROVER_SRC/tests/e2e/lib.sh"
run=$E2E_WORK/run modem=$E2E_WORK/modem
mkdir -p "$run" "$modem"

write_cfg "$run" 4=y 5=7 12=report.txt
: > "$run/bbsinfo.nr"
for name in Alpha Beta Gamma; do
    record "$name" "127.0.0.1:23" "secret"
    record_layout >> "$run/bbsinfo.nr"
done
printf 'alpha\r\nBeta\r\nGamma\r\n' > "$run/test.ses"
greeting="Welcome to the test board"
printf '{"greeting": "%s\\r\\n", "repeat": 1}\n' "$greeting" > "$modem/board.json"
start_modem "$modem" --results CONNECT --online inf --board "$modem/board.json"

tmux_start screen "$run"
today=$(date +%m-%d-%Y)
tmux_run "$run" "NROVER_COM1=$MODEM_TTY $NROVER_BIN test.ses"
tmux_wait_for "Function : Connected\.\.\."
tmux_wait_for "$greeting"
tmux_capture "$run/status.cap"

# Fields the clock and the board fill are checked for their form; the frame
# around them and every other cell exactly.
clock_fields="match 10 14: ($today|$(date +%m-%d-%Y))
match 11 14: ( [1-9]|0[0-9]|1[0-2]):[0-5][0-9]:[0-5][0-9] [ap]m
match 14 22: [0-2][0-9]:[0-5][0-9]:[0-5][0-9]"
session_values="at 7 14: TEST.SES
at 15 22:  0 
at 16 22:  0 
at 17 22:  0 
at 18 22:  0 
at 18 45:  3 
at 15 46: y
at 16 46: 7
at 17 37: REPORT.TXT
at 8 51: Beta                Pend  0 
at 9 51: Gamma               Pend  0 "
check_screen "$run/status.cap" <<EOF
frame status
blank 1-1
row 25: $(printf '%59s' '')Noise Filter:[OFF]
$session_values
$clock_fields
at 8 14: Alpha
at 9 14: Connected...
at 7 51: alpha               Pend  0 
match 21 3: [ A-Za-z0-9]*$greeting[ A-Za-z0-9]*
colour 2 1-79: yellow on blue
colour 23 1-79: yellow on blue
colour 7 14-21: lightcyan on blue
colour 15 22-24: lightcyan on blue
colour 18 45-47: lightcyan on blue
colour 7 51-78: black on lightgrey
colour 8 51-78: yellow on blue
colour 9 14-25: yellow on blue
colour 11 14-24: yellow on blue
colour 25 60-77: yellow on blue
EOF

# "+": the frame goes and the board's screen is shown as a terminal shows
# it: the modem's words of the dial, then the board's lines, from the top,
# scrolling at its last row, in the program's
# colours as it sends none; the notice stays on row 25 until the board's text
# reaches it. Only the frame's bottom row may stand until the board writes there.
tmux_do send-keys -t e2e +
tmux_wait_for "^Mode switched to full screen\.\.\."
greeting_rows() { [ "$(tmux_screen | grep -c "^$greeting")" -ge "$1" ]; }
wait_until 10 greeting_rows 2 || {
    tmux_screen >&2
    fail "the board's text does not run in the terminal view"
}
tmux_capture "$run/terminal.cap"
{
    for r in $(seq 1 24); do echo "rowmatch $r: (($greeting)?| └─{76}┘|OK|CONNECT 2400)"; done
    echo "rowmatch 25: (Mode switched to full screen\.\.\.|$greeting)?"
    echo "anyrow 1-24: $greeting"
    echo "colour 25 1-25: yellow on blue"
} | check_screen "$run/terminal.cap"
tmux_screen | grep -q "Session In Progress" && fail "the frame is still shown in the terminal view"

# "+" again: the frame and the panel come back, with the counters in light
# cyan and the call's own fields left blank until they are written again.
tmux_do send-keys -t e2e +
tmux_wait_for "Session In Progress"
tmux_capture "$run/back.cap"
check_screen "$run/back.cap" <<EOF
frame status
$session_values
$clock_fields
at 7 51: alpha               Pend  0 
match 21 3: [ A-Za-z0-9]*
colour 15 22-24: lightcyan on blue
colour 7 51-78: black on lightgrey
EOF

# Esc: the modem is hung up, the rest of the session saved, the report shown.
tmux_do send-keys -t e2e Escape
tmux_wait_for "Session Name:"
tmux_capture "$run/report.cap"
check_screen "$run/report.cap" <<EOF
frame report
blank 1-3
match 10 10: Session Name:TEST\.SES Completed at ( [1-9]|0[0-9]|1[0-2]):[0-5][0-9]:[0-5][0-9] [ap]m on [0-9]{2}-[0-9]{2}-[0-9]{4}
colour 5 2-79: yellow on blue
EOF
status=$(tmux_wait_status "$run")
[ "$status" = 3 ] || fail "exit status $status after Esc, not 3"
cmp -s "$run/s-i-p.ses" <(printf 'alpha\r\nBeta\r\nGamma\r\n') || fail "s-i-p.ses: $(cat -A "$run/s-i-p.ses")"
grep -q "Disconnecting Aborted" "$run/report.txt" || fail "no 'Disconnecting Aborted' in the session report"
modem_received "$modem" | grep -q $'ATH0\r' || fail "the modem was not hung up"

# The report box stays in the terminal given back, above the summary line.
tmux_screen > "$run/after.txt"
top=$(grep -n -m1 -x '                                 ┌─────────────┐' "$run/after.txt" | cut -d: -f1)
[ -n "$top" ] || { cat "$run/after.txt" >&2; fail "the report box is gone after the program ended"; }
box_blank=' │                                                                            │'
sed -n "$top,$((top + 9))p" "$run/after.txt" > "$run/kept.txt"
sed -n 7p "$run/kept.txt" | grep -qxE ' │       Session Name:TEST\.SES Completed at .{11} on [0-9]{2}-[0-9]{2}-[0-9]{4} +│' ||
    fail "the kept report box has no session line: $(cat "$run/kept.txt")"
diff <(sed 7d "$run/kept.txt") - <<EOF || fail "the report box kept in the terminal differs"
                                 ┌─────────────┐
 ┌───────────────────────────────┤ Nightrover! ├──────────────────────────────┐
 │                               └─────────────┘                              │
$box_blank
 │                                Session Report                              │
$box_blank
$box_blank
 └────────────────────────────────────────────────────────────────────────────┘
nrover: TEST.SES aborted: 3 boards, 0 connected, 3 unfinished (s-i-p.ses)
EOF

check_pane_sane "$run"
echo "status screen, terminal view, report box and terminal restore as expected"
