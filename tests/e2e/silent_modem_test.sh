#!/usr/bin/env bash
# A modem that never answers the dial, and one that answers ERROR: neither
# stalls the run. The silent dial ends after the result wait and counts as no
# carrier, so the board is given up at the redial limit; the session ends
# with exit status 4 and a summary line. Every headless line leads with the
# time, and with the board's name during a call.
set -euo pipefail
source "$NROVER_SRC/tests/e2e/lib.sh"
cd "$E2E_WORK"
write_cfg . 6=rz 7=sz
cp "$NROVER_SRC/examples/demo/bbsinfo.nr" .
printf 'Alpha\r\nBeta\r\n' > test.ses

# Pass 1: Alpha silent, Beta ERROR; pass 2: Alpha silent again (given up at
# the limit of 2), Beta connects.
# The board behind the modem shows its main menu, so the login counts as
# done; the line drops a second later, before the log-off (cut short).
printf '{"greeting": "\\r\\nMAIN MENU [B F M D G H E]: "}\n' > board.json
start_modem . --results SILENT,ERROR,SILENT,CONNECT --online 1 --board board.json

status=0
started=$SECONDS
NROVER_COM1=$MODEM_TTY timeout 120 "${FAST[@]}" "$NROVER_BIN" test.ses > out.txt || status=$?
cat out.txt
[ "$status" -eq 4 ] || fail "exit status $status"
# Two result waits of 90 s at twenty times the speed, and the hang-ups.
[ $((SECONDS - started)) -ge 8 ] || fail "the silent dials ended before their 90 s"

cmp -s ZOZEDED.SES <(printf 'Alpha\r\n') || fail "ZOZEDED.SES: $(cat -A ZOZEDED.SES)"
time='[0-9]{2}:[0-9]{2}:[0-9]{2}'
for line in "Alpha: No answer from the modem" "Alpha: Disconnecting No Carrier" \
    "Beta: Modem error" "Beta: Connected" "Alpha: Adding to ZOZEDED.SES"; do
    grep -Eq "^$time $line\$" out.txt || fail "no line '$line'"
done
[ "$(grep -c 'No answer from the modem' out.txt)" -eq 2 ] || fail "not two silent dials"
# Every line but the summary starts with the time; the summary comes last.
grep -Evq "^$time " <(sed '$d' out.txt) && fail "a line without the time"
[ "$(tail -1 out.txt)" = "nrover: TEST.SES completed: 2 boards, 1 connected, 1 cut short, 1 given up (ZOZEDED.SES)" ] ||
    fail "summary: $(tail -1 out.txt)"
[ -f BETA.0 ] || fail "capture log of the connected call missing"
echo "silent and failing modem: the session ended, Alpha given up, exit 4"
