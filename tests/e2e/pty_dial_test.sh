#!/usr/bin/env bash
# The real binary against a modem played on a pty: busy, connect and no
# carrier are told apart, every call ends with the exact hang-up sequence one
# second apart, and boards that stay unreachable end up in ZOZEDED.SES (exit
# status 4: the session ran to its end, not every board was reached).
set -euo pipefail
source "$NROVER_SRC/tests/e2e/lib.sh"
cd "$E2E_WORK"
write_cfg . 6=rz 7=sz
cp "$NROVER_SRC/examples/demo/bbsinfo.nr" .
printf 'Alpha\r\nBeta\r\nGamma\r\n' > test.ses
# The clock runs at its own speed here: a short pause between redials.
printf 'redial_pause = 5\n' > nrover.conf

# The board behind the modem shows its main menu, so the login counts as
# done; the line drops a second later, before the log-off (cut short).
printf '{"greeting": "\\r\\nMAIN MENU [B F M D G H E]: "}\n' > board.json
start_modem . --results BUSY,CONNECT,NOCARRIER,BUSY,NOCARRIER --online 1 --board board.json

status=0
NROVER_COM1=$MODEM_TTY timeout 120 "$NROVER_BIN" test.ses > out.txt || status=$?
cat out.txt
[ "$status" -eq 4 ] || fail "exit status $status"

cmp -s ZOZEDED.SES <(printf 'Alpha\r\nGamma\r\n') || fail "ZOZEDED.SES: $(cat -A ZOZEDED.SES)"
plain_lines out.txt > plain.txt
grep -qx 'Disconnecting Busy' plain.txt
grep -qx 'Disconnecting No Carrier' plain.txt
grep -qx 'Connected' plain.txt
grep -qx 'Adding to ZOZEDED.SES' plain.txt
[ "$(tail -1 out.txt)" = "nrover: TEST.SES completed: 3 boards, 1 connected, 1 cut short, 2 given up (ZOZEDED.SES)" ] ||
    fail "summary: $(tail -1 out.txt)"
[ -f BETA.0 ] || fail "capture log of the connected call missing"

check_hangups . 5
dials=$(modem_received . | grep -ao $'ATDT[^\r]*' | tr '\n' ' ')
[ "$dials" = "ATDT127.0.0.1:2323 ATDT127.0.0.1:2324 ATDT127.0.0.1:2325 ATDT127.0.0.1:2323 ATDT127.0.0.1:2325 " ] ||
    fail "dials: $dials"
echo "hang-up sequences and dials as expected"
