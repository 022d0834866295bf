# A whole mail run on one board with every transfer made by real lrzsz: the
# REP sent and the QWK fetched through the TOMCAT door, a download batch and
# an upload, all of binary files. The board shows a welcome screen and pauses
# before its first prompt, as real boards do; it is logged in once. Sourced
# by a test with mode (telnet or pty) and speed (real or fast) set, and
# board_keys, more lines of the board's config (board_lib.sh's asking_keys,
# say), if it wants.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

mkdir board
binary_file board/alpha.qwk 70000
binary_file board/big.zip 30000
binary_file mail/ALPHA.REP 20000
cp mail/ALPHA.REP board/alpha.rep
binary_file up.bin 10000
cat > board/boards.conf <<CONF
name = Alpha
phone = 555-1001
user = JOHN DOE
password = ALPHA
welcome = Alpha BBS
welcome = Checking your terminal, please wait...
login_pause_ms = 1500
door_number = 7
packet_id = ALPHA
qwk_file = alpha.qwk
file_path = BIG.ZIP | big.zip
${board_keys:-}
CONF
start_boards "$mode" board/boards.conf
write_settings
bbs_record Alpha "$(phone "$mode" Alpha 555-1001)" ALPHA 5="1 3" 9=DU 10=big.zip \
    20=up.bin 21="A binary upload"
write_session Alpha
run_nrover "$mode" "$speed"

[ "$nrover_status" -eq 0 ] || fail "exit status $nrover_status"
cmp board/alpha.qwk mail/ALPHA.QWK || fail "the QWK in mail differs from what the board sent"
[ ! -e ALPHA.QWK ] || fail "the QWK was left in the current directory"
# The reply packet, sent, waits in mail/sent/ under the time of its upload.
[ ! -e mail/ALPHA.REP ] || fail "the reply packet sent is still where it would be sent again"
sent=(mail/sent/ALPHA-*.REP)
[ "${#sent[@]}" -eq 1 ] && [ -f "${sent[0]}" ] || fail "mail/sent/ does not hold the reply packet once"
cmp board/alpha.rep "${sent[0]}" || fail "the reply packet in mail/sent/ differs"
cmp board/alpha.rep calls/Alpha-1/ALPHA.REP || fail "the board received another REP"
cmp board/big.zip BIG.ZIP || fail "the download batch differs"
cmp up.bin calls/Alpha-1/up.bin || fail "the board received another upload"
grep -q 'TOMCAT MENU' ALPHA.0 || fail "no capture log of the call"
for activity in 'Reading bulletins' 'Download of BIG.ZIP complete' 'Upload of UP.BIN complete' \
    'Disconnecting Logged off'; do
    grep -q "$activity" REPORT.TXT || fail "session report without: $activity"
done
units Alpha-1 | grep -qx 'UZ' && units Alpha-1 | grep -qx 'DZ' || fail "the door was not asked for both packets"
[ "$(units Alpha-1 | tail -1)" = "g;y" ] || fail "the board was not logged off"
check_one_login
grep -q '^ended: the board hung up' calls/Alpha-1.transcript || fail "the call did not end with the good-bye"
grep -qi 'big.zip' bbsinfo.nr && fail "the download request was not cleared in the directory"
echo "mail run over $mode ($speed): packets, batch and upload byte-identical"
