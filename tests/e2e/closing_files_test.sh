#!/usr/bin/env bash
# The files a session leaves are whole and private whatever stands in the
# way: standard output read by `head -1` (the session still ends properly),
# files made under a umask of 022 (capture logs and the report for their
# owner only), something that is not a regular file among a board's capture
# log generations, an "s-i-p.ses" that cannot be written (a directory, a full
# file system), a "LOG" left behind by kill -9, and a lock on a read-only
# file system.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

# boards NAME...: nrover-board over telnet serving the boards, each logging
# in JOHN DOE with its name in capitals, and bbsinfo.nr and test.ses for them.
boards() {
    local name
    : > boards.conf
    for name in "$@"; do
        printf 'name = %s\nphone = 555-1000\nuser = JOHN DOE\npassword = %s\n' "$name" "${name^^}" \
            >> boards.conf
    done
    start_boards telnet boards.conf
    write_settings
    : > bbsinfo.nr
    for name in "$@"; do bbs_record "$name" "$(phone telnet "$name")" "${name^^}"; done
    write_session "$@"
}

echo "standard output read by head -1: the session goes on and ends properly"
scratch head
boards Alpha Beta
cp bbsinfo.nr loaded.nr
touch -d '2020-01-01' bbsinfo.nr
first=$( (umask 022; NROVER_COM1=telnet timeout 300 "${FAST[@]}" "$NROVER_BIN" test.ses 2> err.txt |
    head -1; echo "status ${PIPESTATUS[0]}") )
[ "$(tail -1 <<< "$first")" = "status 0" ] || fail "exit status: $first; $(cat err.txt)"
[ "$(wc -l <<< "$first")" -eq 2 ] || fail "head saw: $first"
[ "$(units Beta-1 | tail -1)" = "g;y" ] || fail "Beta was not logged off"
[ -f ALPHA.0 ] && [ -f BETA.0 ] && [ ! -e LOG ] || fail "the capture logs were not kept: $(ls)"
[ ! -e s-i-p.ses ] || fail "the session was taken as aborted"
[ bbsinfo.nr -nt loaded.nr ] || fail "bbsinfo.nr was not rewritten"
cmp -s bbsinfo.nr loaded.nr || fail "bbsinfo.nr changed"
[ "$(grep -c 'Disconnecting Logged off' REPORT.TXT)" -eq 2 ] || fail "the report ends early"
for f in REPORT.TXT ALPHA.0 BETA.0; do
    [ "$(stat -c %a "$f")" = 600 ] || fail "$f has mode $(stat -c %a "$f") under umask 022"
done
echo "  both boards served, files rewritten, logs and report 0600"

echo "a report that exists keeps its mode; an obstacle among the generations is passed over"
scratch obstacle
boards Alpha
printf 'an older report\r\n' > REPORT.TXT
chmod 640 REPORT.TXT
for g in 0 1 3; do printf 'call %s' "$g" > "ALPHA.$g"; done
ln -s nowhere ALPHA.2
status=0
NROVER_COM1=telnet timeout 300 "${FAST[@]}" "$NROVER_BIN" test.ses > out.txt 2> err.txt || status=$?
[ "$status" -eq 4 ] || fail "exit status $status, not 4"
[ "$(stat -c %a REPORT.TXT)" = 640 ] || fail "the report's mode changed to $(stat -c %a REPORT.TXT)"
[ -L ALPHA.2 ] && [ "$(readlink ALPHA.2)" = nowhere ] || fail "the link ALPHA.2 was touched"
[ ! -e nowhere ] || fail "the link was followed"
grep -q 'Connected at:' ALPHA.0 || fail "this call's log is not ALPHA.0"
[ "$(cat ALPHA.1)" = "call 0" ] && [ "$(cat ALPHA.3)" = "call 1" ] && [ "$(cat ALPHA.4)" = "call 3" ] ||
    fail "the generations did not move past the link: $(head -v ALPHA.*)"
[ ! -e LOG ] || fail "LOG was left"
grep -q 'ALPHA.2: not a regular file, passed over' REPORT.TXT || fail "the obstacle is not in the report"
grep -q 'Disconnecting Logged off' REPORT.TXT || fail "the report stopped before Disconnecting"
grep -q 'Session Name:TEST.SES Completed at' <(plain_lines out.txt) || fail "no report box"
[ "$(tail -1 out.txt)" = "nrover: TEST.SES completed: 1 board, 1 connected, 1 capture log with a file in the way" ] ||
    fail "summary: $(tail -1 out.txt)"
echo "  generations moved past the link, report whole, status 4"

# silent_call NAME: a run directory NAME on a pty modem whose board answers
# and then says nothing, so that a call stays connected; starts the program.
silent_call() {
    dir=$E2E_WORK/$1 modem=$E2E_WORK/$1-modem
    mkdir -p "$dir" "$modem"
    write_cfg "$dir"
    record Alpha 555-1000 pw-alpha
    record_layout > "$dir/bbsinfo.nr"
    printf 'Alpha\r\n' > "$dir/test.ses"
    start_modem "$modem" --results CONNECT --online inf
    start_program "$dir" test.ses
    wait_until 20 has_line Connected || fail "no connection: $(cat "$dir/out.txt")"
}

echo "s-i-p.ses a directory: the failure is told and makes the status 1"
silent_call sip-dir
mkdir "$dir/s-i-p.ses"
kill -TERM "$PROGRAM_PID"
program_exit 20
[ "$PROGRAM_STATUS" = 1 ] || fail "exit status $PROGRAM_STATUS, not 1"
[ -d "$dir/s-i-p.ses" ] || fail "the directory s-i-p.ses is gone"
grep -q 's-i-p.ses could not be written' "$dir/out.txt" || fail "the failure was not shown"
grep -q 's-i-p.ses could not be written' "$dir/REPORT.TXT" || fail "the failure is not in the report"
[ "$(tail -1 "$dir/out.txt")" = "nrover: TEST.SES aborted: 1 board, 0 connected, 1 unfinished (s-i-p.ses could not be written)" ] ||
    fail "summary: $(tail -1 "$dir/out.txt")"
stop_modem
echo "  told, status 1"

echo "a LOG left by kill -9 is kept under a free name at the next start"
silent_call killed
wait_until 20 grep -q 'Connected at:' "$dir/LOG" || fail "the call's LOG holds no header"
kill -9 "$PROGRAM_PID"
wait "$PROGRAM_PID" 2> /dev/null || true
stop_modem
printf 'kept before' > "$dir/LOG.1"
# A modem directory of its own: the first one's slave.txt must not be read.
mkdir -p "$modem-busy"
start_modem "$modem-busy" --results BUSY
start_program "$dir" test.ses
program_exit 60
[ "$PROGRAM_STATUS" = 4 ] || fail "exit status $PROGRAM_STATUS, not 4: $(cat "$dir/err.txt")"
grep -q 'Connected at:' "$dir/LOG.2" || fail "the killed call's log is not LOG.2"
[ "$(cat "$dir/LOG.1")" = "kept before" ] || fail "LOG.1 was changed"
[ "$(grep -c 'LOG left by an earlier run kept as LOG.2' "$dir/out.txt")" -eq 1 ] ||
    fail "not told once: $(cat "$dir/out.txt")"
grep -q 'LOG left by an earlier run kept as LOG.2' "$dir/REPORT.TXT" || fail "not in the report"
stop_modem
echo "  kept as LOG.2, told once"

# The rest needs a mount namespace of its own (root, or a user namespace).
if ! unshare -m true 2> /dev/null; then
    echo "no mount namespace here: the full and read-only file systems are not tried"
    exit 0
fi

echo "s-i-p.ses on a full file system: the earlier list is kept whole"
dir=$E2E_WORK/full modem=$E2E_WORK/full-modem
mkdir -p "$dir" "$modem"
start_modem "$modem" --results CONNECT --online inf
unshare -m --propagation private bash -c '
    set -e
    # Only ever on the small file system: nothing is written unless it is there.
    mount -t tmpfs -o size=256k nrover-full "$1" || exit 1
    cd "$1"
    [ "$(stat -f -c %T .)" = tmpfs ] || exit 1
    source "$NROVER_SRC/tests/e2e/lib.sh"
    write_cfg "$PWD"
    record Alpha 555-1000 pw-alpha
    record_layout > bbsinfo.nr
    printf "Alpha\r\n" > test.ses
    printf "Earlier\r\nList\r\n" > s-i-p.ses
    NROVER_COM1=$2 setsid "${FAST[@]}" "$NROVER_BIN" test.ses > out.txt 2> err.txt &
    pid=$!
    wait_until 20 grep -q "Connected$" out.txt || fail "no connection: $(cat out.txt)"
    dd if=/dev/zero of=filler bs=4k count=128 2> /dev/null || true
    kill -TERM "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" = 1 ] || fail "exit status $status, not 1"
    cmp -s s-i-p.ses <(printf "Earlier\r\nList\r\n") || fail "s-i-p.ses: $(cat -A s-i-p.ses)"
    [ -z "$(ls -A | grep "^\.s-i-p")" ] || fail "a temporary file was left: $(ls -A)"
    grep -q "s-i-p.ses could not be written, an earlier one is kept: s-i-p.ses: disk full" out.txt ||
        fail "not told: $(cat out.txt)"
' full "$dir" "$MODEM_TTY"
stop_modem
echo "  earlier list kept, told, status 1"

echo "the lock on a read-only file system says so"
dir=$E2E_WORK/readonly
mkdir -p "$dir"
status=0
unshare -m --propagation private bash -c '
    mount -t tmpfs -o ro nrover-ro "$1" && cd "$1" && exec "$NROVER_BIN" test.ses
' ro "$dir" > "$E2E_WORK/ro.out" 2> "$E2E_WORK/ro.err" || status=$?
[ "$status" = 1 ] || fail "exit status $status, not 1"
grep -qx 'nrover: cannot lock this directory: .nrover.lock: Read-only file system' "$E2E_WORK/ro.err" ||
    fail "said: $(cat "$E2E_WORK/ro.err")"
echo "  Read-only file system"
