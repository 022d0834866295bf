#!/usr/bin/env bash
# A whole mail run through the shipped ENiGMA dialect against the simulated
# board in that style, over telnet on real sockets, every transfer made by
# real lrzsz. Like such boards it first asks the terminal its type, window
# and cursor; then the lightbar, the login form drawn by cursor addressing, the
# pauses, the yes / no lightbars answered no, the menus walked once they
# stand, the offline mail menu on the message menu, the export, the
# download manager and the protocol list, the achievement of a first
# download, the mail packet fetched under a random name and filed as the
# packet ID's, the log-off. The form arrives in pieces at this speed; the
# name and the password go out once each.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

mkdir board dialects
cp "$NROVER_SRC/dialects/enigma.dialect" dialects/
binary_file board/night.qwk 60000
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
# As the dialect asks: no bulletins, the mail packet, the offline mail key.
record Nightfall "$(phone telnet Nightfall 555-1234)" SECRET 9=D 54=O 55=NIGHT
record_layout >> bbsinfo.nr
write_session Nightfall
run_nrover telnet

[ "$nrover_status" -eq 0 ] || fail "exit status $nrover_status"
# What the board read, unit by unit: the lightbar's Enter, the form, the
# pauses and lightbars, the main menu drawn again, the export and the
# download (the protocol list's second entry), the achievement's pause and
# the way out, the menus walked, the log-off and its pause.
expected=("" "JOHN DOE" "SECRET" "" "N" "" "N" ""
          "M" "Q"
          "M" "O" "E" "O" "D" "A" '\x1B[B' ""
          "" "Q" "" "Q"
          "M" "Q" "M" "Q" "F" "Q"
          "G" "Y" "")
mapfile -t got < <(units Nightfall-1)
[ "${got[*]@Q}" = "${expected[*]@Q}" ] ||
    fail "the board read ${got[*]@Q}, not ${expected[*]@Q}"
[ ! -e calls/Nightfall-2.transcript ] || fail "the board was called twice"
check_terminal_answers calls/Nightfall-1.transcript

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
grep -Eq '^Nightfall +reached +NIGHT\.QWK, [0-9,]+ bytes +- +0 +0'$'\r''$' \
    REPORT.TXT || fail "the results table does not tell the call"
echo "screen dialect: logged in once, the random packet filed as NIGHT.QWK, logged off"
