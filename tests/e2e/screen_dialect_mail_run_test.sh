#!/usr/bin/env bash
# A whole mail run through the shipped ENiGMA dialect against the simulated
# board in that style, over telnet on real sockets, every transfer made by
# real lrzsz. Like such boards it first asks the terminal its type, window
# and cursor; then the lightbar, the login form drawn by cursor addressing, the
# pauses, the newscan question answered no, the reply packet sent from the
# offline mail menu and moved to mail/sent/, the mail packet fetched under a
# random name and filed as the packet ID's, the log-off. The form arrives in
# pieces at this speed; the name and the password go out once each.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

mkdir board dialects
cp "$NROVER_SRC/dialects/enigma.dialect" dialects/
binary_file board/night.qwk 60000
binary_file mail/NIGHT.REP 20000
cp mail/NIGHT.REP board/night.rep
cat > board/boards.conf <<CONF
name = Nightfall
phone = 555-1234
user = JOHN DOE
password = SECRET
screens = ansi
random_packet_name = yes
packet_id = NIGHT
qwk_file = night.qwk
$(asking_keys)
CONF
start_boards telnet board/boards.conf
write_settings
printf '[board Nightfall]\ndialect = enigma\n' > nrover.conf
# As the dialect asks: no bulletins, the door's tasks, no door selection.
record Nightfall "$(phone telnet Nightfall 555-1234)" SECRET 9=UD 55=NIGHT
record_layout >> bbsinfo.nr
write_session Nightfall
run_nrover telnet

[ "$nrover_status" -eq 0 ] || fail "exit status $nrover_status"
# What the board read, unit by unit: the lightbar's Enter, the form, the
# pauses and questions, the offline mail menu (replies, export, queue, all),
# the menus walked, the log-off.
expected=("" "JOHN DOE" "SECRET" "" "N" "N" "" ""
          "O" "UZ" "E" "D" "A" "Q"
          "M" "" "Q" "F" "Q"
          "G" "Y")
mapfile -t got < <(units Nightfall-1)
[ "${got[*]@Q}" = "${expected[*]@Q}" ] ||
    fail "the board read ${got[*]@Q}, not ${expected[*]@Q}"
[ ! -e calls/Nightfall-2.transcript ] || fail "the board was called twice"
check_terminal_answers calls/Nightfall-1.transcript

# The replies: received whole, kept in mail/sent/ once.
cmp board/night.rep calls/Nightfall-1/NIGHT.REP || fail "the board did not get the replies"
[ ! -e mail/NIGHT.REP ] || fail "the reply packet sent is still where it would be sent again"
sent=(mail/sent/NIGHT-*.REP)
[ "${#sent[@]}" -eq 1 ] && cmp board/night.rep "${sent[0]}" ||
    fail "mail/sent/ does not hold the replies once: ${sent[*]}"
grep -q 'Reply packet NIGHT.REP sent, 2[0-9],[0-9][0-9][0-9] bytes' REPORT.TXT ||
    fail "the report does not tell the replies"

# The packet: came by a random name, filed as NIGHT.QWK, nothing else left.
cmp board/night.qwk mail/NIGHT.QWK || fail "the packet in mail differs from what the board sent"
arrived=$(sed -nE 's/.*Mail packet ([0-9A-F]{8}\.QWK) received, 6[0-9],[0-9]{3} bytes.*/\1/p' REPORT.TXT)
[ -n "$arrived" ] || fail "the report does not tell the packet by the name it came by"
[ "$arrived" != NIGHT.QWK ] || fail "the board did not name its packet at random"
[ "$(cd mail && ls ./*.QWK)" = "./NIGHT.QWK" ] || fail "mail holds other packets: $(ls mail)"
[ ! -e "$arrived" ] || fail "the packet was left in the current directory under its own name"
[ -z "$(find . -name '.nrover-download*')" ] || fail "a download folder was left behind"

# The login as the board saw it, and the call's end by the log-off.
grep -q 'Sending name & password' out.txt || fail "the login was not told"
grep -q 'Login refused' out.txt && fail "the board refused the login"
grep -q 'Disconnecting Logged off' REPORT.TXT || fail "the call did not end by the log-off"
grep -Eq '^Nightfall +reached +NIGHT\.QWK, [0-9,]+ bytes +NIGHT\.REP, [0-9,]+ bytes +0 +0'$'\r''$' \
    REPORT.TXT || fail "the results table does not tell the call"
echo "screen dialect: logged in once, replies sent and kept, the random packet filed as NIGHT.QWK"
