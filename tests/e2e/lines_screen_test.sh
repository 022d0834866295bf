#!/usr/bin/env bash
# The real binary on a real terminal (an 80x25 tmux pane) with three boards
# online at once on three lines: the session's header (its name, the clock,
# the start time and the counters), one panel per line
# and the session list; Tab moves the focus, "+" shows the focused line's
# board and goes back, Esc aborts every call and s-i-p.ses holds all three.
source "$NROVER_SRC/tests/e2e/lines_lib.sh"

boards=(Alpha Beta Gamma)
line_boards 600000 "${boards[@]}"
run=$PWD

tmux_start lines "$run"
tmux_run "$run" "NROVER_COM1=telnet $NROVER_BIN --lines 3 test.ses"
three_online() {
    local screen
    screen=$(tmux_screen)
    for line in "> 1 Alpha" "  2 Beta" "  3 Gamma"; do grep -qF "$line" <<<"$screen" || return 1; done
    for board in "${boards[@]}"; do grep -qF "$board welcomes you" <<<"$screen" || return 1; done
}
wait_until 20 three_online || { tmux_screen >&2; fail "the three panels never showed their calls"; }
tmux_capture "$run/lines.cap"
check_screen "$run/lines.cap" <<SCREEN
blank 1-1
row 2:  ┌───────────────────────────────────────────────┬────────────────────────────┐
at 3 1:  │      Nightrover! 1.4 Session In Progress      │      BBS           Status  │
match 4 1:  │Session : TEST.SES {7}[0-9]{2}-[0-9]{2}-[0-9]{4} ( [1-9]|0[0-9]|1[0-2]):[0-5][0-9]:[0-5][0-9] [ap]m│
match 5 1:  │Start ([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9] Down 0   Up 0   Msg 0   Logs 0  │
at 6 1:  ├───────────────────────────────────────────────┤
match 7 3: > 1 Alpha            Connected            [0-9]{2}:[0-9]{2}│
match 8 3:     .*Alpha welcomes you *│
match 9 3:   2 Beta             Connected            [0-9]{2}:[0-9]{2}│
match 10 3:     .*Beta welcomes you *│
match 11 3:   3 Gamma            Connected            [0-9]{2}:[0-9]{2}│
match 12 3:     .*Gamma welcomes you *│
at 7 51: Alpha               Pend  0 
at 8 51: Beta                Pend  0 
at 9 51: Gamma               Pend  0 
row 23:  ├───────────────────────────────────────────────┴────────────────────────────┤
row 24:  │[esc]-abort all  [tab]-next line  [+]-line's board  [-]-skip line's BBS     │
row 25:  └────────────────────────────────────────────────────────────────────────────┘
colour 2 1-79: yellow on blue
colour 4 1-12: yellow on blue
colour 4 13-20: lightcyan on blue
colour 4 21-27: yellow on blue
colour 4 28-37: lightcyan on blue
colour 4 38: yellow on blue
colour 4 39-49: lightcyan on blue
colour 4 50: yellow on blue
colour 5 1-8: yellow on blue
colour 5 9-16: lightcyan on blue
colour 5 17-21: yellow on blue
colour 5 22-24: lightcyan on blue
colour 5 25-28: yellow on blue
colour 5 29-31: lightcyan on blue
colour 5 32-36: yellow on blue
colour 5 37-39: lightcyan on blue
colour 5 40-45: yellow on blue
colour 5 46-48: lightcyan on blue
colour 5 49-50: yellow on blue
colour 7 3-49: black on lightgrey
colour 9 3-49: lightcyan on blue
colour 7 51-78: black on lightgrey
colour 8 51-78: yellow on blue
SCREEN

# Tab: the focus moves to line 2, and so does the session list's highlight.
tmux_do send-keys -t e2e Tab
tmux_wait_for "^ │> 2 Beta"
tmux_capture "$run/tab.cap"
check_screen "$run/tab.cap" <<SCREEN
match 7 3:   1 Alpha
colour 9 3-49: black on lightgrey
colour 8 51-78: black on lightgrey
colour 7 51-78: yellow on blue
SCREEN

# "+": line 2's board, as the terminal view shows it; "+" again: the panels.
tmux_do send-keys -t e2e +
tmux_wait_for "^Beta welcomes you"
tmux_shows "Session In Progress" && fail "the panels are still shown in the terminal view"
tmux_shows "Alpha welcomes you" && fail "another line's board shows in line 2's view"
tmux_do send-keys -t e2e +
tmux_wait_for "^ │> 2 Beta"

# Esc: every call is cut, and the session saved once with all three.
tmux_do send-keys -t e2e Escape
tmux_wait_for "Session Name:" 30
status=$(tmux_wait_status "$run")
[ "$status" = 3 ] || fail "exit status $status after Esc, not 3"
cmp -s "$run/s-i-p.ses" <(printf 'Alpha\r\nBeta\r\nGamma\r\n') || fail "s-i-p.ses: $(cat -A "$run/s-i-p.ses")"
[ "$(grep -c 'Disconnecting Aborted' REPORT.TXT)" = 3 ] || fail "not every call was aborted: $(cat REPORT.TXT)"
[ "$(grep -c 'Aborted by Esc' REPORT.TXT)" = 1 ] || fail "the abort is not told once"
check_pane_sane "$run"
echo "three panels, focus, a line's terminal view and Esc on all lines as expected"
