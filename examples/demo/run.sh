#!/usr/bin/env bash
# make demo: a session of three boards in a scratch copy of this directory.
# The modem is played on a pseudo-terminal: Alpha is busy on the first pass,
# Beta answers, Gamma never does.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/../.." && pwd)
bin="$root/$build/nrover"
work=$(mktemp -d "${TMPDIR:-/tmp}/nrover-demo.XXXXXX")
cp "$root"/examples/demo/{nrover.cfg,bbsinfo.nr,demo.ses} "$work"
mkdir -p "$work/mail"
cd "$work"
python3 "$root/tests/e2e/pty_modem.py" --results BUSY,CONNECT,NOCARRIER,CONNECT,NOCARRIER,NOCARRIER \
    --online 2 --log modem.log > slave.txt &
modem=$!
trap 'kill $modem 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s slave.txt ] && break; sleep 0.1; done
status=0
NROVER_COM1=$(head -1 slave.txt) "$bin" demo.ses || status=$?
echo
echo "nrover ended with status $status. Results are in $work:"
ls -l "$work"
