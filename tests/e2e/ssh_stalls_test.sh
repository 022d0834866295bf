#!/usr/bin/env bash
# ssh servers that never finish the handshake: one that trickles NULs in
# place of its version line, and a real sshd whose login banner is 300 KB.
# Each dial ends within the carrier wait (S7, here 4 s) with a reason that
# names the stage that did not finish or broke off, never an empty one.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

cat > boards.conf << CONF
name = Alpha
phone = 555-1001
user = JOHN DOE
password = ALPHA
CONF

# call_once ADDRESS: one attempt (redial limit 1) with a carrier wait of 4 s;
# sets took (seconds).
call_once() {
    write_cfg "$PWD" 5=1 8="ATZ" 9="ATS7=4DT"
    : > bbsinfo.nr
    bbs_record Alpha "$1" ALPHA
    write_session Alpha
    local start=$SECONDS
    nrover_status=0
    NROVER_COM1=telnet timeout 120 "$NROVER_BIN" test.ses > out.txt 2> err.txt || nrover_status=$?
    took=$((SECONDS - start))
    grep -q 'Adding to ZOZEDED.SES' out.txt || fail "the failed call was not counted"
    grep -aq 'ssh: *$' out.txt && fail "an empty reason: $(grep -a 'ssh:' out.txt)"
    return 0
}

python3 - > nul_port.txt << 'PY' &
import socket, threading, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(4)
print(s.getsockname()[1], flush=True)
def trickle(c):
    try:
        while True:
            c.sendall(b"\0")
            time.sleep(0.05)
    except OSError:
        pass
while True:
    threading.Thread(target=trickle, args=(s.accept()[0],), daemon=True).start()
PY
server_pids+=($!)
wait_until 10 test -s nul_port.txt || fail "the NUL server did not start"
nul_port=$(cat nul_port.txt)
call_once "ssh://bbs@127.0.0.1:$nul_port"
grep -qF "ssh: the key exchange with 127.0.0.1:$nul_port did not finish within 4 s" out.txt ||
    fail "NULs: $(grep -a 'ssh\|No answer' out.txt)"
[ "$took" -lt 20 ] || fail "NULs held the dial for $took s"

head -c 300000 /dev/zero | tr '\0' 'B' | fold -w 70 > banner.txt
SSH_BANNER=$PWD/banner.txt
SSH_PASSWORD=ALPHA
start_sshd boards.conf Alpha
trust_sshd
export NROVER_KNOWN_HOSTS=$server_known_hosts
call_once "ssh://${server_user}@127.0.0.1:$server_port"
# OpenSSH's sshd cannot send a banner that large: it breaks off the login.
grep -qE "ssh: (the login with 127.0.0.1:$server_port did not finish within 4 s|127.0.0.1:$server_port broke off the login: .+)$" \
    out.txt || fail "300 KB banner: $(grep -a 'ssh\|No answer' out.txt)"
[ "$took" -lt 20 ] || fail "the banner held the dial for $took s"
[ ! -e calls/Alpha-1.transcript ] || fail "the board was reached"
echo "ssh stalls: NULs and a 300 KB banner end within S7 with their stage named"
