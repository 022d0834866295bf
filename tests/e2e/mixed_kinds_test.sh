#!/usr/bin/env bash
# One session, three kinds of board on one telnet port: a bare address over
# telnet, a raw:// board behind a plain TCP listener and an ssh:// board
# behind OpenSSH's sshd, whose account has a password of its own. All three
# are reached; the board behind sshd is logged in with the record's password,
# and the ssh account's password is nowhere to be read.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

cat > boards.conf << CONF
name = Alpha
phone = 555-1001
user = JOHN DOE
password = ALPHA
welcome = Checking your terminal, please wait...
login_pause_ms = 1500
name = Beta
phone = 555-1002
user = JOHN DOE
password = BETA
welcome = Checking your terminal, please wait...
login_pause_ms = 1500
name = Gamma
phone = 555-1003
user = JOHN DOE
password = GAMMA
welcome = Checking your terminal, please wait...
login_pause_ms = 1500
CONF

# The ssh entrance's password holds the two characters a URL escapes.
SSH_PASSWORD='entrance:7@x'
start_sshd boards.conf Gamma
trust_sshd
export NROVER_KNOWN_HOSTS=$server_known_hosts
# The boards run as two users here: the one log they share is for both to write.
touch calls/nrover-board.log && chmod 666 calls/nrover-board.log
start_raw_board boards.conf Beta
start_boards telnet boards.conf

write_settings
bbs_record Alpha "${board_address[Alpha]}" ALPHA
bbs_record Beta "raw://$raw_address" BETA
bbs_record Gamma "ssh://${server_user}:entrance%3A7%40x@127.0.0.1:$server_port" GAMMA
chmod 600 bbsinfo.nr
write_session Alpha Beta Gamma
NROVER_COM1=telnet "$NROVER_BIN" --check test.ses > check.txt || fail "check: $(cat check.txt)"
# Nothing is wrong but the example's name and birth date the settings keep.
[ "$(grep -c "still the example's placeholder" check.txt)" = 2 ] && grep -qx '0 errors, 2 warnings' check.txt ||
    fail "check: $(cat check.txt)"
run_nrover telnet fast

[ "$nrover_status" -eq 0 ] || fail "exit status $nrover_status"
grep -q 'completed: 3 boards, 3 connected' out.txt || fail "not all three reached: $(tail -1 out.txt)"
for board in Alpha Beta Gamma; do
    [ "$(units "$board-1" | tail -1)" = "g;y" ] || fail "$board was not logged off"
done
check_one_login
grep -q '^> \{0,1\}JOHN DOE;GAMMA' calls/Gamma-1.transcript ||
    fail "the board behind sshd did not get the record's password"
grep -q 'entrance' calls/Gamma-1.transcript && fail "the board behind sshd got the ssh password"
# The raw board's line carries no telnet: the board read no IAC.
check_clean_units Beta-1
grep -rl 'entrance' out.txt err.txt REPORT.TXT ./*.0 check.txt && fail "the ssh password was shown"
echo "one session: telnet, raw and ssh boards on one port, each reached with its own login"
