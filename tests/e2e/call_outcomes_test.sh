#!/usr/bin/env bash
# A night against boards that behave as Internet boards do, over telnet on
# real sockets, the program's clock twenty times as fast: a board that refuses
# the password gets the login line twice in one call and is given up; a board
# that says it is full and hangs up, and a port that refuses the connection,
# are dialled again 30 s later (by the program's clock) until the limit; a
# board that falls silent after the login is ended by the idle limit and
# counts as cut short. The summary and the exit status say so.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

scratch night
{
    printf 'name = Refuser\nuser = JOHN DOE\npassword = R\nrefuse_password = yes\n'
    printf 'name = Full\nuser = JOHN DOE\npassword = F\nalways_full = yes\n'
    printf 'name = Silent\nuser = JOHN DOE\npassword = S\nfall_silent_at = message-menu\n'
} > boards.conf
start_boards telnet boards.conf
# A port nothing listens on: the connection is refused.
closed=127.0.0.1:$(python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])')
write_settings # redial limit 3
printf '# the silence allowed, shorter than the default for a quicker test\nidle_limit = 120\n' > nrover.conf
bbs_record Refuser "${board_address[Refuser]}" R
bbs_record Full "${board_address[Full]}" F
bbs_record Closed "$closed" C
bbs_record Silent "${board_address[Silent]}" S
write_session Refuser Full Closed Silent
run_nrover telnet fast

[ "$nrover_status" -eq 4 ] || fail "exit status $nrover_status"
summary="nrover: TEST.SES completed: 4 boards, 1 connected, 1 cut short, 3 given up (ZOZEDED.SES)"
[ "$(tail -1 out.txt)" = "$summary" ] || fail "summary: $(tail -1 out.txt)"
cmp -s ZOZEDED.SES <(printf 'Refuser\r\nFull\r\nClosed\r\n') || fail "ZOZEDED.SES: $(cat -A ZOZEDED.SES)"

# The seconds of the program's day at which a line of BOARD matching TEXT stands.
seconds_of() {
    grep -E "^[0-9:]{8} $1: $2\$" out.txt | cut -c1-8 |
        awk -F: '{ print $1 * 3600 + $2 * 60 + $3 }'
}
# at_least_apart GAP SECONDS...: each after the one before by GAP or more.
at_least_apart() {
    local gap=$1 before= t
    shift
    for t in "$@"; do
        [ -z "$before" ] || [ $((t - before)) -ge "$gap" ] || return 1
        before=$t
    done
}

# The refused password: one call, the login line twice, given up at once.
[ "$(ls calls | grep -c '^Refuser-')" -eq 1 ] || fail "Refuser was called $(ls calls | grep -c '^Refuser-') times"
[ "$(grep -c '^> \{0,1\}JOHN DOE;R' calls/Refuser-1.transcript)" -eq 2 ] ||
    fail "Refuser got the login line $(grep -c '^> \{0,1\}JOHN DOE;R' calls/Refuser-1.transcript) times"
grep -Eq '^[0-9:]{8} Refuser: Login refused by the board$' out.txt || fail "no 'Login refused' line"
grep -q 'Disconnecting Login refused by the board' REPORT.TXT || fail "the report does not say why"

# The full board and the refused port: three attempts each, 30 s apart.
for board in Full Closed; do
    mapfile -t dials < <(seconds_of "$board" "Dialing $board")
    [ "${#dials[@]}" -eq 3 ] || fail "$board was dialled ${#dials[@]} times"
    at_least_apart 30 "${dials[@]}" || fail "$board's attempts were not 30 s apart: ${dials[*]}"
done
grep -Eq '^[0-9:]{8} Closed: Connection refused by '"$closed"'$' out.txt || fail "no refusal reason"
[ "$(ls calls | grep -c '^Full-')" -eq 3 ] || fail "Full was not connected three times"
# Only waiting boards left at the end of a pass: the program waited for them.
grep -Eq '^[0-9:]{8} Waiting [0-9]+ s to redial (Full|Closed)$' out.txt || fail "no wait for a redial"

# The silent board: reached, then ended by the idle limit, not redialled.
[ "$(ls calls | grep -c '^Silent-')" -eq 1 ] || fail "Silent was called again"
[ "$(units Silent-1 | tail -1)" = "M" ] || fail "Silent's call did not stop at the message menu"
ended=$(seconds_of Silent 'No response from the board')
[ -n "$ended" ] || fail "Silent's call did not end by the idle limit"
last=$(grep -E '^[0-9:]{8} Silent: ' out.txt | grep -B1 'No response from the board' | head -1 | cut -c1-8 |
    awk -F: '{ print $1 * 3600 + $2 * 60 + $3 }')
[ $((ended - last)) -ge 119 ] && [ $((ended - last)) -le 140 ] ||
    fail "the idle limit ended Silent's call $((ended - last)) s after its last activity"
grep -Eq '^[0-9:]{8} Silent: Disconnecting No response from the board$' out.txt ||
    fail "no hang-up for the silent board"
echo "refused login given up after two tries, full board and refused port redialled 30 s apart, silent board ended"
