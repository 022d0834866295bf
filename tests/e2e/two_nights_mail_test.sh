#!/usr/bin/env bash
# Two nights in a row against the simulated board over telnet, every
# transfer made by real lrzsz, with a user who does not read the mail in
# between. Night 1 sends the reply packet and fetches a packet; night 2
# fetches another. Afterwards both packets are in the packet folder (the
# second beside the unread first), the board received the replies once, and
# mail/sent/ holds them. The download command is a script named by a path
# relative to the working directory, and a file asked for under a name like
# one of the program's own is kept aside.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

mkdir board
binary_file board/night1.qwk 40000
binary_file board/night2.qwk 50000
binary_file board/other.qwk 3000
binary_file mail/ALPHA.REP 20000
cp mail/ALPHA.REP board/alpha.rep
# board_conf QWK: the board, sending QWK as its mail packet.
board_conf() {
    cat > board/boards.conf <<CONF
name = Alpha
phone = 555-1001
user = JOHN DOE
password = ALPHA
door_number = 7
packet_id = ALPHA
qwk_file = $1
file_path = OTHER.QWK | other.qwk
CONF
}
printf '#!/bin/sh\nexec rz -b "$@"\n' > down.sh
chmod +x down.sh

board_conf night1.qwk
start_boards telnet board/boards.conf
write_cfg "$PWD" 5=3 6="./down.sh" 7="sz -b"
bbs_record Alpha "$(phone telnet Alpha 555-1001)" ALPHA 9=DU 10=other.qwk
write_session Alpha
run_nrover telnet
[ "$nrover_status" -eq 0 ] || fail "night 1: exit status $nrover_status"
cmp board/night1.qwk mail/ALPHA.QWK || fail "night 1: the packet in mail differs"
cmp board/alpha.rep calls/Alpha-1/ALPHA.REP || fail "night 1: the board did not get the replies"
[ ! -e mail/ALPHA.REP ] || fail "night 1: the reply packet sent is still where it would be sent again"
cmp board/other.qwk OTHER.QWK.new || fail "night 1: the file asked for was not kept aside"
[ ! -e OTHER.QWK ] || fail "night 1: a file named like a packet was taken as it is"
grep -q 'Download: OTHER.QWK is named like a file of the program.s, kept as OTHER.QWK.new' REPORT.TXT ||
    fail "night 1: the report does not say where the file asked for went"
grep -q 'Download of OTHER.QWK complete, 4,0[0-9][0-9] bytes' REPORT.TXT ||
    fail "night 1: no completion with its size"
grep -qi 'other.qwk' bbsinfo.nr && fail "night 1: the request was not cleared"
grep -q 'Mail packet ALPHA.QWK received, 4[0-9],[0-9][0-9][0-9] bytes' REPORT.TXT ||
    fail "night 1: the report does not tell the packet"
grep -q 'Reply packet ALPHA.REP sent, 2[0-9],[0-9][0-9][0-9] bytes' REPORT.TXT ||
    fail "night 1: the report does not tell the replies"
[ "$(tail -1 REPORT.TXT | tr -d '\r')" = "$(tail -1 out.txt)" ] ||
    fail "night 1: the report does not end with the summary line"
grep -Eq '^Alpha +reached +ALPHA\.QWK, [0-9,]+ bytes +ALPHA\.REP, [0-9,]+ bytes +1 +0'$'\r''$' REPORT.TXT ||
    fail "night 1: the results table does not tell the night"
cp REPORT.TXT night1.txt

# Night 2: a new packet on the board (restarted on a port of its own), the
# first packet still unread in the folder.
stop_boards || fail "nrover-board did not end cleanly"
old=$(phone telnet Alpha 555-1001)
mv calls calls-night1
board_conf night2.qwk
start_boards telnet board/boards.conf
sed -i "s/$old/$(phone telnet Alpha 555-1001)/" bbsinfo.nr
run_nrover telnet
[ "$nrover_status" -eq 0 ] || fail "night 2: exit status $nrover_status"
cmp board/night1.qwk mail/ALPHA.QWK || fail "night 2: the unread packet was replaced"
cmp board/night2.qwk mail/ALPHA-1.QWK || fail "night 2: the new packet is not beside the unread one"
grep -q 'Mail packet kept beside the unread one as ALPHA-1.QWK' REPORT.TXT ||
    fail "night 2: the report does not say where the packet went"
units Alpha-1 | grep -qx 'UZ' && fail "night 2: the replies were sent again"
[ ! -e calls/Alpha-1/ALPHA.REP ] || fail "night 2: the board received the replies a second time"
sent=(mail/sent/ALPHA-*.REP)
[ "${#sent[@]}" -eq 1 ] && cmp board/alpha.rep "${sent[0]}" ||
    fail "night 2: mail/sent/ does not hold the replies once: ${sent[*]}"
[[ "${sent[0]}" =~ ^mail/sent/ALPHA-[0-9]{8}-[0-9]{6}\.REP$ ]] || fail "sent/ name ${sent[0]}"
grep -Eq '^Alpha +reached +ALPHA-1\.QWK, [0-9,]+ bytes +- +0 +0'$'\r''$' REPORT.TXT ||
    fail "night 2: the results table does not tell the night"
[ -z "$(find . -name '.nrover-download*')" ] || fail "a download folder was left behind"
echo "two nights: both packets kept, the replies sent once and kept in sent/"
