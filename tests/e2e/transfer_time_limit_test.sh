#!/usr/bin/env bash
# A board that trickles a download at 110 bytes a second holds the line for
# hours; the call's 50-minute limit still ends it. The program runs 100 times
# as fast as real time (the limit comes after 30 s), the transfer programs at
# real speed. At the limit the download command is ended, the failed download
# is reported with "Max time online exceeded", and the call ends without the
# log-off, the names kept for the next call.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

mkdir board
binary_file board/big.bin 400000
cat > board/boards.conf <<CONF
name = Alpha
phone = 555-1001
user = JOHN DOE
password = ALPHA
file_path = BIG.ZIP | big.bin
send_rate = 110
CONF
start_boards telnet board/boards.conf
write_cfg "$PWD" 5=3 6="env -u LD_PRELOAD -u FAKETIME rz -b" 7="sz -b"
bbs_record Alpha "$(phone telnet Alpha 555-1001)" ALPHA 10=big.zip
write_session Alpha
# In a session of its own, so that whatever it leaves running can be found.
start=$SECONDS
NROVER_COM1=telnet setsid timeout 120 env LD_PRELOAD="$FAKETIME_LIB" FAKETIME="+0 x100" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
    "$NROVER_BIN" test.ses > out.txt 2> err.txt &
PROGRAM_PID=$!
E2E_PIDS+=("$PROGRAM_PID")
status=0
wait "$PROGRAM_PID" || status=$?
elapsed=$((SECONDS - start))

[ "$status" -ne 124 ] || fail "the call was not ended at its time limit"
[ "$status" -eq 0 ] || [ "$status" -eq 4 ] || fail "exit status $status"
[ "$elapsed" -ge 25 ] && [ "$elapsed" -le 60 ] || fail "the session took $elapsed s, not about 30"
for activity in 'Max time online exceeded' 'Download of BIG.ZIP failed' 'Disconnecting OK'; do
    grep -q "$activity" REPORT.TXT || fail "session report without: $activity"
done
units Alpha-1 | grep -qx 'g;y' && fail "the board was logged off after the limit"
[ ! -e BIG.ZIP ] || fail "the cut download was taken"
grep -q '"big.zip"' bbsinfo.nr || fail "the name of the cut download was cleared"
[ -z "$(find . -name '.nrover-download*')" ] || fail "a download folder was left behind"
check_no_leftovers
echo "time limit during a trickling download: ended after $elapsed s"
