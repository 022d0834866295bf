#!/usr/bin/env bash
# One run per directory: while a run is connected to a board, a second one in
# the same directory stops at once with status 1 and a message, drawing,
# dialling and writing nothing; once the first is killed with SIGKILL, a third
# run starts and completes (status 4: its busy board is given up) and leaves
# no lock file behind.
set -euo pipefail
work=$(mktemp -d)
trap 'kill -9 $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
printf '"JOHN DOE"\r\n555-0000\r\n071565\r\nN\r\n1\r\nrz\r\nsz\r\nATZ\r\nATDT\r\n\r\n\r\nREPORT.TXT\r\n1\r\nN\r\nN\r\nmail\r\n' > nrover.cfg
cp "$NROVER_SRC/examples/demo/bbsinfo.nr" .
printf 'Alpha\r\n' > test.ses

# The board answers and then never shows a menu, so the first run stays connected.
python3 "$NROVER_SRC/tests/e2e/pty_modem.py" --results CONNECT --online 600 --log modem.log > slave.txt &
modem=$!
for _ in $(seq 50); do [ -s slave.txt ] && break; sleep 0.1; done
export NROVER_COM1=$(head -1 slave.txt)

"$NROVER_BIN" test.ses > first.out 2>&1 &
first=$!
for _ in $(seq 100); do grep -q ' Alpha: Connected$' first.out 2>/dev/null && break; sleep 0.1; done
grep -q ' Alpha: Connected$' first.out || { echo "the first run did not connect"; cat first.out; exit 1; }

snapshot() { for f in nrover.cfg bbsinfo.nr test.ses modem.log; do md5sum "$f"; done; ls -A; }
before=$(snapshot)
status=0
timeout 10 "$NROVER_BIN" test.ses > second.out 2> second.err || status=$?
[ "$status" -eq 1 ] || { echo "second run: exit status $status"; cat second.out second.err; exit 1; }
grep -qx 'nrover: another run is using this directory (it holds .nrover.lock)' second.err \
    || { echo "second run said:"; cat second.err; exit 1; }
[ ! -s second.out ] || { echo "second run drew or printed:"; cat second.out; exit 1; }
rm second.out second.err
[ "$(snapshot)" = "$before" ] || { echo "the second run changed the directory"; diff <(echo "$before") <(snapshot); exit 1; }
kill -0 "$first" || { echo "the first run ended early"; cat first.out; exit 1; }

kill -9 "$first"
wait "$first" 2>/dev/null || true
# The killed run never hung up, so that modem is still online: the third run
# gets a modem of its own.
kill "$modem" 2>/dev/null || true
python3 "$NROVER_SRC/tests/e2e/pty_modem.py" --results BUSY --log modem2.log > slave2.txt &
for _ in $(seq 50); do [ -s slave2.txt ] && break; sleep 0.1; done
export NROVER_COM1=$(head -1 slave2.txt)
status=0
timeout 120 "$NROVER_BIN" test.ses > third.out 2>&1 || status=$?
[ "$status" -eq 4 ] || { echo "third run: exit status $status"; cat third.out; exit 1; }
grep -q ' Alpha: Disconnecting Busy$' third.out || { echo "third run did not dial"; cat third.out; exit 1; }
cmp -s ZOZEDED.SES <(printf 'Alpha\r\n') || { echo "ZOZEDED.SES:"; cat -A ZOZEDED.SES; exit 1; }
# The lock file the killed run left is taken away by the run that ends in order.
[ ! -e .nrover.lock ] || { echo "the third run left .nrover.lock behind"; exit 1; }
echo "second run refused, third run completed after kill -9"
