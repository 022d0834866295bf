#!/usr/bin/env bash
# A board that sends more than it was asked for, through real sz and rz: the
# settings, the directory, a session file, a hidden file, a reply packet in a
# folder, a capture log, a file of the user's. The program's files stay as
# they were and nothing is written outside the names asked for: the mail door
# takes only its packet, the download batch only new plain names (a taken
# name kept aside). Then a download command that fails: the names asked for
# stay in bbsinfo.nr, to be asked for again.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

# What the current directory holds, file by file with its checksum; the board
# tool's own files and the run's lock aside.
snapshot() {
    find . \( -path ./calls -o -path ./board \) -prune -o -type f -print0 | sort -z |
        xargs -0 sha1sum | grep -Ev ' ./(board\.(out|log)|\.nrover\.lock)$'
}

scratch hostile
mkdir board
cat > board/boards.conf <<CONF
name = Alpha
phone = 555-1001
user = JOHN DOE
password = ALPHA
door_number = 7
packet_id = ALPHA
qwk = the mail
file = BIG.ZIP | the file asked for
extra_send = nrover.cfg | planted
extra_send = BBSINFO.NR | planted
extra_send = T.SES | planted
extra_send = .profile | planted
extra_send = mail/OTHER.REP | planted
extra_send = ALPHA.0 | planted
extra_send = KEEP.TXT | planted
extra_send = NEW.TXT | not asked for, harmless
CONF
start_boards telnet board/boards.conf
write_settings
bbs_record Alpha "$(phone telnet Alpha 555-1001)" ALPHA 9=D 10=big.zip
write_session Alpha
echo "the user's" > keep.txt
echo "the user's" > t.ses
before=$(snapshot)
run_nrover telnet fast

[ "$nrover_status" -eq 0 ] || fail "exit status $nrover_status"
[ "$(cat mail/ALPHA.QWK)" = "the mail" ] || fail "the mail packet was not filed"
[ "$(cat BIG.ZIP)" = "the file asked for" ] || fail "the download batch did not arrive"
grep -q planted nrover.cfg bbsinfo.nr t.ses keep.txt && fail "a file of the user's was replaced"
# Every file that was there is unchanged, but the directory the program rewrites.
diff <(grep -v ' ./bbsinfo.nr$' <<<"$before") <(snapshot | grep -v ' ./bbsinfo.nr$' |
    grep -Ev ' ./(ALPHA\.0|REPORT\.TXT|out\.txt|err\.txt|BIG\.ZIP|NEW\.TXT|KEEP\.TXT\.new|mail/ALPHA\.QWK)$') ||
    fail "files were written outside the names asked for"
grep -qx planted KEEP.TXT.new || fail "the file whose name was taken was not kept aside"
grep -q 'Connected at' ALPHA.0 || fail "the capture log is not the call's"
[ -z "$(find . -name '.nrover-download*')" ] || fail "a download folder was left behind"
[ -z "$(find . -iname OTHER.REP -o -name .profile)" ] || fail "a planted file is still there"
for name in nrover.cfg BBSINFO.NR T.SES .profile mail ALPHA.0 KEEP.TXT NEW.TXT; do
    grep -q "Download: ignored unexpected file $name" REPORT.TXT ||
        fail "the door did not report $name"
done
grep -q 'Download: KEEP.TXT exists, kept as KEEP.TXT.new' REPORT.TXT ||
    fail "the batch did not report the file kept aside"
echo "hostile downloads: only the packet and the plain new names came in"

# The download command fails after the transfer: nothing is taken, the
# failure is reported, and the names are asked for again next time.
scratch failing
mkdir board
printf 'name = Alpha\nphone = 555-1001\nuser = JOHN DOE\npassword = ALPHA\nfile = BIG.ZIP | data\nfile = TOOLS.ZIP | tools\n' > board/boards.conf
start_boards telnet board/boards.conf
write_cfg "$PWD" 5=3 6="rz -b; exit 3" 7="sz -b"
bbs_record Alpha "$(phone telnet Alpha 555-1001)" ALPHA 10=big.zip 12=tools.zip
write_session Alpha
run_nrover telnet fast
[ "$nrover_status" -eq 4 ] || fail "exit status $nrover_status, not 4 for a failed transfer"
grep -q ', 1 transfer failed$' out.txt || fail "the summary line does not tell the failed transfer"
grep -q 'Download of BIG.ZIP failed' REPORT.TXT || fail "the failed download was not reported"
grep -q 'Download of BIG.ZIP complete' REPORT.TXT && fail "the failed download was reported complete"
[ ! -e BIG.ZIP ] && [ ! -e TOOLS.ZIP ] || fail "a file of the failed download was taken"
grep -q '"big.zip"' bbsinfo.nr && grep -q '"tools.zip"' bbsinfo.nr ||
    fail "the names of the failed download were cleared: $(cat bbsinfo.nr)"
[ "$(units Alpha-1 | tail -1)" = "g;y" ] || fail "the call did not go on to the log-off"
echo "failed download: reported, nothing taken, the names kept in bbsinfo.nr"
