#!/usr/bin/env bash
# The user's own files, each in a form that must not hurt the run: a FIFO or a
# link to /dev/zero where a data file should be and a file past 16 MB are
# refused at start-up at once (a session file that is a FIFO is not found); a
# packet ID with a folder part is refused naming its record; a bbsinfo.nr
# edited while the session runs is left as the user made it, with the
# session's version beside it as bbsinfo.nr.new; values longer than 255
# characters come through the rewrite whole. A call cut after the board
# answered is saved in s-i-p.ses: see signal_test.sh.
source "$NROVER_SRC/tests/e2e/board_lib.sh"

# setup NAME [FIELD=VALUE...]: a run directory with settings, the simulated
# board Ok and its record (fields as given) written by hand one value a line,
# and test.ses. Sets address.
setup() {
    scratch "$1"
    shift
    printf 'name = Ok\nuser = JOHN DOE\npassword = OK\n' > boards.conf
    start_boards telnet boards.conf
    address=${board_address[Ok]}
    write_settings
    record Ok "$address" OK "$@"
    record_by_value > bbsinfo.nr
    write_session Ok
}

# refused WHAT MESSAGE: the run ends within 10 s with status 1 and MESSAGE on
# standard error, having dialled nothing.
refused() {
    nrover_status=0
    NROVER_COM1=telnet timeout 10 "$NROVER_BIN" test.ses > out.txt 2> err.txt || nrover_status=$?
    [ "$nrover_status" = 1 ] || fail "$1: exit status $nrover_status: $(cat err.txt)"
    grep -qF -- "$2" err.txt || fail "$1: the message is: $(cat err.txt)"
    [ ! -e calls/Ok-1.transcript ] || fail "$1: the board was called"
    [ ! -e LOG ] || fail "$1: a capture log was opened"
    echo "$1: refused with \"$(cat err.txt)\""
}

setup fifo
rm nrover.cfg
mkfifo nrover.cfg
refused "nrover.cfg is a FIFO" "nrover: nrover.cfg: not a regular file"

setup zero
rm bbsinfo.nr
ln -s /dev/zero bbsinfo.nr
refused "bbsinfo.nr links to /dev/zero" "nrover: bbsinfo.nr: not a regular file"

# A session file that is a FIFO is no file to run: not found, and not opened.
setup fifo-session
rm test.ses
mkfifo test.ses
nrover_status=0
NROVER_COM1=telnet timeout 10 "${FAST[@]}" "$NROVER_BIN" test.ses > out.txt 2> err.txt || nrover_status=$?
[ "$nrover_status" = 2 ] || fail "a FIFO as session file: exit status $nrover_status"
grep -q "Not found!" out.txt || fail "a FIFO as session file: $(cat out.txt)"
echo "a FIFO as session file: not found"

setup big
truncate -s 17M test.ses
refused "a session file of 17 MB" "nrover: test.ses: larger than 16 MB"

setup packet 55=../../tmp/x
refused "packet ID ../../tmp/x" \
    'nrover: bbsinfo.nr: record 1 (Ok) field 55 (packetId) is "../../tmp/x": has a folder part'

# A record added while the board is called: the user's file stays as edited,
# the session's rewrite (its 25-line layout) goes beside it, and the exit
# status tells that the session could not be closed properly.
long=$(printf 'L%.0s' $(seq 300))
setup edited 21="$long"
record Ok "$address" OK 21="$long"
record_layout > expected.nr
NROVER_COM1=telnet "${FAST[@]}" "$NROVER_BIN" test.ses > out.txt 2> err.txt &
PROGRAM_PID=$!
E2E_PIDS+=("$PROGRAM_PID")
wait_until 20 grep -q "^[0-9:]* Ok: Connected$" out.txt || fail "edited: no connection: $(cat out.txt)"
record Added 127.0.0.1:1 ADDED
record_by_value >> bbsinfo.nr
cp bbsinfo.nr edited.nr
program_exit 60
[ "$PROGRAM_STATUS" = 1 ] || fail "edited: exit status $PROGRAM_STATUS: $(cat err.txt)"
cmp -s bbsinfo.nr edited.nr || fail "edited: the user's bbsinfo.nr was replaced"
cmp -s bbsinfo.nr.new expected.nr || fail "edited: bbsinfo.nr.new is not the session's rewrite"
grep -q "bbsinfo.nr.new" err.txt || fail "edited: nothing said about bbsinfo.nr.new: $(cat err.txt)"
echo "edited during the run: \"$(cat err.txt)\""

# Left alone, the same session rewrites bbsinfo.nr with the long value whole.
setup long 21="$long"
record_layout > expected.nr
run_nrover telnet fast
[ "$nrover_status" = 0 ] || fail "long: exit status $nrover_status: $(cat err.txt)"
cmp -s bbsinfo.nr expected.nr || fail "long: the value of 300 characters was cut"
[ ! -e bbsinfo.nr.new ] || fail "long: bbsinfo.nr.new written for an unchanged file"
echo "a value of 300 characters came through the rewrite whole"
