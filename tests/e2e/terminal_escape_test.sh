#!/usr/bin/env bash
# A hostile board cannot reach the user's terminal: CSI, OSC, DCS, a status
# request, 8-bit CSI and a reset, sent in both screen modes, change no title,
# colour or screen of the tmux pane; the terminal view shows the board's
# screen with the sequences carried out (none of them as text), and the
# program's output holds none of them. The one question a terminal answers,
# where its cursor is, is answered to the board, never by the user's terminal. And the password of bbsinfo.nr goes to the board only: never to the
# screen, the capture log, the session report or standard output.
set -euo pipefail
source "$NROVER_SRC/tests/e2e/lib.sh"
password="s3cr3t-Pw7"

echo "escape sequences from the board, in a tmux pane"
run=$E2E_WORK/run modem=$E2E_WORK/modem
mkdir -p "$run" "$modem"
write_cfg "$run"
: > "$run/bbsinfo.nr"
for name in Alpha Beta; do
    record "$name" "127.0.0.1:23" "$password"
    record_layout >> "$run/bbsinfo.nr"
done
printf 'Alpha\r\nBeta\r\n' > "$run/test.ses"
# Repeated every second, the first time asking for the login (a board that
# asks again and again refuses the login, and the call would end).
python3 - "$modem/board.json" <<'PY'
import json, sys
hostile = ("X\x1b[2J\x1b[31mRED\x1b]0;PWNED\x07\x1bPq#0;DCS\x1b\\\x1b[6n"
           "\x9b31mC1\x1bc\x1b[?1049lZ\r\n")
json.dump({"greeting": hostile + "FIRST NAME? ", "again": hostile, "repeat": 1},
          open(sys.argv[1], "w"))
PY
# The terminal view after the board's reset (ESC c): its last line and the prompt.
start_modem "$modem" --results CONNECT --online inf --board "$modem/board.json"

tmux_start escape "$run"
title=$(tmux_do display -p -t e2e '#{pane_title}|#{window_name}')
tmux_run "$run" "NROVER_COM1=$MODEM_TTY $NROVER_BIN test.ses"
tmux_wait_for "Function : Sending name & password"
sleep 2 # two more rounds of the hostile text
tmux_capture "$run/status.cap"
# The frame stands, nothing is red, and the recent text holds the printable
# bytes only (no ESC), in the program's colours.
check_screen "$run/status.cap" <<EOF
frame status
at 7 14: TEST.SES
at 8 14: Alpha
at 9 14: Sending name & password...
at 7 51: Alpha               Pend  0 
at 8 51: Beta                Pend  0 
at 15 22:  0 
at 16 22:  0 
at 17 22:  0 
at 18 22:  0 
at 18 45:  2 
at 15 46: N
at 16 46: 2
at 17 37: REPORT.TXT
match 10 14: [0-9]{2}-[0-9]{2}-[0-9]{4}
match 11 14: [ 0-9][0-9]:[0-9]{2}:[0-9]{2} [ap]m
match 14 22: [0-9]{2}:[0-9]{2}:[0-9]{2}
match 21 3: [^←│]*PWNED[^←│]*
colour 2 1-79: yellow on blue
colour 21 1-79: yellow on blue
never red
EOF

tmux_do send-keys -t e2e +
tmux_wait_for "^Mode switched to full screen"
# After the board's reset its screen holds its last line at the top (and the
# prompt under it the first time); nothing of the sequences stands there as text.
view_after_reset() {
    tmux_screen > "$run/terminal.txt"
    head -1 "$run/terminal.txt" | grep -qx 'Z *' &&
        ! grep -q '←\|\[2J\|PWNED\|1049\|RED' "$run/terminal.txt"
}
wait_until 10 view_after_reset || {
    cat "$run/terminal.txt" >&2
    fail "the terminal view does not show the board's screen as a terminal would"
}
tmux_do send-keys -t e2e +
tmux_wait_for "Session In Progress"
tmux_do send-keys -t e2e Escape
status=$(tmux_wait_status "$run")
[ "$status" = 3 ] || fail "exit status $status after Esc"
[ "$(tmux_do display -p -t e2e '#{pane_title}|#{window_name}')" = "$title" ] ||
    fail "the pane's title or window name changed: $(tmux_do display -p -t e2e '#{pane_title}|#{window_name}')"
check_pane_sane "$run"

# What reached the terminal: none of the board's sequences, no 8-bit CSI, and
# the alternate screen left once (by the program itself at its end).
python3 - "$run/pane.raw" <<'PY'
import sys
raw = open(sys.argv[1], "rb").read()
# (The view may show the board's red itself, so the board's colour code is
# not a sign here.)
for seq in [b"\x1b[2J", b"\x1b]", b"\x1bP", b"\x1b[6n", b"\x1bc"]:
    assert seq not in raw, f"the board's {seq!r} reached the terminal"
assert raw.count(b"\x1b[?1049l") <= 1, "the board's \\e[?1049l reached the terminal"
text = raw.decode("utf-8")  # the glyphs are UTF-8 and nothing else
assert "\x9b" not in text, "an 8-bit CSI reached the terminal"
assert "←[2J" not in text, "the board's sequences were drawn as text"
PY
# The user's terminal never answered the status request: all the program
# typed to the board while online were CRs, the login line and the board
# screen's cursor reports.
online=$(modem_received "$modem" | python3 -c 'import sys
t = sys.stdin.buffer.read().decode("latin-1")
print(repr(t[t.index("ATDT"):].split("\r", 1)[1].split("+++", 1)[0]))')
python3 -c 'import re, sys
sent = eval(sys.argv[1])
assert re.fullmatch(r"(\r|\x1b\[[0-9]+;[0-9]+R|JOHN DOE;" + re.escape(sys.argv[2]) + r"\r)*", sent), sent
assert re.search(r"\x1b\[[0-9]+;[0-9]+R", sent), "no cursor report: " + repr(sent)' "$online" "$password" ||
    fail "the program sent the board more than CRs, cursor reports and the login: $online"
grep -q "JOHN DOE;$password" <<<"$online" || fail "the login line was never sent"
if grep -rlF "$password" "$run" | grep -vx "$run/bbsinfo.nr"; then
    fail "the password was shown or written (files above)"
fi

echo "the password in a headless session to its end"
run=$E2E_WORK/headless modem=$E2E_WORK/headless-modem
mkdir -p "$run" "$modem"
write_cfg "$run"
record Alpha 127.0.0.1:23 "$password"
record_layout > "$run/bbsinfo.nr"
printf 'Alpha\r\n' > "$run/test.ses"
full_board "$password" > "$modem/board.json"
start_modem "$modem" --results CONNECT --online inf --board "$modem/board.json"
start_program "$run" test.ses
program_exit 30
[ "$PROGRAM_STATUS" = 0 ] || fail "exit status $PROGRAM_STATUS: $(cat "$run/out.txt" "$run/err.txt")"
[ -f "$run/ALPHA.0" ] && [ -s "$run/REPORT.TXT" ] || fail "no capture log or session report"
grep -q "Sending name & password" "$run/out.txt" || fail "no login"
if grep -rlF "$password" "$run" | grep -vx "$run/bbsinfo.nr"; then
    fail "the password was printed or written (files above)"
fi
if grep -q $'\x1b' "$run/out.txt" "$run/err.txt"; then fail "escape bytes in the headless output"; fi
echo "no escape sequence and no password got through"
