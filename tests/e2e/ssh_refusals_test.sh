#!/usr/bin/env bash
# Calls through OpenSSH's sshd that must not get in: a host key nobody has
# trusted, and a password the server does not take. Each call fails with the
# reason on the activity line (and the key step spelled out), and the board's
# forced command never runs: nothing reaches it.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

cat > boards.conf << CONF
name = Alpha
phone = 555-1001
user = JOHN DOE
password = ALPHA
CONF

# call_once PASSWORD: one attempt (redial limit 1) at the sshd board.
call_once() {
    write_cfg "$PWD" 5=1
    : > bbsinfo.nr
    bbs_record Alpha "$server_address" "$1"
    write_session Alpha
    run_nrover ssh fast
    [ ! -e calls/Alpha-1.transcript ] || fail "the board was reached: $(cat calls/Alpha-1.transcript)"
    grep -q 'Adding to ZOZEDED.SES' out.txt || fail "the failed call was not counted"
}

SSH_PASSWORD=ALPHA
start_sshd boards.conf Alpha
server_com1=ssh
export NROVER_KNOWN_HOSTS=$server_known_hosts

# The host key is unknown: the call ends before any login is tried.
call_once ALPHA
port=${server_address##*:}
grep -qF "ssh: unknown host key for 127.0.0.1:$port" out.txt || fail "no reason for the unknown key"
grep -qF "ssh-keyscan -p $port 127.0.0.1 >> $server_known_hosts" out.txt ||
    fail "the reason does not say how to add the key"
grep -q 'password' "$E2E_WORK/srv/sshd.log" && fail "a login was tried with an unknown key"

# The key is trusted now, but the password is wrong.
trust_sshd
call_once WRONG
grep -qF "ssh: login refused for ${server_address%@*}@127.0.0.1:$port (tried password)" out.txt ||
    fail "no reason for the refused login"
grep -q 'WRONG' out.txt err.txt REPORT.TXT && fail "the password was shown"
echo "unknown host key and wrong password: refused with their reasons, the board never reached"
