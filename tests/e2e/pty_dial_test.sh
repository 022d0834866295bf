#!/usr/bin/env bash
# The real binary against a modem played on a pty: busy, connect and no
# carrier are told apart, every call ends with the exact hang-up sequence one
# second apart, and boards that stay unreachable end up in ZOZEDED.SES.
set -euo pipefail
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
printf '"JOHN DOE"\r\n555-0000\r\n071565\r\nN\r\n2\r\nrz\r\nsz\r\nATZ\r\nATDT\r\n\r\n\r\nREPORT.TXT\r\n1\r\nN\r\nN\r\nmail\r\n' > nrover.cfg
cp "$NROVER_SRC/examples/demo/bbsinfo.nr" .
printf 'Alpha\r\nBeta\r\nGamma\r\n' > test.ses

python3 "$NROVER_SRC/tests/e2e/pty_modem.py" --results BUSY,CONNECT,NOCARRIER,BUSY,NOCARRIER \
    --online 1 --log modem.log > slave.txt &
for _ in $(seq 50); do [ -s slave.txt ] && break; sleep 0.1; done

status=0
NROVER_COM1=$(head -1 slave.txt) timeout 120 "$NROVER_BIN" test.ses > out.txt || status=$?
cat out.txt
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }

cmp -s ZOZEDED.SES <(printf 'Alpha\r\nGamma\r\n') || { echo "ZOZEDED.SES:"; cat -A ZOZEDED.SES; exit 1; }
grep -qx 'Disconnecting Busy' out.txt
grep -qx 'Disconnecting No Carrier' out.txt
grep -qx 'Connected' out.txt
grep -qx 'Adding to ZOZEDED.SES' out.txt
[ -f BETA.0 ] || { echo "capture log of the connected call missing"; exit 1; }

python3 - <<'PY'
import re
events = [(float(t), int(b)) for t, b in (l.split() for l in open("modem.log"))]
text = bytes(b for _, b in events).decode("latin-1")
times = [t for t, _ in events]
sequence = ["+++", "ATH0\r", "ATE1 S11=55 S7=45 S0=0 V1 X4 M0\r", "+++", "ATH0\r"]
joined = "".join(sequence)
starts = [m.start() for m in re.finditer(re.escape(joined), text)]
assert len(starts) == 5, f"expected 5 hang-up sequences, found {len(starts)}: {text!r}"
for s in starts:
    offsets, pos = [], s
    for part in sequence:
        offsets.append(times[pos])
        pos += len(part)
    gaps = [b - a for a, b in zip(offsets, offsets[1:])]
    assert all(0.8 <= g <= 1.6 for g in gaps), f"gaps {gaps}"
dials = re.findall(r"ATDT[^\r]*\r", text)
assert dials == ["ATDT127.0.0.1:2323\r", "ATDT127.0.0.1:2324\r", "ATDT127.0.0.1:2325\r",
                 "ATDT127.0.0.1:2323\r", "ATDT127.0.0.1:2325\r"], dials
print("hang-up sequences and dials as expected")
PY
