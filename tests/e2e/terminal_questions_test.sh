#!/usr/bin/env bash
# A board that asks the caller's terminal what it is before its first screen,
# as boards on today's telnet scene do: DO TTYPE, DO NAWS (with WILL ECHO,
# WILL SGA, DO NEW-ENVIRON), SB TTYPE SEND and ESC[6n. The real binary over
# telnet answers each question byte for byte, and the call goes on to a whole
# mail run with real sz/rz. A caller that answers nothing gets the first
# screen once the board's waits are over.
mode=telnet speed=real
source "$NROVER_SRC/tests/e2e/board_lib.sh"
board_keys=$(asking_keys)
source "$NROVER_SRC/tests/e2e/full_mail_run.sh"
check_terminal_answers calls/Alpha-1.transcript
echo "the board's questions answered: type ANSI, window 80x25, cursor 25;80"

# A caller that connects and stays silent. The board asks, waits a second for
# the telnet answers and a second for the cursor report, and then greets it.
scratch silent
cat > boards.conf <<CONF
name = Quiet
phone = 555-1002
user = JOHN DOE
password = QUIET
$(asking_keys 1000)
CONF
start_boards telnet boards.conf
python3 - "${board_address[Quiet]#*:}" > caller.txt <<'PY'
import socket, sys, time
start = time.monotonic()
line = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
line.settimeout(60)
got = b""
while b"FIRST NAME? " not in got:
    piece = line.recv(4096)
    if not piece:
        break
    got += piece
print("%.2f" % (time.monotonic() - start))
print(got.hex())
line.close()
PY
elapsed=$(sed -n 1p caller.txt)
got=$(sed -n 2p caller.txt)
# WILL / DO BINARY, WILL / DO SGA, WILL ECHO, DO TTYPE, DO NAWS, DO NEW-ENVIRON;
# ESC[255;255H ESC[6n; the CR (with its NUL: the caller never agreed to
# binary) that takes the cursor back; the greeting.
asked=fffb00fffd00fffb03fffd03fffb01fffd18fffd1ffffd27
cursor=$(printf '\033[255;255H\033[6n\r' | od -An -tx1 | tr -d ' \n')00
greeting=$(printf '\r\nWelcome to Quiet!\r\n' | od -An -tx1 | tr -d ' \n')
[ "${got#"$asked$cursor$greeting"}" != "$got" ] ||
    fail "the silent caller got other bytes before the greeting: $got"
awk -v s="$elapsed" 'BEGIN { exit !(s >= 2) }' ||
    fail "the board greeted after $elapsed s, before its two waits were over"
wait_until 10 grep -q '^ended: the caller hung up' calls/Quiet-1.transcript ||
    fail "the silent call did not end"
for said in 'type no answer' 'window no answer' 'cursor no answer' 'heard '; do
    grep -qx "terminal: $said" calls/Quiet-1.transcript || fail "the transcript lacks: terminal: $said"
done
echo "a silent caller greeted after $elapsed s, the board's two waits"
